#include "services/ocr/ocr_service.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "base/pdf_error_text.h"
#include "services/ocr/page_reading_checks.h"
#include "services/ocr/process_slots.h"
#include "services/ocr/recognized_text_cache.h"
#include "services/ocr/scan_preparation.h"
#include "services/ocr/tesseract_session.h"
#include "services/ocr/text_layer_quality.h"
#include "services/vault/stale_temp_folders.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfDocument>
#include <QPromise>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>

namespace {

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

QString currentDisplayText()
{
    return exceptionDisplayText(std::current_exception());
}

// Deletes the temporary files it was given when it goes out of scope, on success and failure
// alike; a failed deletion leaves the file behind.
class TempFileCleanup {
public:
    TempFileCleanup() = default;
    TempFileCleanup(const TempFileCleanup &) = delete;
    TempFileCleanup &operator=(const TempFileCleanup &) = delete;
    ~TempFileCleanup()
    {
        for (const QString &path : m_paths)
            if (QFileInfo::exists(path))
                QFile::remove(path);
    }
    void add(const QString &path) { m_paths.append(path); }

private:
    QStringList m_paths;
};

// One for the process: every instance finds what another recognised.
RecognizedTextCache &textCache()
{
    static RecognizedTextCache cache(OcrService::kCacheCapacity);
    return cache;
}

QString msSinceEpoch()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

// Milliseconds and a counter: several prepared images may be written within one millisecond.
QString uniqueStamp()
{
    static std::atomic<int> counter {0};
    return msSinceEpoch() + QLatin1Char('_') + QString::number(++counter);
}

// The user's picture, decoded whatever its extension says; a null image when it cannot be.
QImage readPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

OcrService::OcrService() : OcrService(PrefsService(), TesseractBundler())
{
}

OcrService::OcrService(PrefsService prefs, TesseractBundler bundler, std::shared_ptr<ProcessRunner> runner)
    : m_prefs(std::move(prefs)), m_bundler(bundler), m_tesseract(std::move(bundler), std::move(runner))
{
}

OcrService::~OcrService() = default;

void OcrService::clearCache()
{
    textCache().clear();
}

QSize OcrService::pageRenderSize(QSizeF pointSize)
{
    return QSize(int(pointSize.width() * kPdfRenderDpi / 72.0), int(pointSize.height() * kPdfRenderDpi / 72.0));
}

QString OcrService::temporaryFolder()
{
    // Private to this process and its user, so nobody else can plant a link where we write.
    // The process id in the name lets a later start remove the folder if this process is killed.
    static QTemporaryDir dir(StaleTempFolders::folderTemplate());
    if (!dir.isValid())
        throw AppException(QStringLiteral("Cannot create a temporary folder: ") + dir.errorString());
    return dir.path();
}

QCoro::Task<void> OcrService::initialize()
{
    if (m_initialized)
        co_return;
    if (m_executable.isEmpty()) {
        const std::optional<QString> configured = m_prefs.getTesseractPath();
        if (configured && !configured->isEmpty()) {
            m_executable = *configured;
        } else {
            try {
                co_await m_bundler.extractTesseract();
                const bool verified = co_await m_bundler.verifyTesseract();
                if (!verified)
                    throw AppException(QStringLiteral("Failed to verify bundled Tesseract"));
                m_executable = m_bundler.getTesseractExePath();
                DebugLog::write(QStringLiteral("✅ Using bundled Tesseract: ") + m_executable);
            } catch (...) {
                DebugLog::write(QStringLiteral("⚠️ Bundled Tesseract failed: ") + currentDisplayText());
                DebugLog::write(QStringLiteral("⚠️ Falling back to system PATH"));
                m_executable = QStringLiteral("tesseract");
            }
        }
    }
    m_initialized = true;
}

bool OcrService::isReadable(const PageWords &page)
{
    if (page.words.size() < kMinReadableWords)
        return false;
    const double confidence = page.meanConfidence();
    return confidence < 0 || confidence >= kMinReadableConfidence;
}

OcrService::RecognizedPage OcrService::judged(RecognizedPage page)
{
    if (!page.words)
        return page;
    page.words->notRead = !isReadable(*page.words);
    // Text and words from one reading: the text is built from the words, in Tesseract's order.
    page.text = page.words->text();
    return page;
}

RecognizedDocument OcrService::assembled(const std::vector<std::optional<RecognizedPage>> &pageTexts)
{
    const int pageCount = int(pageTexts.size());
    RecognizedDocument document;
    QString &text = document.text;
    bool anyJudged = false;
    bool anyRead = false;
    for (int page = 1; page <= pageCount; ++page) {
        const std::optional<RecognizedPage> &reading = pageTexts[size_t(page - 1)];
        if (reading && reading->words) {
            PageWords words = *reading->words;
            words.page = page;
            anyJudged = true;
            anyRead = anyRead || !words.notRead;
            document.pages.append(std::move(words));
        } else if (reading) {
            anyRead = true;
        }
    }
    document.notRead = anyJudged && !anyRead;
    for (int page = 1; page <= pageCount; ++page) {
        const std::optional<RecognizedPage> &reading = pageTexts[size_t(page - 1)];
        // A page that could not be read is left out of a document that could: nothing is guessed
        // from it. A document none of whose pages could be read keeps what was recognised, to be
        // looked at, while its fields are not read from it.
        if (reading && reading->words && reading->words->notRead && !document.notRead)
            continue;
        const QString pageText = reading ? reading->text : QString();
        if (pageText.isEmpty())
            continue;
        if (pageCount > 1)
            text += QStringLiteral("--- Page ") + QString::number(page) + QStringLiteral(" ---\n");
        text += pageText + QLatin1Char('\n');
        if (pageCount > 1 && page < pageCount)
            text += QLatin1Char('\n');
    }
    text = text.trimmed();
    return document;
}

QCoro::Task<QString> OcrService::extractText(QString filePath, OcrProgress progress)
{
    auto extracting = extractDocument(std::move(filePath), std::move(progress));
    co_return (co_await extracting).text;
}

QCoro::Task<RecognizedDocument> OcrService::extractDocument(QString filePath, OcrProgress progress)
{
    co_await initialize();

    const QFileInfo info(filePath);
    if (!info.exists())
        throw AppException(QStringLiteral("File does not exist: ") + filePath);

    QByteArray key;
    {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw AppException(
                QStringLiteral("Cannot read file: ") + filePath + QStringLiteral(". Error: ") + file.errorString());
        if (file.size() == 0)
            throw AppException(QStringLiteral("Cannot read file: ") + filePath + QStringLiteral(". Error: ")
                + QStringLiteral("Exception: File is empty: ") + filePath);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file))
            throw AppException(
                QStringLiteral("Cannot read file: ") + filePath + QStringLiteral(". Error: ") + file.errorString());
        key = hash.result();
    }
    const bool isPdf = info.suffix().toLower() == QLatin1String("pdf");
    // The same bytes read as another kind of document, or by another program, give another text.
    key += isPdf ? QByteArrayLiteral("|pdf|") : QByteArrayLiteral("|image|");
    key += m_executable.toUtf8();
    // A PDF read from its text layer gives another text than the same PDF recognised.
    const bool useTextLayer = isPdf && !m_prefs.getAlwaysUseOcr();
    if (isPdf)
        key += useTextLayer ? QByteArrayLiteral("|layer") : QByteArrayLiteral("|ocr");

    if (const std::optional<RecognizedDocument> remembered = textCache().find(key)) {
        DebugLog::write(QStringLiteral("🔍 Using remembered OCR text for identical content: ") + filePath);
        co_return *remembered;
    }

    // A stopped document leaves no Tesseract behind, not even one waiting for a next page: those
    // are ended at once, while this document may still be waiting for its page to be rendered.
    struct StopHook {
        std::shared_ptr<StopSignal> stop;
        int id = 0;
        ~StopHook()
        {
            if (stop)
                stop->remove(id);
        }
    };
    StopHook hook {progress.stop};
    if (hook.stop)
        hook.id = hook.stop->onStop([this] { m_tesseract.endIdleSessions(); });

    bool complete = true;
    RecognizedDocument text;
    try {
        if (isPdf) {
            text = co_await _extractTextFromPdf(filePath, std::move(progress), useTextLayer, &complete);
        } else {
            // Made before it is awaited: g++ 12 destroys a by-value argument inside co_await twice.
            auto recognising = extractTextFromImage(filePath, progress.stop);
            RecognizedPage recognised = co_await recognising;
            std::vector<std::optional<RecognizedPage>> pages;
            for (RecognizedPage &later : recognised.laterPages)
                pages.emplace_back(judged(std::move(later)));
            recognised.laterPages.clear();
            pages.insert(pages.begin(), judged(std::move(recognised)));
            text = assembled(pages);
        }
        if (text.notRead)
            DebugLog::write(QStringLiteral("⚠️ No page could be read reliably: ") + filePath);
    } catch (...) {
        if (OcrCancelled::is(std::current_exception()))
            m_tesseract.endIdleSessions();
        throw;
    }
    // A document with a failed page is not remembered, so a later attempt runs again.
    if (complete)
        textCache().store(key, text);
    co_return text;
}

