/*
 * Drives a separate PDF worker process over a line protocol on its standard input and output. Each
 * request is one text line and each answer starts with one header line; some answers are followed
 * by a stated number of raw bytes. startWorker either launches a worker with the file path or
 * hands the path to a worker already waiting on "-", then reads its "pages N" answer. sendRequest
 * opens the document first when needed. Every read has a deadline; a timeout, exit or malformed
 * answer kills the worker through abandon and throws AppException, so the next request starts a
 * fresh one. BusyGuard allows one exchange at a time.
 */
#include "services/pdf/pdf_render_client.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "platform/huge_page_allocation.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoro/QCoroIODevice>
#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRectF>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

QString seconds(milliseconds ms)
{
    // Rounds up to whole seconds: 1500 ms gives "2", 1 ms gives "1", 0 ms gives "0".
    return QString::number((ms.count() + 999) / 1000);
}

// Marks the client busy for one request: the protocol has no room for two at once.
class BusyGuard {
public:
    explicit BusyGuard(bool &busy) : m_busy(busy)
    {
        // The check comes before the flag is set, so a refused request leaves the running
        // request's flag alone. The destructor clears the flag on every exit, thrown exceptions
        // included.
        if (m_busy)
            throw AppException(QStringLiteral("The PDF reader is busy with another request"));
        m_busy = true;
    }
    ~BusyGuard() { m_busy = false; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    bool &m_busy;
};

// The worker's answer carries a failure: its message after "error ".
void throwIfError(const QByteArray &answer)
{
    // mid(6) skips the six characters of "error ": "error bad page" throws "bad page".
    if (answer.startsWith("error "))
        throw AppException(QString::fromUtf8(answer.mid(6)));
    if (answer == "error")
        throw AppException(QStringLiteral("unknown error"));
}

} // namespace

PdfRenderClient::PdfRenderClient(QString pdfPath, Limits limits, QString helperPath)
    : m_path(std::move(pdfPath)), m_limits(limits), m_helper(std::move(helperPath))
{
}

PdfRenderClient::~PdfRenderClient()
{
    close();
}

QString PdfRenderClient::defaultHelperPath()
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("tallywick-render");
    // Beside the program, one folder up (the test programs' place), or the installed helper folder.
    for (const QString &candidate :
        {dir, QString(dir + QStringLiteral("/..")), QString(dir + QStringLiteral("/../libexec/tallywick"))}) {
        // Tries the folders in order and returns the first executable found. If none is found it
        // still returns the path beside the program, and launch then reports it as missing.
        const QString found = QStandardPaths::findExecutable(name, {candidate});
        if (!found.isEmpty())
            return QDir::cleanPath(found);
    }
    return QDir::cleanPath(dir + QLatin1Char('/') + name);
}

void PdfRenderClient::close()
{
    // A later startWorker must launch a new worker, not write a path to a process that no longer
    // exists.
    m_waitingForPath = false;
    if (!m_process)
        return;
    // Nothing the worker still does is wanted: end it at once.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        // Gives the killed process up to two seconds to be reaped before its QProcess is
        // destroyed.
        m_process->waitForFinished(2000);
    }
    m_process.reset();
    // Leftover bytes belong to the ended worker; keeping them would mix them into the next
    // worker's answers.
    m_buffer.clear();
}

void PdfRenderClient::abandon(const QString &why)
{
    // The worker is killed before the throw, so it is never left halfway through an answer. The
    // next request then starts from a new worker and an empty buffer.
    close();
    throw AppException(why);
}

QCoro::Task<void> PdfRenderClient::waitForData(Clock::time_point deadline, const QString &what)
{
    for (;;) {
        // Output already waiting is taken before checking whether the process ended. A last answer
        // written just before the worker exited is therefore still read.
        if (m_process->bytesAvailable() > 0) {
            m_buffer += m_process->readAllStandardOutput();
            co_return;
        }
        if (m_process->state() == QProcess::NotRunning) {
            const bool crashed = m_process->exitStatus() == QProcess::CrashExit;
            abandon(crashed ? QString(QStringLiteral("the PDF reader stopped while ") + what
                        + QStringLiteral(" (the document may need more memory than allowed)"))
                            : QString(QStringLiteral("the PDF reader ended while ") + what));
        }
        // The deadline is fixed by the caller, so repeated waits share one budget instead of each
        // getting a fresh timeout.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left <= milliseconds(0))
            abandon(what + QStringLiteral(" took longer than ") + seconds(m_activeLimit) + QStringLiteral(" s"));
        // Short waits, so that a worker that died is noticed even without a last word.
        co_await qCoro(m_process.get()).waitForReadyRead(std::min(left, milliseconds(250)));
    }
}

