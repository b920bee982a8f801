#pragma once

#include "models/page_words.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <memory>

#include <QProcess>

/// Time and memory a PDF render worker may use.
struct PdfRenderLimits {
    /// Opening the file and counting its pages.
    std::chrono::milliseconds openTimeout {10'000};
    /// Rendering and encoding one page.
    std::chrono::milliseconds pageTimeout {30'000};
    /// Address space of the worker.
    int memoryMb = 2048;
};

/// Opens one PDF in the render worker process (tallywick-render) and asks it for pages. The PDF
/// engine never runs in this process: a document that makes it spin or grow is abandoned by
/// killing the worker when a time limit passes, and the worker runs under a memory cap.
/// One request at a time; keep the client alive until its tasks have finished. The worker ends
/// with the client.
class PdfRenderClient {
public:
    using Limits = PdfRenderLimits;
    enum class Mode { Grey, Colour };

    explicit PdfRenderClient(QString pdfPath, Limits limits = {}, QString helperPath = defaultHelperPath());
    ~PdfRenderClient();
    PdfRenderClient(const PdfRenderClient &) = delete;
    PdfRenderClient &operator=(const PdfRenderClient &) = delete;

    /// Starts the worker when needed and answers the number of pages. Throws AppException
    /// "Cannot open PDF: " + the file + ": " + why.
    QCoro::Task<int> pageCount();
    /// The size of page `page` (1-based) in points. Throws AppException.
    QCoro::Task<QSizeF> pageSize(int page);
    /// Page `page` (1-based) as PNG at `dpi`, or at less for a page above the worker's pixel cap
    /// (about 40 megapixels). Throws AppException with the reason.
    QCoro::Task<QByteArray> renderPagePng(int page, int dpi, Mode mode);
    /// The same, decoded.
    QCoro::Task<QImage> renderPage(int page, int dpi, Mode mode = Mode::Colour);
    /// Page `page` (1-based) in grey levels as raw pixels, nothing to encode or decode.
    struct GreyPixels {
        QSize size;
        int dpi = 0; // the resolution it came out at: `dpi` asked for, or less above the pixel cap
        QByteArray pixels; // size.height() rows of size.width() bytes, top row first
    };
    /// Page `page` (1-based) in grey levels at `dpi`, or at less for a page above the worker's
    /// pixel cap. Throws AppException with the reason.
    QCoro::Task<GreyPixels> renderPageGrey(int page, int dpi);
    /// Page `page` (1-based) in colour with its proportions, as large as fits in `box` (at most
    /// the worker's pixel cap). Throws AppException with the reason.
    QCoro::Task<QImage> renderPageFitted(int page, QSize box);

    /// Starts a worker that waits for its file, so that the program's start-up is paid before a
    /// document is asked for. Null when it cannot be started.
    static std::unique_ptr<QProcess> startWaitingWorker(Limits limits = {}, QString helperPath = defaultHelperPath());
    /// Uses `worker`, made by startWaitingWorker with the same limits, for this client's file
    /// instead of starting one. Call before the first request.
    void adoptWaitingWorker(std::unique_ptr<QProcess> worker);

    /// The text layer of page `page` (1-based) in reading order, one visual line a line; empty for
    /// a page without text. Throws AppException with the reason.
    QCoro::Task<QString> pageText(int page);
    /// The text layer of page `page` (1-based) as pageText gives it, with its words and their
    /// boxes in points (no confidences). Throws AppException with the reason.
    struct TextLayer {
        QString text;
        PageWords words;
    };
    QCoro::Task<TextLayer> pageWords(int page);

    /// Ends the worker; a later request starts it again.
    void close();

    /// The worker program: next to this program, one folder up (the test programs' place), or in
    /// ../libexec/tallywick (the installed layout).
    static QString defaultHelperPath();

private:
    static std::unique_ptr<QProcess> launch(const Limits &limits, const QString &helper, const QString &fileArgument);
    QCoro::Task<void> startWorker();
    QCoro::Task<QByteArray> readLine(std::chrono::steady_clock::time_point deadline, const QString &what);
    QCoro::Task<QByteArray> readBytes(
        qint64 count, std::chrono::steady_clock::time_point deadline, const QString &what);
    QCoro::Task<void> waitForData(std::chrono::steady_clock::time_point deadline, const QString &what);
    QCoro::Task<QByteArray> sendRequest(QByteArray line, std::chrono::milliseconds timeout, QString what);
    [[noreturn]] void abandon(const QString &why);
    /// Sends "<command> <page>" and reads the answer "<command> <length>" and the length bytes
    /// that follow (at most 64 MiB; any other answer abandons the worker).
    QCoro::Task<QByteArray> requestPageBytes(QByteArray command, int page, QString what);

    QString m_path;
    Limits m_limits;
    QString m_helper;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_buffer;
    // The limit the current wait runs under, for the message when it passes.
    std::chrono::milliseconds m_activeLimit {0};
    int m_pageCount = -1;
    bool m_busy = false;
    // The worker was started without a file and waits for its path.
    bool m_waitingForPath = false;
};