QCoro::Task<OcrService::RecognizedPage> OcrService::extractTextFromImage(
    QString filePath, std::shared_ptr<StopSignal> stop)
{
    const QString path = QFileInfo(filePath).absoluteFilePath();
    DebugLog::write(QStringLiteral("🔍 Checking for whitespace in path: ") + path);
    const bool hasWhitespace = std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.isSpace(); });
    DebugLog::write(QStringLiteral("🔍 Has whitespace: ") + boolText(hasWhitespace));

    TempFileCleanup cleanup;
    QString input = path;
    if (hasWhitespace) {
        try {
            const QString suffix = QFileInfo(path).suffix();
            const QString copy = temporaryFolder() + QStringLiteral("/tallywick_ocr_") + msSinceEpoch()
                + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
            DebugLog::write(QStringLiteral("📋 Creating temp file copy: ") + copy);
            if (!QFileInfo::exists(path))
                throw AppException(QStringLiteral("Source file does not exist: ") + path);
            QFile::copy(path, copy);
            if (!QFileInfo::exists(copy))
                throw AppException(QStringLiteral("Temp file copy failed: ") + copy);
            cleanup.add(copy);
            DebugLog::write(QStringLiteral("✅ Created temp file for OCR (no spaces): ") + copy);
            input = copy;
        } catch (...) {
            const QString error = currentDisplayText();
            DebugLog::write(QStringLiteral("⚠️ Failed to create temp file copy: ") + error);
            throw AppException(QStringLiteral("Failed to create temporary copy for file with spaces: ") + error);
        }
    } else {
        DebugLog::write(QStringLiteral("✅ File path has no whitespace, using directly"));
    }

    // A picture file of several pages (a scanner's multi-page TIFF) is read as it is: Tesseract
    // reads every page of it, while the preparation below would keep only the first.
    if (QImageReader(path).imageCount() > 1) {
        DebugLog::write(QStringLiteral("🔍 Several pages in one picture: read as they are"));
        auto reading = _runTesseract(input, stop);
        co_return co_await reading;
    }
    // A small scan of a page is enlarged to about 300 dpi before it is read at all.
    const QSize pixels = QImageReader(path).size();
    const QImage picture = ScanPreparation::mightBeSmallPage(pixels) ? readPicture(path) : QImage();
    const double scale = picture.isNull() ? 1 : ScanPreparation::scaleFor(pixels, picture.dotsPerMeterX() * 0.0254);
    if (scale > 1) {
        const QString prepared
            = temporaryFolder() + QStringLiteral("/tallywick_ocr_prepared_") + uniqueStamp() + QStringLiteral(".pgm");
        if (ScanPreparation::writePgm(ScanPreparation::prepared(picture, scale, 0), prepared)) {
            cleanup.add(prepared);
            DebugLog::write(QStringLiteral("🔍 Small scan enlarged ") + QString::number(scale, 'f', 2)
                + QStringLiteral(" times before recognition"));
            auto reading
                = _runTesseract(prepared, stop, ScanPreparation::kTargetDpi, TesseractSession::kDefaultPsm, true);
            RecognizedPage first = co_await reading;
            auto improving = _improveReading(path, std::move(first), scale, std::move(stop));
            co_return co_await improving;
        }
    }
    auto reading = _runTesseract(input, stop);
    RecognizedPage first = co_await reading;
    auto improving = _improveReading(path, std::move(first), 1, std::move(stop));
    co_return co_await improving;
}