QCoro::Task<QByteArray> PdfRenderClient::readLine(Clock::time_point deadline, const QString &what)
{
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            co_return line;
        }
        // More than 64 KiB without a newline counts as a broken answer. This bounds how far a
        // header line can grow.
        if (m_buffer.size() > 64 * 1024)
            abandon(QStringLiteral("the PDF reader gave an answer that makes no sense"));
        co_await waitForData(deadline, what);
    }
}

QCoro::Task<QByteArray> PdfRenderClient::readBytes(qint64 count, Clock::time_point deadline, const QString &what)
{
    // Each round appends whatever arrived. waitForData throws on timeout or exit, so this loop
    // cannot wait forever.
    while (m_buffer.size() < count)
        co_await waitForData(deadline, what);
    // Bytes beyond count stay in m_buffer for the next read.
    QByteArray bytes = m_buffer.left(count);
    m_buffer.remove(0, count);
    co_return bytes;
}

std::unique_ptr<QProcess> PdfRenderClient::launch(
    const Limits &limits, const QString &helper, const QString &fileArgument)
{
    // Checking first gives a clear message naming the path, instead of a generic start failure.
    if (!QFileInfo(helper).isExecutable())
        throw AppException(QStringLiteral("the PDF reader is missing: ") + helper);
    auto process = std::make_unique<QProcess>();
    process->setProgram(helper);
    // The CPU limit is four times the page timeout in seconds, at least 60: a 30000 ms timeout
    // gives 4*30000/1000 = 120, and a 10000 ms timeout gives 60.
    process->setArguments(
        {QStringLiteral("--memory-mb"), QString::number(limits.memoryMb), QStringLiteral("--cpu-seconds"),
            QString::number(std::max<qint64>(60, 4 * limits.pageTimeout.count() / 1000)), fileArgument});
    // The worker's diagnostics are discarded rather than collected by the client.
    process->setStandardErrorFile(QProcess::nullDevice());
    // A page is rendered into buffers of tens of megabytes; on huge pages they are filled with a
    // fraction of the page faults, which cost a fifth of a scanned page's rendering.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The environment is replaced only when a huge-page setting applies. Otherwise the worker
    // inherits the program's environment unchanged.
    if (const auto setting = HugePageAllocation::settingFor(environment)) {
        environment.insert(setting->first, setting->second);
        process->setProcessEnvironment(environment);
    }
    // Started synchronously: the exec happens at once, and a program that cannot start says so.
    process->start(QIODevice::ReadWrite);
    if (!process->waitForStarted(10'000)) {
        const QString why = process->errorString();
        // A process that failed to start within ten seconds is killed so it cannot start late and
        // be left without an owner.
        process->kill();
        throw AppException(QStringLiteral("the PDF reader did not start: ") + why);
    }
    return process;
}

std::unique_ptr<QProcess> PdfRenderClient::startWaitingWorker(Limits limits, QString helperPath)
{
    try {
        // "-" as the file argument starts a worker that waits for the path on its input line (see
        // adoptWaitingWorker and startWorker). A failure is only logged; the nullptr it yields
        // makes the client launch its own worker later.
        return launch(limits, helperPath, QStringLiteral("-"));
    } catch (const AppException &error) {
        DebugLog::write(QStringLiteral("⚠️ ") + error.message());
        return nullptr;
    }
}

void PdfRenderClient::adoptWaitingWorker(std::unique_ptr<QProcess> worker)
{
    // A path with a line break cannot travel on the worker's input line: such a file gets a worker
    // of its own, started with the path as its argument.
    if (!worker || worker->state() != QProcess::Running || m_process || m_path.contains(QLatin1Char('\n'))
        || m_path.contains(QLatin1Char('\r')))
        return;
    m_process = std::move(worker);
    m_waitingForPath = true;
}

QCoro::Task<void> PdfRenderClient::startWorker()
{
    // A running worker that already has this document's path is reused as is.
    if (m_process && m_process->state() != QProcess::NotRunning && !m_waitingForPath)
        co_return;
    // A waiting worker gets the absolute path as its first input line. In every other case any old
    // process is closed and a new one is launched with the path as its argument.
    if (m_waitingForPath && m_process && m_process->state() == QProcess::Running) {
        m_waitingForPath = false;
        m_process->write(QDir::toNativeSeparators(QFileInfo(m_path).absoluteFilePath()).toUtf8() + '\n');
    } else {
        close();
        m_process = launch(m_limits, m_helper, QDir::toNativeSeparators(QFileInfo(m_path).absoluteFilePath()));
    }

    // m_activeLimit is the limit that timeout messages in waitForData name.
    m_activeLimit = m_limits.openTimeout;
    const Clock::time_point deadline = Clock::now() + m_limits.openTimeout;
    const QByteArray answer = co_await readLine(deadline, QStringLiteral("opening the file"));
    // The worker that failed to open the file is dropped. An answer that starts with "error" but
    // matches neither form in throwIfError falls through to the check below and is abandoned
    // there.
    if (answer.startsWith("error")) {
        close();
        throwIfError(answer);
    }
    bool ok = answer.startsWith("pages ");
    // "pages 12" gives mid(6) = "12", so the count is 12. "pages x" or a negative count is
    // abandoned.
    const int count = ok ? answer.mid(6).toInt(&ok) : 0;
    if (!ok || count < 0)
        abandon(QStringLiteral("the PDF reader gave an answer that makes no sense"));
    m_pageCount = count;
}

QCoro::Task<int> PdfRenderClient::pageCount()
{
    // A non-negative count means the document was opened before; it is returned without contacting
    // the worker.
    if (m_pageCount >= 0)
        co_return m_pageCount;
    BusyGuard busy(m_busy);
    try {
        co_await startWorker();
    } catch (const AppException &error) {
        // The underlying message is logged, then thrown again with the path in front.
        DebugLog::write(QStringLiteral("⚠️ Cannot open PDF ") + m_path + QStringLiteral(": ") + error.message());
        throw AppException(QStringLiteral("Cannot open PDF: ") + m_path + QStringLiteral(": ") + error.message());
    }
    co_return m_pageCount;
}

QCoro::Task<QByteArray> PdfRenderClient::sendRequest(QByteArray line, milliseconds timeout, QString what)
{
    // Opening goes through pageCount, which takes and releases the busy flag itself before this
    // method takes it, so the two guards never overlap.
    if (m_pageCount < 0) {
        auto opening = pageCount();
        co_await opening;
    }
    BusyGuard busy(m_busy);
    try {
        // After an abandon this relaunches the worker and reopens the document; a live worker is
        // kept.
        co_await startWorker();
    } catch (const AppException &error) {
        throw AppException(QStringLiteral("Cannot open PDF: ") + m_path + QStringLiteral(": ") + error.message());
    }
    m_process->write(line + '\n');
    m_activeLimit = timeout;
    // Only the header line is read here; callers read any byte payload the header announces.
    const QByteArray answer = co_await readLine(Clock::now() + timeout, what);
    throwIfError(answer);
    co_return answer;
}

QCoro::Task<QSizeF> PdfRenderClient::pageSize(int page)
{
    // An answer such as "size 595 842" gives QSizeF(595, 842). Any other shape, or a number that
    // does not parse, is abandoned.
    auto request = sendRequest("size " + QByteArray::number(page), m_limits.pageTimeout,
        QStringLiteral("measuring page ") + QString::number(page));
    const QByteArray answer = co_await request;
    const QList<QByteArray> words = answer.split(' ');
    bool okW = false;
    bool okH = false;
    const QSizeF size
        = words.size() == 3 && words[0] == "size" ? QSizeF(words[1].toDouble(&okW), words[2].toDouble(&okH)) : QSizeF();
    if (!okW || !okH)
        abandon(QStringLiteral("the PDF reader gave an answer that makes no sense"));
    co_return size;
}

QCoro::Task<QByteArray> PdfRenderClient::renderPagePng(int page, int dpi, Mode mode)
{
    const QString what = QStringLiteral("rendering page ") + QString::number(page);
    // The deadline is taken before the request, so the header and its payload share one page
    // timeout.
    const Clock::time_point deadline = Clock::now() + m_limits.pageTimeout;
    auto request = sendRequest("render " + QByteArray::number(page) + ' ' + QByteArray::number(dpi) + ' '
            + (mode == Mode::Grey ? QByteArrayLiteral("grey") : QByteArrayLiteral("colour")),
        m_limits.pageTimeout, what);
    const QByteArray answer = co_await request;
    const QList<QByteArray> words = answer.split(' ');
    bool ok = words.size() == 4 && words[0] == "png";
    const qint64 length = ok ? words[1].toLongLong(&ok) : 0;
    // The announced PNG length must be positive and at most 1 GiB (1 << 30).
    if (!ok || length <= 0 || length > qint64(1) << 30)
        abandon(QStringLiteral("the PDF reader gave an answer that makes no sense"));
    // The guard from sendRequest ended when it returned. Taking it again keeps another request
    // from being sent while payload bytes are still arriving.
    BusyGuard busy(m_busy);
    m_activeLimit = m_limits.pageTimeout;
    auto reading = readBytes(length, deadline, what);
    co_return co_await reading;
}

QCoro::Task<PdfRenderClient::GreyPixels> PdfRenderClient::renderPageGrey(int page, int dpi)
{
    const QString what = QStringLiteral("rendering page ") + QString::number(page);
    const Clock::time_point deadline = Clock::now() + m_limits.pageTimeout;
    auto requesting
        = sendRequest("grey " + QByteArray::number(page) + ' ' + QByteArray::number(dpi), m_limits.pageTimeout, what);
    const QByteArray answer = co_await requesting;
    const QList<QByteArray> words = answer.split(' ');
    bool ok = words.size() == 5 && words[0] == "grey";
    bool okWidth = false;
    bool okHeight = false;
    bool okDpi = false;
    const qint64 length = ok ? words[1].toLongLong(&ok) : 0;
    GreyPixels grey;
    if (ok) {
        grey.size = QSize(words[2].toInt(&okWidth), words[3].toInt(&okHeight));
        grey.dpi = words[4].toInt(&okDpi);
    }
    // Nothing larger than the worker may render, and exactly one byte a pixel.
    if (!ok || !okWidth || !okHeight || !okDpi || grey.size.isEmpty() || grey.dpi <= 0 || grey.dpi > dpi
        || grey.size.width() > 32'000 || grey.size.height() > 32'000 || length > qint64(40'000'000)
        || length != qint64(grey.size.width()) * grey.size.height())
        abandon(QStringLiteral("the PDF reader gave an answer that makes no sense"));
    BusyGuard busy(m_busy);
    m_activeLimit = m_limits.pageTimeout;
    auto reading = readBytes(length, deadline, what);
    grey.pixels = co_await reading;
    co_return grey;
}

QCoro::Task<QByteArray> PdfRenderClient::requestPageBytes(QByteArray command, int page, QString what)
{
    const Clock::time_point deadline = Clock::now() + m_limits.pageTimeout;
    auto request = sendRequest(command + ' ' + QByteArray::number(page), m_limits.pageTimeout, what);
    const QByteArray answer = co_await request;
    const QList<QByteArray> words = answer.split(' ');
    // The header must repeat the command and give a length: "text 1234" is followed by 1234 bytes.
    // Zero is allowed, and the cap is 64 MiB (64 << 20).
    bool ok = words.size() == 2 && words[0] == command;
    const qint64 length = ok ? words[1].toLongLong(&ok) : -1;
    if (!ok || length < 0 || length > qint64(64) << 20)
        abandon(QStringLiteral("the PDF reader gave an answer that makes no sense"));
    BusyGuard busy(m_busy);
    m_activeLimit = m_limits.pageTimeout;
    auto reading = readBytes(length, deadline, what);
    co_return co_await reading;
}

QCoro::Task<QString> PdfRenderClient::pageText(int page)
{
    auto reading = requestPageBytes("text", page, QStringLiteral("reading the text of page ") + QString::number(page));
    const QByteArray utf8 = co_await reading;
    co_return QString::fromUtf8(utf8);
}

QCoro::Task<PdfRenderClient::TextLayer> PdfRenderClient::pageWords(int page)
{
    auto reading
        = requestPageBytes("words", page, QStringLiteral("reading the words of page ") + QString::number(page));
    const QByteArray bytes = co_await reading;
    // The payload is UTF-8 text, a NUL byte, then rows: first "WIDTH HEIGHT" of the page, then one
    // row per word.
    const qsizetype textEnd = bytes.indexOf('\0');
    if (textEnd < 0)
        abandon(QStringLiteral("the PDF reader gave an answer that makes no sense"));
    TextLayer layer;
    layer.text = QString::fromUtf8(bytes.left(textEnd));
    layer.words.page = page;
    const QList<QByteArray> rows = bytes.mid(textEnd + 1).split('\n');
    if (!rows.isEmpty()) {
        const QList<QByteArray> size = rows.first().split(' ');
        // A size row of the wrong shape leaves the layer's size at its default.
        if (size.size() == 2)
            layer.words.size = QSizeF(size[0].toDouble(), size[1].toDouble()).toSize();
    }
    for (const QByteArray &row : rows.mid(1)) {
        // LEFT TOP WIDTH HEIGHT WORD
        const QList<QByteArray> parts = row.split(' ');
        // Rows with fewer than five fields are skipped, including the empty row after a trailing
        // newline.
        if (parts.size() < 5)
            continue;
        double box[4];
        bool rowOk = true;
        for (int i = 0; i < 4 && rowOk; ++i)
            box[i] = parts[i].toDouble(&rowOk);
        if (!rowOk)
            continue;
        OcrWord word;
        // Fields from the fifth on are joined again, so a word that holds spaces keeps them.
        word.text = QString::fromUtf8(parts.mid(4).join(' '));
        // toAlignedRect takes the smallest integer rectangle that covers the box: a left edge of
        // 10.4 and a width of 5.2 span up to 15.6, giving x 10 and width 6.
        word.box = QRectF(box[0], box[1], box[2], box[3]).toAlignedRect();
        layer.words.words.append(std::move(word));
    }
    co_return layer;
}

QCoro::Task<QImage> PdfRenderClient::renderPage(int page, int dpi, Mode mode)
{
    auto rendering = renderPagePng(page, dpi, mode);
    QByteArray png = co_await rendering;
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // A page at the worker's pixel cap in colour is above Qt's default decoding limit.
    reader.setAllocationLimit(256);
    QImage image = reader.read();
    if (image.isNull())
        throw AppException(QStringLiteral("page ") + QString::number(page) + QStringLiteral(" could not be decoded"));
    co_return image;
}

QCoro::Task<QImage> PdfRenderClient::renderPageFitted(int page, QSize box)
{
    const QString what = QStringLiteral("rendering page ") + QString::number(page);
    const Clock::time_point deadline = Clock::now() + m_limits.pageTimeout;
    auto request = sendRequest("fit " + QByteArray::number(page) + ' ' + QByteArray::number(box.width()) + ' '
            + QByteArray::number(box.height()),
        m_limits.pageTimeout, what);
    const QByteArray answer = co_await request;
    const QList<QByteArray> words = answer.split(' ');
    bool ok = words.size() == 4 && words[0] == "raw";
    bool okWidth = false;
    bool okHeight = false;
    const qint64 length = ok ? words[1].toLongLong(&ok) : 0;
    const QSize size = ok ? QSize(words[2].toInt(&okWidth), words[3].toInt(&okHeight)) : QSize();
    // Header "raw LENGTH W H". The image must fit inside the requested box, and the length must be
    // four bytes a pixel: 100 × 50 needs 20000 bytes.
    if (!ok || !okWidth || !okHeight || size.isEmpty() || size.width() > box.width() || size.height() > box.height()
        || length != qint64(size.width()) * size.height() * 4)
        abandon(QStringLiteral("the PDF reader gave an answer that makes no sense"));
    BusyGuard busy(m_busy);
    m_activeLimit = m_limits.pageTimeout;
    auto reading = readBytes(length, deadline, what);
    const QByteArray pixels = co_await reading;
    QImage image(size, QImage::Format_RGB32);
    // A null image here means the allocation failed.
    if (image.isNull())
        throw AppException(QStringLiteral("not enough memory for page ") + QString::number(page));
    const qsizetype rowBytes = qsizetype(size.width()) * 4;
    // The payload is tightly packed rows of width × 4 bytes, copied one row at a time into the
    // image's scan lines.
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(image.scanLine(y), pixels.constData() + y * rowBytes, size_t(rowBytes));
    co_return image;
}
