#include "services/ocr_service.h"

#include "base/app_exception.h"
#include "platform/huge_page_allocation.h"
#include "services/process_slots.h"
#include "services/stale_temp_folders.h"
#include "services/tesseract_session.h"
#include "services/text_layer_quality.h"
#include "base/debug_log.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPromise>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <deque>
#include <list>

namespace {

const QString kNotFoundMessage = QStringLiteral(
    "Tesseract not found. Please install Tesseract OCR and add it to PATH, or set a custom path in Settings.");

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QString currentDisplayText() { return exceptionDisplayText(std::current_exception()); }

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

// Recognised texts of recent documents, keyed by their bytes: the upload pipeline recognises a
// picked file and then its byte-identical vault copy.
class TextCache {
public:
    std::optional<QString> find(const QByteArray &key)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            return std::nullopt;
        m_entries.splice(m_entries.begin(), m_entries, *it);
        return m_entries.front().second;
    }
    void store(const QByteArray &key, const QString &text)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            m_entries.erase(*it);
            m_index.erase(it);
        }
        m_entries.emplace_front(key, text);
        m_index.insert(key, m_entries.begin());
        while (m_entries.size() > size_t(OcrService::kCacheCapacity)) {
            m_index.remove(m_entries.back().first);
            m_entries.pop_back();
        }
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_entries.clear();
        m_index.clear();
    }

private:
    using Entries = std::list<std::pair<QByteArray, QString>>;
    QMutex m_mutex;
    Entries m_entries; // most recently used first
    QHash<QByteArray, Entries::iterator> m_index;
};

TextCache &textCache()
{
    static TextCache cache;
    return cache;
}

QString pdfErrorText(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::None:
        return QStringLiteral("no error");
    case QPdfDocument::Error::DataNotYetAvailable:
        return QStringLiteral("data not yet available");
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("file cannot be opened");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("invalid file format");
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("password required");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("unsupported security scheme");
    case QPdfDocument::Error::Unknown:
        break;
    }
    return QStringLiteral("unknown error");
}

QString msSinceEpoch() { return QString::number(QDateTime::currentMSecsSinceEpoch()); }

} // namespace

OcrService::OcrService() : OcrService(PrefsService(), TesseractBundler()) {}

OcrService::OcrService(PrefsService prefs, TesseractBundler bundler, std::shared_ptr<ProcessRunner> runner)
    : m_prefs(std::move(prefs)), m_bundler(std::move(bundler)), m_runner(std::move(runner))
{
}

OcrService::~OcrService() = default;

void OcrService::clearCache() { textCache().clear(); }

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

QCoro::Task<QString> OcrService::extractText(QString filePath, OcrProgress progress)
{
    co_await initialize();

    const QFileInfo info(filePath);
    if (!info.exists())
        throw AppException(QStringLiteral("File does not exist: ") + filePath);

    QByteArray key;
    {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("Cannot read file: ") + filePath + QStringLiteral(". Error: ")
                               + file.errorString());
        if (file.size() == 0)
            throw AppException(QStringLiteral("Cannot read file: ") + filePath + QStringLiteral(". Error: ")
                               + QStringLiteral("Exception: File is empty: ") + filePath);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file))
            throw AppException(QStringLiteral("Cannot read file: ") + filePath + QStringLiteral(". Error: ")
                               + file.errorString());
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

    if (const std::optional<QString> remembered = textCache().find(key)) {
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
    StopHook hook{progress.stop};
    if (hook.stop)
        hook.id = hook.stop->onStop([this] { _endIdleSessions(); });

    bool complete = true;
    QString text;
    try {
        if (isPdf)
            text = co_await _extractTextFromPdf(filePath, std::move(progress), useTextLayer, &complete);
        else
            text = co_await extractTextFromImage(filePath, progress.stop);
    } catch (...) {
        if (OcrCancelled::is(std::current_exception()))
            _endIdleSessions();
        throw;
    }
    // A document with a failed page is not remembered, so a later attempt runs again.
    if (complete)
        textCache().store(key, text);
    co_return text;
}

QCoro::Task<QString> OcrService::extractTextFromImage(QString filePath, std::shared_ptr<StopSignal> stop)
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
    co_return co_await _runTesseract(input, std::move(stop));
}

QImage OcrService::renderPdfPage(const QString &pdfPath, int page, QString *error)
{
    QPdfDocument doc(nullptr);
    const QPdfDocument::Error loadError = doc.load(pdfPath);
    if (loadError != QPdfDocument::Error::None) {
        if (error)
            *error = QStringLiteral("Cannot open PDF: ") + pdfErrorText(loadError);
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
        const QByteArray header = "P5\n" + QByteArray::number(grey.size.width()) + ' '
            + QByteArray::number(grey.size.height()) + "\n255\n";
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(header) != header.size()
            || file.write(grey.pixels) != grey.pixels.size() || !file.flush()) {
            const QString why = file.errorString();
            file.close();
            QFile::remove(target);
            throw AppException(QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + why);
        }
        co_return PageImage{target, grey.dpi};
    } catch (...) {
        DebugLog::write(QStringLiteral("⚠️ Error converting PDF page ") + QString::number(page)
                        + QStringLiteral(" to image: ") + currentDisplayText());
    }
    co_return std::nullopt;
}