QCoro::Task<OcrService::RecognizedPage> OcrService::_improveReading(
    QString picturePath, RecognizedPage first, double scale, std::shared_ptr<StopSignal> stop)
{
    // A stand-in program's plain text tells nothing about how well it read, and a reading of
    // several pages is kept whole.
    if (!first.words || !first.laterPages.isEmpty())
        co_return first;
    RecognizedPage best = std::move(first);
    const PageWords &words = *best.words;
    const bool sideways = PageReadingChecks::looksSideways(words);
    const bool unreadable = !isReadable(words);
    // Words read with little confidence may be a page on its head; a few clear words are just few.
    const bool doubtful
        = !words.words.isEmpty() && words.meanConfidence() >= 0 && words.meanConfidence() < kMinReadableConfidence;
    // A clean page that reads well costs nothing more: every pass below answers a doubt.
    const double wordScale
        = sideways ? 1 : ScanPreparation::scaleForWordHeight(PageReadingChecks::medianWordHeight(words));
    const bool columnsApart = !unreadable && PageReadingChecks::columnsReadApart(words);
    if (!sideways && !unreadable && wordScale <= 1 && !columnsApart)
        co_return best;

    const QImage picture = readPicture(picturePath);
    if (picture.isNull())
        co_return best;
    TempFileCleanup cleanup;
    int rotation = 0;
    const int dpi = scale > 1 ? ScanPreparation::kTargetDpi : 0;
    const double firstScale = scale;
    // Another reading of the picture turned and enlarged; none when it cannot be written.
    const auto readAgain = [&](double factor, int degrees, int psm) -> QCoro::Task<std::optional<RecognizedPage>> {
        const QString path
            = temporaryFolder() + QStringLiteral("/tallywick_ocr_prepared_") + uniqueStamp() + QStringLiteral(".pgm");
        if (!ScanPreparation::writePgm(ScanPreparation::prepared(picture, factor, degrees), path))
            co_return std::nullopt;
        cleanup.add(path);
        // The resolution is known only for the enlargement made for it.
        auto reading = _runTesseract(path, stop, dpi > 0 && std::abs(factor - firstScale) < 0.01 ? dpi : 0, psm, true);
        RecognizedPage page = co_await reading;
        if (page.words)
            page.words->rotation = degrees;
        co_return page;
    };
    const auto better = [](const RecognizedPage &candidate, const RecognizedPage &current) {
        if (!candidate.words)
            return false;
        const bool readable = isReadable(*candidate.words);
        if (readable != isReadable(*current.words))
            return readable;
        return PageReadingChecks::score(*candidate.words) > PageReadingChecks::score(*current.words);
    };

    if (sideways || doubtful) {
        auto detecting = _detectRotation(picturePath, stop);
        rotation = co_await detecting;
        // Without orientation data a page on its head is the likeliest cause of an unreadable one.
        QList<int> turns;
        if (rotation != 0)
            turns << rotation;
        else if (sideways)
            turns << 90 << 270;
        for (int degrees : turns) {
            auto turning = readAgain(scale, degrees, TesseractSession::kDefaultPsm);
            const std::optional<RecognizedPage> turned = co_await turning;
            // A page on its side may read as well as set upright, but only upright are its
            // boxes laid out in lines.
            const bool upright = turned && turned->words && sideways && isReadable(*turned->words)
                && !PageReadingChecks::looksSideways(*turned->words);
            if (turned && (better(*turned, best) || upright)) {
                DebugLog::write(
                    QStringLiteral("🔍 Page turned by ") + QString::number(degrees) + QStringLiteral("° reads better"));
                best = *turned;
                rotation = degrees;
                break;
            }
        }
        if (best.words->rotation == 0)
            rotation = 0;
    }
    const double moreScale = ScanPreparation::scaleForWordHeight(PageReadingChecks::medianWordHeight(*best.words));
    if (moreScale > 1 && scale * moreScale <= ScanPreparation::kMaxScale * 1.01) {
        auto enlarging = readAgain(scale * moreScale, rotation, TesseractSession::kDefaultPsm);
        const std::optional<RecognizedPage> larger = co_await enlarging;
        if (larger && better(*larger, best)) {
            DebugLog::write(QStringLiteral("🔍 Small type enlarged ") + QString::number(moreScale, 'f', 2)
                + QStringLiteral(" times reads better"));
            best = *larger;
            scale *= moreScale;
        }
    }
    for (const int psm : kTablePsms) {
        if (!isReadable(*best.words) || !PageReadingChecks::columnsReadApart(*best.words))
            break;
        // Lines across the whole page keep a table's labels and figures together.
        auto across = readAgain(scale, rotation, psm);
        const std::optional<RecognizedPage> table = co_await across;
        if (table && table->words && isReadable(*table->words)
            && PageReadingChecks::tableRows(*table->words) > PageReadingChecks::tableRows(*best.words)) {
            DebugLog::write(QStringLiteral("🔍 Table read again with lines across the page (--psm ")
                + QString::number(psm) + QLatin1Char(')'));
            best = *table;
        }
    }
    co_return best;
}

