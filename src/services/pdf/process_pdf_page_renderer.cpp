#include "services/pdf/process_pdf_page_renderer.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "base/pdf_error_text.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <future>
#include <vector>

namespace {

// Pages larger than this are refused rather than rendered: the viewers ask for a few thousand
// pixels at most, and a hostile size must not decide how much memory a render takes.
constexpr int kMaxSide = 8192;

} // namespace

/// Owns the worker processes; lives on the renderer's thread, where every client is made, used
/// and closed.
class ProcessPdfPageRenderer::Host : public QObject {
public:
    Host(PdfRenderLimits limits, QString helper) : m_limits(limits), m_helper(std::move(helper))
    {
        m_idleTimer = new QTimer(this);
        m_idleTimer->setSingleShot(true);
        QObject::connect(m_idleTimer, &QTimer::timeout, this, [this] { _closeIdle(); });
    }

    /// Runs `work` on a client of the document and hands its value, or its failure, to `promise`.
    template <typename T, typename Work>
    QCoro::Task<void> serve(
        QString path, Work work, std::shared_ptr<std::promise<std::pair<std::optional<T>, QString>>> promise)
    {
        const std::shared_ptr<Entry> entry = _acquire(path);
        std::pair<std::optional<T>, QString> answer;
        try {
            auto task = work(*entry->client);
            answer.first = co_await task;
        } catch (const AppException &error) {
            answer.second = error.message();
        } catch (const std::exception &error) {
            answer.second = QString::fromUtf8(error.what());
        }
        _release(entry, answer.first.has_value());
        promise->set_value(std::move(answer));
    }

    /// Starts the worker that waits for the next document, unless one is waiting.
    void keepSpare()
    {
        if (m_spare && m_spare->state() == QProcess::Running)
            return;
        m_spare = PdfRenderClient::startWaitingWorker(m_limits, m_helper);
    }

    void shutdown()
    {
        m_entries.clear();
        if (m_spare) {
            m_spare->kill();
            m_spare->waitForFinished(2000);
            m_spare.reset();
        }
    }

private:
    struct Entry {
        QString path;
        std::unique_ptr<PdfRenderClient> client;
        bool busy = false;
        QElapsedTimer idle;
    };

    std::shared_ptr<Entry> _acquire(const QString &path)
    {
        for (const std::shared_ptr<Entry> &entry : m_entries) {
            if (!entry->busy && entry->path == path) {
                entry->busy = true;
                return entry;
            }
        }
        auto entry = std::make_shared<Entry>();
        entry->path = path;
        entry->client = std::make_unique<PdfRenderClient>(path, m_limits, m_helper);
        entry->busy = true;
        entry->client->adoptWaitingWorker(std::move(m_spare));
        m_entries.push_back(entry);
        // The next document gets a worker that has started already.
        keepSpare();
        return entry;
    }

    void _release(const std::shared_ptr<Entry> &entry, bool healthy)
    {
        entry->busy = false;
        entry->idle.start();
        // After a failure the worker may be gone or in any state: the next call starts afresh.
        if (!healthy)
            std::erase(m_entries, entry);
        std::vector<std::shared_ptr<Entry>> idle;
        for (const std::shared_ptr<Entry> &e : m_entries)
            if (!e->busy)
                idle.push_back(e);
        if (idle.size() > size_t(kKeptOpen)) {
            std::sort(idle.begin(), idle.end(),
                [](const auto &a, const auto &b) { return a->idle.elapsed() > b->idle.elapsed(); });
            for (size_t i = 0; i < idle.size() - size_t(kKeptOpen); ++i)
                std::erase(m_entries, idle[i]);
        }
        m_idleTimer->start(kKeepOpenFor);
    }

    void _closeIdle()
    {
        std::erase_if(m_entries, [](const std::shared_ptr<Entry> &e) { return !e->busy; });
    }

    PdfRenderLimits m_limits;
    QString m_helper;
    std::unique_ptr<QProcess> m_spare;
    std::vector<std::shared_ptr<Entry>> m_entries;
    QTimer *m_idleTimer = nullptr;
};