// What became of one page handed to Tesseract.
struct OcrService::PageOutcome {
    QString text;
    std::exception_ptr error;
};

QCoro::Task<void> OcrService::_recognisePage(OcrService *self, QString image, std::shared_ptr<StopSignal> stop, int dpi,
                                             std::shared_ptr<QPromise<PageOutcome>> promise)
{
    PageOutcome outcome;
    try {
        auto recognising = self->_runTesseract(image, std::move(stop), dpi);
        outcome.text = co_await recognising;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    promise->addResult(outcome);
    promise->finish();
}

QCoro::Task<QString> OcrService::_extractTextFromPdf(QString filePath, OcrProgress progress, bool useTextLayer,
                                                     bool *complete)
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
    std::vector<std::optional<QString>> pageTexts(size_t(pageCount) + 1);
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

    for (int page = 1; page <= pageCount && !stopped; ++page) {
        if (progress.cancelled()) {
            stopped = std::make_exception_ptr(OcrCancelled());
            break;
        }
        if (progress.onPage)
            progress.onPage(page, pageCount);
        try {
            std::optional<QString> layerText;
            if (useTextLayer) {
                auto readingLayer = readTextLayer(pdf, page);
                layerText = co_await readingLayer;
            }
            if (layerText) {
                pageTexts[size_t(page)] = *layerText;
                continue;
            }
            auto converting = _convertPdfPageToImage(pdf, page);
            const std::optional<PageImage> image = co_await converting;
            if (!image) {
                DebugLog::write(QStringLiteral("⚠️ Failed to convert page ") + QString::number(page)
                                + QStringLiteral(" to image"));
                *complete = false;
                ++failedPages;
                lastPageError = QStringLiteral("page ") + QString::number(page) + QStringLiteral(" could not be rendered");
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
                QFuture<PageOutcome> oldest = reading.front().result;
                const PageOutcome outcome = co_await oldest;
                const int done = reading.front().page;
                reading.pop_front();
                if (outcome.error)
                    pageFailed(done, outcome.error);
                else
                    pageTexts[size_t(done)] = outcome.text;
            }
        } catch (...) {
            pageFailed(page, std::current_exception());
        }
    }
    // Every page handed out comes back before the page images are removed; after a stop they
    // come back at once (their Tesseract is killed).
    while (!reading.empty()) {
        QFuture<PageOutcome> oldest = reading.front().result;
        const PageOutcome outcome = co_await oldest;
        const int done = reading.front().page;
        reading.pop_front();
        if (outcome.error)
            pageFailed(done, outcome.error);
        else
            pageTexts[size_t(done)] = outcome.text;
    }
    if (stopped)
        std::rethrow_exception(stopped);

    QString text;
    for (int page = 1; page <= pageCount; ++page) {
        const QString pageText = pageTexts[size_t(page)].value_or(QString());
        if (pageText.isEmpty())
            continue;
        if (pageCount > 1)
            text += QStringLiteral("--- Page ") + QString::number(page) + QStringLiteral(" ---\n");
        text += pageText + QLatin1Char('\n');
        if (pageCount > 1 && page < pageCount)
            text += QLatin1Char('\n');
    }
    // Empty text from a document none of whose pages could be read would pass for a blank page.
    if (failedPages == pageCount)
        throw AppException(QStringLiteral("No page of the PDF could be read: ") + lastPageError);
    co_return text.trimmed();
}

QCoro::Task<std::optional<QString>> OcrService::readTextLayer(PdfRenderClient &pdf, int page)
{
    try {
        auto reading = pdf.pageText(page);
        const QString text = (co_await reading).trimmed();
        const TextLayerQuality::Verdict verdict = TextLayerQuality::judge(text);
        if (verdict.usable) {
            DebugLog::write(QStringLiteral("📄 Page ") + QString::number(page) + QStringLiteral(" read from its text layer"));
            co_return text;
        }
        DebugLog::write(QStringLiteral("🔍 Page ") + QString::number(page) + QStringLiteral(" text layer not used (")
                        + verdict.reason + QStringLiteral("); recognising the page"));
    } catch (...) {
        DebugLog::write(QStringLiteral("⚠️ Text layer of page ") + QString::number(page)
                        + QStringLiteral(" could not be read: ") + currentDisplayText());
    }
    co_return std::nullopt;
}