QImage OcrService::renderPdfPage(const QString &pdfPath, int page, QString *error)
{
    QPdfDocument doc(nullptr);
    const QPdfDocument::Error loadError = doc.load(pdfPath);
    if (loadError != QPdfDocument::Error::None) {
        if (error)
            *error = QStringLiteral("Cannot open PDF: ") + PdfErrorText::reason(loadError);
        return {};
    }
    if (page < 1 || page > doc.pageCount())
        return {};
    const QSize size = pageRenderSize(doc.pagePointSize(page - 1));
    if (size.isEmpty()) {
        if (error)
            *error = QStringLiteral("Page has no size");
        return {};
    }
    const QImage rendered = doc.render(page - 1, size);
    if (rendered.isNull()) {
        if (error)
            *error = QStringLiteral("Rendering failed");
        return {};
    }
    // The rasteriser leaves the paper transparent; recognition needs it white. Grey levels carry
    // all Tesseract uses and encode several times faster than colour.
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, rendered);
    painter.end();
    return image;
}

QCoro::Task<std::optional<OcrService::PageImage>> OcrService::_convertPdfPageToImage(PdfRenderClient &pdf, int page)
{
    try {
        auto rendering = pdf.renderPageGrey(page, kPdfRenderDpi);
        const PdfRenderClient::GreyPixels grey = co_await rendering;
        // Uncompressed grey (PGM): written and read without encoding or decoding, which a
        // compressed format would cost on every page.
        const QString target = temporaryFolder() + QStringLiteral("/tallywick_ocr_page") + QString::number(page)
            + QLatin1Char('_') + msSinceEpoch() + QStringLiteral(".pgm");
        const QByteArray header
            = "P5\n" + QByteArray::number(grey.size.width()) + ' ' + QByteArray::number(grey.size.height()) + "\n255\n";
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(header) != header.size()
            || file.write(grey.pixels) != grey.pixels.size() || !file.flush()) {
            const QString why = file.errorString();
            file.close();
            QFile::remove(target);
            throw AppException(QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + why);
        }
        co_return PageImage {target, grey.dpi};
    } catch (...) {
        DebugLog::write(QStringLiteral("⚠️ Error converting PDF page ") + QString::number(page)
            + QStringLiteral(" to image: ") + currentDisplayText());
    }
    co_return std::nullopt;
}

