#pragma once

#include "models/recognized_document.h"
#include "platform/process_runner.h"
#include "services/app/prefs_service.h"
#include "services/ocr/ocr_progress.h"
#include "services/ocr/tesseract_bundler.h"
#include "services/ocr/tesseract_runner.h"
#include "services/ocr/tesseract_session.h"
#include "services/pdf/pdf_render_client.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QProcess>
#include <QPromise>
#include <QSizeF>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

/// Extracts the plain text of a document (an image, or a PDF page by page) by running Tesseract
/// as a child process. A PDF page with a usable text layer is read from it instead, unless the
/// preference "alwaysUseOcr" is on. Keep the instance alive until its tasks have finished.
class OcrService {
public:
    /// Over the process-wide preferences, the default bundle and the system process runner.
    OcrService();
    OcrService(
        PrefsService prefs, TesseractBundler bundler, std::shared_ptr<ProcessRunner> runner = ProcessRunner::system());
    ~OcrService();
    OcrService(const OcrService &) = delete;
    OcrService &operator=(const OcrService &) = delete;

    /// Chooses the executable: "tesseractPath", else the unpacked bundle, else "tesseract" on
    /// the search path. Runs once per instance.
    QCoro::Task<void> initialize();
    /// The document's text, trimmed. Throws AppException with the failure's message.
    /// Byte-identical files recognised before in this process return the remembered text.
    /// PDF pages are rendered by the render worker process; `progress` hears of each page and
    /// may stop the document between pages (OcrCancelled).
    QCoro::Task<QString> extractText(QString filePath, OcrProgress progress = {});
    /// The document's text with the words of every page and their boxes, from the same reading.
    /// A recognised page with too few words or too little confidence is marked not read; a
    /// document none of whose recognised pages could be read is marked not read (see
    /// RecognizedDocument::text).
    /// Fails as extractText does.
    QCoro::Task<RecognizedDocument> extractDocument(QString filePath, OcrProgress progress = {});

    /// Time and memory limits of the PDF render worker.
    void setRenderLimits(PdfRenderClient::Limits limits)
    {
        m_renderLimits = limits;
        m_spareWorker.reset();
    }

    /// The chosen executable; empty until initialised.
    QString executablePath() const { return m_executable; }

    /// Pixels per inch at which PDF pages are rendered for recognition.
    static constexpr int kPdfRenderDpi = 200;
    /// A recognised page with fewer words than this is not read.
    static constexpr int kMinReadableWords = 2;
    /// A recognised page whose words' mean confidence (0–100) is below this is not read.
    static constexpr double kMinReadableConfidence = 55;
    /// Whether recognised words are enough to read the page from.
    static bool isReadable(const PageWords &page);
    /// The page segmentations of further readings when a column of figures was read apart from
    /// its labels, tried in turn: one column of lines across the page, then the page as one block
    /// (a receipt whose amounts stand far right of their labels needs the second).
    static constexpr std::array<int, 2> kTablePsms = {4, 6};
    /// How many recognised texts the per-process cache keeps.
    static constexpr int kCacheCapacity = 64;
    /// Forgets every remembered text (tests and benchmarks).
    static void clearCache();
    /// The pixel size at which a page of the given size in points is rendered.
    static QSize pageRenderSize(QSizeF pointSize);
    /// Renders one page (1-based) of a PDF in grey over white at the recognition resolution; null on failure.
    /// In this process: only for documents this program wrote itself; recognition uses the worker.
    static QImage renderPdfPage(const QString &pdfPath, int page, QString *error = nullptr);
    /// The process-private folder that holds the temporary images (owner-only access).
    static QString temporaryFolder();

private:
    using RecognizedPage = TesseractRunner::Page;
    /// Pages read one by one (none: a page that failed) as one document: a page that could not be
    /// read left out of a document that could; marked not read when none could.
    static RecognizedDocument assembled(const std::vector<std::optional<RecognizedPage>> &pageTexts);
    /// A recognised page's text and words as the document carries them, judged readable or not.
    static RecognizedPage judged(RecognizedPage page);
    QCoro::Task<RecognizedDocument> _extractTextFromPdf(
        QString filePath, OcrProgress progress, bool useTextLayer, bool *complete);
    struct PageOutcome;
    /// Recognises one rendered page and hands its text or failure to `promise`.
    static QCoro::Task<void> _recognisePage(OcrService *self, QString image, std::shared_ptr<StopSignal> stop, int dpi,
        std::shared_ptr<QPromise<PageOutcome>> promise);
    /// The page's text layer when it is usable (TextLayerQuality); none: recognise the page.
    static QCoro::Task<std::optional<RecognizedPage>> readTextLayer(PdfRenderClient &pdf, int page);
    struct PageImage {
        QString path;
        int dpi = 0;
    };
    /// Writes page N as an image file into the temporary folder; none on failure.
    static QCoro::Task<std::optional<PageImage>> _convertPdfPageToImage(PdfRenderClient &pdf, int page);
    /// TesseractRunner::read with the chosen executable.
    QCoro::Task<RecognizedPage> _runTesseract(QString inputPath, std::shared_ptr<StopSignal> stop, int dpi = 0,
        int psm = TesseractSession::kDefaultPsm, bool ownImage = false);
    /// TesseractRunner::detectRotation with the chosen executable.
    QCoro::Task<int> _detectRotation(QString imagePath, std::shared_ptr<StopSignal> stop);
    /// Further passes over a picture whose first reading `first` leaves doubt: turned upright
    /// when its lines stand on end or it could not be read, enlarged when its type came out
    /// small, read with lines across the page when a column of figures was read apart. Each pass
    /// is kept only when it reads better. `scale`: the enlargement of the first reading.
    QCoro::Task<RecognizedPage> _improveReading(
        QString picturePath, RecognizedPage first, double scale, std::shared_ptr<StopSignal> stop);
    QCoro::Task<RecognizedPage> extractTextFromImage(QString filePath, std::shared_ptr<StopSignal> stop);

    PrefsService m_prefs;
    TesseractBundler m_bundler;
    TesseractRunner m_tesseract;
    QString m_executable;
    bool m_initialized = false;
    PdfRenderClient::Limits m_renderLimits;
    // A render worker started ahead for the next PDF: a worker's start costs more than reading
    // a page of text. Ended before it is deleted (a running QProcess must not be destroyed).
    struct StopWorker {
        void operator()(QProcess *worker) const
        {
            worker->kill();
            worker->waitForFinished(2000);
            delete worker;
        }
    };
    std::unique_ptr<QProcess, StopWorker> m_spareWorker;
};