QCoro::Task<QString> OcrService::_runTesseract(QString inputPath, std::shared_ptr<StopSignal> stop, int dpi)
{
    co_await initialize();
    const QString exe = m_executable;
    const QString input = QFileInfo(inputPath).absoluteFilePath();
    // Keep the runner alive across the wait.
    const std::shared_ptr<ProcessRunner> runner = m_runner;
    try {
        DebugLog::write(QStringLiteral("🔍 Tesseract input file: ") + input);
        DebugLog::write(QStringLiteral("🔍 Tesseract executable: ") + exe);
        DebugLog::write(QStringLiteral("🔍 File path contains whitespace: ")
                        + boolText(std::any_of(input.cbegin(), input.cend(), [](QChar c) { return c.isSpace(); })));
        if (!QFileInfo::exists(input))
            throw AppException(QStringLiteral("File does not exist: ") + input);

        QMap<QString, QString> environment;
        const QString bundleDir = QDir::cleanPath(m_bundler.getTesseractDirectory());
        const bool inBundle = QDir::cleanPath(QFileInfo(exe).absolutePath()) == bundleDir;
        if (exe.contains(QLatin1String("Application Support")) || exe.contains(QLatin1String("tesseract.exe"))
            || inBundle) {
            // The bundled program must read the bundled language data, not whatever the system has.
            const QString tessdata = m_bundler.getTessdataPath();
            environment.insert(QStringLiteral("TESSDATA_PREFIX"), tessdata);
            DebugLog::write(QStringLiteral("🔍 Using TESSDATA_PREFIX: ") + tessdata);
        }
        // OpenMP threading inside Tesseract is several times slower on small machines than one thread.
        if (!qEnvironmentVariableIsSet("OMP_THREAD_LIMIT"))
            environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        // Loading the language model is a third of a page's recognition, much of it page faults.
        if (const auto setting = HugePageAllocation::settingFor(QProcessEnvironment::systemEnvironment()))
            environment.insert(setting->first, setting->second);

        DebugLog::write(QStringLiteral("🔍 Running Tesseract with file: ") + input);
        // One process per core at most; each has one thread, so a batch keeps every core busy
        // without the processes slowing each other down.
        ProcessSlots &slots = ProcessSlots::tesseract();
        auto acquiring = slots.acquire(stop);
        if (!co_await acquiring)
            throw OcrCancelled();
        struct SlotHold {
            ProcessSlots &slots;
            ~SlotHold() { slots.release(); }
        };
        const SlotHold holding{slots};

        // Rendered pages (written by this program, all of one resolution) go to a Tesseract that
        // stays running for the next page.
        if (dpi > 0 && TesseractSession::canTake(input)) {
            if (TesseractSession *session = _freeSession(dpi, exe, environment)) {
                auto recognising = session->recognise(input, stop, std::chrono::minutes(10));
                const QByteArray text = co_await recognising;
                co_return QString::fromLocal8Bit(text).trimmed();
            }
        }

        QStringList args{input, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng"),
                         QStringLiteral("--psm"), QStringLiteral("3")};
        // A format without a resolution of its own is given the one the page was rendered at.
        if (dpi > 0)
            args << QStringLiteral("--dpi") << QString::number(dpi);
        auto running = runner->runStoppable(exe, args, environment, std::chrono::minutes(10), stop);
        const ProcessResult result = co_await running;
        if (result.stopped)
            throw OcrCancelled();
        if (result.exitCode != 0)
            throw AppException(QStringLiteral("Tesseract failed with exit code ") + QString::number(result.exitCode)
                               + QStringLiteral(": ") + QString::fromLocal8Bit(result.standardError).trimmed());
        co_return QString::fromLocal8Bit(result.standardOutput).trimmed();
    } catch (...) {
        if (OcrCancelled::is(std::current_exception()))
            throw;
        const QString message = exceptionMessage(std::current_exception());
        if (message.contains(QLatin1String("Cannot find")) || message.contains(QLatin1String("not found")))
            throw AppException(kNotFoundMessage);
        throw;
    }
}

TesseractSession *OcrService::_freeSession(int dpi, const QString &exe, const QMap<QString, QString> &environment)
{
    std::erase_if(m_sessions, [](const std::unique_ptr<TesseractSession> &session) {
        return !session->isBusy() && !session->isRunning();
    });
    for (const std::unique_ptr<TesseractSession> &session : m_sessions)
        if (!session->isBusy() && session->dpi() == dpi)
            return session.get();
    // Room for one more: the caller holds a slot, so at most capacity - 1 of ours are busy.
    if (int(m_sessions.size()) >= ProcessSlots::tesseract().capacity()) {
        const auto idle = std::find_if(m_sessions.begin(), m_sessions.end(),
                                       [](const std::unique_ptr<TesseractSession> &session) { return !session->isBusy(); });
        if (idle == m_sessions.end())
            return nullptr;
        m_sessions.erase(idle);
    }
    std::unique_ptr<QProcess> process = m_runner->startSession(exe, TesseractSession::arguments(dpi), environment);
    if (!process)
        return nullptr;
    auto session = std::make_unique<TesseractSession>(std::move(process), dpi,
                                                      TesseractSession::writeBlankPage(temporaryFolder()));
    session->setIdleLimit(kSessionIdleLimit);
    DebugLog::write(QStringLiteral("🔍 Tesseract started for rendered pages (process ")
                    + QString::number(session->processId()) + QLatin1Char(')'));
    m_sessions.push_back(std::move(session));
    return m_sessions.back().get();
}

void OcrService::_endIdleSessions()
{
    for (const std::unique_ptr<TesseractSession> &session : m_sessions)
        if (!session->isBusy())
            session->end();
}