std::shared_ptr<PdfPageRenderer> PdfPageRenderer::makeDefault()
{
    // One for the whole program, made on first use and never destroyed: its waiting worker serves
    // every viewer, and abandoned calls may still be waiting on its thread when the program ends.
    // Its limits are below the viewers' own, so that a stuck document ends with the worker's
    // reason and no thread of this program is left waiting for it.
    static const auto *const shared = new std::shared_ptr<PdfPageRenderer>([] {
        PdfRenderLimits limits;
        limits.openTimeout = std::chrono::milliseconds(8000);
        limits.pageTimeout = std::chrono::milliseconds(8000);
        return std::make_shared<ProcessPdfPageRenderer>(limits);
    }());
    return *shared;
}

ProcessPdfPageRenderer::ProcessPdfPageRenderer(PdfRenderLimits limits, QString helperPath)
    : m_thread(new QThread), m_host(new Host(limits, std::move(helperPath)))
{
    m_thread->setObjectName(QStringLiteral("PdfRenderHost"));
    m_host->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_host, [host = m_host] { host->keepSpare(); }, Qt::QueuedConnection);
}

ProcessPdfPageRenderer::~ProcessPdfPageRenderer()
{
    // Calls hold the renderer while they run, so none is waiting here.
    QMetaObject::invokeMethod(
        m_host,
        [host = m_host] {
            host->shutdown();
            delete host;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

template <typename T, typename Work>
std::pair<std::optional<T>, QString> ProcessPdfPageRenderer::_ask(const QString &path, Work work)
{
    if (QThread::currentThread() == m_thread)
        return {std::nullopt, QStringLiteral("the PDF renderer was called from its own thread")};
    auto promise = std::make_shared<std::promise<std::pair<std::optional<T>, QString>>>();
    auto answer = promise->get_future();
    QMetaObject::invokeMethod(
        m_host, [host = m_host, path, work, promise] { host->serve<T>(path, work, promise); }, Qt::QueuedConnection);
    return answer.get();
}

PdfPageRenderer::PageCount ProcessPdfPageRenderer::pageCount(const QString &path)
{
    auto [count, error] = _ask<int>(path, [](PdfRenderClient &client) { return client.pageCount(); });
    PageCount result;
    if (!count) {
        const QString prefix = QStringLiteral("Cannot open PDF: ") + path + QStringLiteral(": ");
        result.error = PdfErrorText::viewerTextOfReason(error.startsWith(prefix) ? error.mid(prefix.size()) : error);
        return result;
    }
    result.count = *count;
    if (result.count < 1)
        result.error = QStringLiteral("the document has no pages");
    return result;
}

PdfPageRenderer::Page ProcessPdfPageRenderer::_renderInBox(const QString &path, int index, QSize box)
{
    Page result;
    if (box.isEmpty() || box.width() > kMaxSide || box.height() > kMaxSide) {
        result.error = QStringLiteral("invalid render size");
        return result;
    }
    auto [image, error]
        = _ask<QImage>(path, [index, box](PdfRenderClient &client) { return client.renderPageFitted(index + 1, box); });
    if (!image) {
        const QString prefix = QStringLiteral("Cannot open PDF: ") + path + QStringLiteral(": ");
        result.error = PdfErrorText::viewerTextOfReason(error.startsWith(prefix) ? error.mid(prefix.size()) : error);
        return result;
    }
    result.image = std::move(*image);
    return result;
}

PdfPageRenderer::Page ProcessPdfPageRenderer::renderPageFitted(const QString &path, int index, int longSide)
{
    return _renderInBox(path, index, QSize(longSide, longSide));
}

PdfPageRenderer::Page ProcessPdfPageRenderer::renderPage(const QString &path, int index, QSize size)
{
    Page fitted = _renderInBox(path, index, size);
    if (!fitted.ok())
        return fitted;
    Page result;
    result.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (result.image.isNull()) {
        result.error = QStringLiteral("not enough memory for the page");
        return result;
    }
    result.image.fill(Qt::transparent);
    QPainter painter(&result.image);
    painter.drawImage(
        (size.width() - fitted.image.width()) / 2, (size.height() - fitted.image.height()) / 2, fitted.image);
    return result;
}