// What became of one page handed to Tesseract.
struct OcrService::PageOutcome {
    RecognizedPage page;
    std::exception_ptr error;
};

QCoro::Task<void> OcrService::_recognisePage(OcrService *self, QString image, std::shared_ptr<StopSignal> stop, int dpi,
    std::shared_ptr<QPromise<PageOutcome>> promise)
{
    PageOutcome outcome;
    try {
        auto recognising = self->_runTesseract(image, std::move(stop), dpi, TesseractSession::kDefaultPsm, true);
        outcome.page = co_await recognising;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    promise->addResult(outcome);
    promise->finish();
}

QCoro::Task<RecognizedDocument> OcrService::_extractTextFromPdf(
    QString filePath, OcrProgress progress, bool useTextLayer, bool *complete)
{
    // The PDF engine runs in a worker process that is killed when it takes too long, so a
    // hostile document cannot hold up this process.
    PdfRenderClient pdf(filePath, m_renderLimits);
    if (m_spareWorker && m_spareWorker->state() == QProcess::Running)
        pdf.adoptWaitingWorker(std::unique_ptr<QProcess>(m_spareWorker.release()));
    auto counting = pdf.pageCount();
    // The next PDF's worker starts while this one opens its file (a fresh process for every
    // file, so that one document cannot reach another).
    m_spareWorker.reset(PdfRenderClient::startWaitingWorker(m_renderLimits).release());
    const int pageCount = co_await counting;
    if (pageCount <= 0)
        throw AppException(QStringLiteral("PDF has no pages"));
    DebugLog::write(QStringLiteral("📄 Processing PDF with ") + QString::number(pageCount) + QStringLiteral(" page(s)"));

    // Holds the page images until every page handed to Tesseract has come back.
    TempFileCleanup cleanup;
    std::vector<std::optional<RecognizedPage>> pageTexts(size_t(pageCount) + 1);
    int failedPages = 0;
    QString lastPageError;
    std::exception_ptr stopped;
    const auto pageFailed = [&](int page, const std::exception_ptr &error) {
        if (OcrCancelled::is(error)) {
            if (!stopped)
                stopped = error;
            return;
        }
        DebugLog::write(QStringLiteral("⚠️ Error processing page ") + QString::number(page) + QStringLiteral(": ")
            + exceptionDisplayText(error));
        *complete = false;
        ++failedPages;
        lastPageError = exceptionMessage(error);
    };
    // Pages being recognised, oldest first. The next page is rendered while they run, so that a
    // long scan keeps every core busy; no more are handed out than there are cores.
    struct Reading {
        int page;
        QFuture<PageOutcome> result;
    };
    std::deque<Reading> reading;
    const auto waitingTooMany = [&reading] { return int(reading.size()) >= ProcessSlots::tesseract().capacity(); };
    // Takes the oldest page back from Tesseract, with its text or its failure.
    const auto collectOldest = [&]() -> QCoro::Task<void> {
        QFuture<PageOutcome> oldest = reading.front().result;
        const PageOutcome outcome = co_await oldest;
        const int done = reading.front().page;
        reading.pop_front();
        if (outcome.error)
            pageFailed(done, outcome.error);
        else
            pageTexts[size_t(done)] = judged(outcome.page);
    };

    for (int page = 1; page <= pageCount && !stopped; ++page) {
        if (progress.cancelled()) {
            stopped = std::make_exception_ptr(OcrCancelled());
            break;
        }
        if (progress.onPage)
            progress.onPage(page, pageCount);
        try {
            std::optional<RecognizedPage> layer;
            if (useTextLayer) {
                auto readingLayer = readTextLayer(pdf, page);
                layer = co_await readingLayer;
            }
            if (layer) {
                pageTexts[size_t(page)] = std::move(layer);
                continue;
            }
            auto converting = _convertPdfPageToImage(pdf, page);
            const std::optional<PageImage> image = co_await converting;
            if (!image) {
                DebugLog::write(QStringLiteral("⚠️ Failed to convert page ") + QString::number(page)
                    + QStringLiteral(" to image"));
                *complete = false;
                ++failedPages;
                lastPageError
                    = QStringLiteral("page ") + QString::number(page) + QStringLiteral(" could not be rendered");
                continue;
            }
            cleanup.add(image->path);
            // The worker has done its part for the last page: it is not kept while Tesseract runs.
            if (page == pageCount)
                pdf.close();
            auto promise = std::make_shared<QPromise<PageOutcome>>();
            promise->start();
            reading.push_back({page, promise->future()});
            // Runs on by itself; its outcome is collected below, in page order.
            _recognisePage(this, image->path, progress.stop, image->dpi, promise);
            while (waitingTooMany() && !stopped) {
                auto collecting = collectOldest();
                co_await collecting;
            }
        } catch (...) {
            pageFailed(page, std::current_exception());
        }
    }
    // Every page handed out comes back before the page images are removed; after a stop they
    // come back at once (their Tesseract is killed).
    while (!reading.empty()) {
        auto collecting = collectOldest();
        co_await collecting;
    }
    if (stopped)
        std::rethrow_exception(stopped);

    RecognizedDocument document = assembled({pageTexts.begin() + 1, pageTexts.end()});
    // Empty text from a document none of whose pages could be read would pass for a blank page.
    if (failedPages == pageCount)
        throw AppException(QStringLiteral("No page of the PDF could be read: ") + lastPageError);
    co_return document;
}

QCoro::Task<std::optional<OcrService::RecognizedPage>> OcrService::readTextLayer(PdfRenderClient &pdf, int page)
{
    try {
        auto reading = pdf.pageWords(page);
        PdfRenderClient::TextLayer layer = co_await reading;
        const QString text = layer.text.trimmed();
        const TextLayerQuality::Verdict verdict = TextLayerQuality::judge(text);
        if (verdict.usable) {
            DebugLog::write(
                QStringLiteral("📄 Page ") + QString::number(page) + QStringLiteral(" read from its text layer"));
            co_return RecognizedPage {text, std::move(layer.words), {}};
        }
        DebugLog::write(QStringLiteral("🔍 Page ") + QString::number(page) + QStringLiteral(" text layer not used (")
            + verdict.reason + QStringLiteral("); recognising the page"));
    } catch (...) {
        DebugLog::write(QStringLiteral("⚠️ Text layer of page ") + QString::number(page)
            + QStringLiteral(" could not be read: ") + currentDisplayText());
    }
    co_return std::nullopt;
}

QCoro::Task<OcrService::RecognizedPage> OcrService::_runTesseract(
    QString inputPath, std::shared_ptr<StopSignal> stop, int dpi, int psm, bool ownImage)
{
    co_await initialize();
    auto reading = m_tesseract.read(m_executable, std::move(inputPath), std::move(stop), dpi, psm, ownImage);
    co_return co_await reading;
}

QCoro::Task<int> OcrService::_detectRotation(QString imagePath, std::shared_ptr<StopSignal> stop)
{
    co_await initialize();
    auto detecting = m_tesseract.detectRotation(m_executable, std::move(imagePath), std::move(stop));
    co_return co_await detecting;
}
