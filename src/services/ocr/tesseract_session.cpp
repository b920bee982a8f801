#include "services/ocr/tesseract_session.h"

#include "base/app_exception.h"
#include "services/ocr/ocr_progress.h"

#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using std::chrono::milliseconds;

namespace {
// Tesseract reads a line of its input into a buffer of this many bytes.
constexpr qsizetype kLongestLine = 4000;
// A page's text is a few kilobytes; this much without the end of a page is not Tesseract's text.
constexpr qsizetype kLongestAnswer = 64 * 1024 * 1024;
constexpr qsizetype kErrorsKept = 4096;
constexpr int kBlankSide = 64;
} // namespace

TesseractSession::TesseractSession(std::unique_ptr<QProcess> process, int dpi, QString blankPage, int psm)
    : m_process(std::move(process)), m_dpi(dpi), m_psm(psm), m_blankPage(std::move(blankPage))
{
    m_idleTimer.setSingleShot(true);
    QObject::connect(&m_idleTimer, &QTimer::timeout, &m_idleTimer, [this] {
        if (!m_busy)
            end();
    });
}

TesseractSession::~TesseractSession()
{
    end();
}

QStringList TesseractSession::tsvOptions()
{
    // An option rather than the "tsv" config file: a bundled tessdata folder may have no configs.
    return {QStringLiteral("-c"), QStringLiteral("tessedit_create_tsv=1")};
}

QStringList TesseractSession::arguments(int dpi, int psm)
{
    QStringList args {QStringLiteral("-"), QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng"),
        QStringLiteral("--psm"), QString::number(psm)};
    if (dpi > 0)
        args << QStringLiteral("--dpi") << QString::number(dpi);
    // The images' paths come one per line on the standard input, each read when the last page is done.
    args << QStringLiteral("-c") << QStringLiteral("stream_filelist=true") << tsvOptions();
    return args;
}

bool TesseractSession::canTake(const QString &imagePath)
{
    return !imagePath.contains(QLatin1Char('\n')) && !imagePath.contains(QLatin1Char('\r'))
        && QFile::encodeName(imagePath).size() < kLongestLine;
}

QString TesseractSession::writeBlankPage(const QString &folder)
{
    // A folder of its own, so that the folder's page images can be counted without it.
    const QString own = folder + QStringLiteral("/session");
    const QString path = own + QStringLiteral("/tallywick_ocr_blank.pgm");
    if (QFileInfo(path).size() > 0)
        return path;
    if (!QDir().mkpath(own))
        throw AppException(QStringLiteral("Cannot create ") + own);
    QFile file(path);
    const QByteArray header
        = "P5\n" + QByteArray::number(kBlankSide) + ' ' + QByteArray::number(kBlankSide) + "\n255\n";
    const QByteArray white(kBlankSide * kBlankSide, char(0xff));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(header + white) != header.size() + white.size() || !file.flush())
        throw AppException(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
    return path;
}

void TesseractSession::end()
{
    m_idleTimer.stop();
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill();
    m_process->waitForFinished(2000);
}

void TesseractSession::readErrors()
{
    m_errors += m_process->readAllStandardError();
    if (m_errors.size() > kErrorsKept)
        m_errors.remove(0, m_errors.size() - kErrorsKept);
}

QString TesseractSession::failureText() const
{
    const int code = m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    // The session's own progress lines ("Page 3 : …") say nothing about the failure.
    QStringList lines;
    for (const QByteArray &line : m_errors.split('\n'))
        if (!line.startsWith("Page ") && !line.trimmed().isEmpty())
            lines << QString::fromLocal8Bit(line);
    return QStringLiteral("Tesseract failed with exit code ") + QString::number(code) + QStringLiteral(": ")
        + lines.join(QLatin1Char('\n')).trimmed();
}

QCoro::Task<QByteArray> TesseractSession::recognise(
    QString imagePath, std::shared_ptr<StopSignal> stop, milliseconds timeout)
{
    if (stop && stop->isStopped())
        throw OcrCancelled();
    if (!isRunning())
        throw AppException(QStringLiteral("Tesseract is not running"));
    if (!canTake(imagePath))
        throw AppException(QStringLiteral("Cannot hand this file to Tesseract: ") + imagePath);

    m_busy = true;
    m_idleTimer.stop();
    // Whatever way the page ends, the session is free again, and ends itself when nobody comes.
    struct Free {
        TesseractSession *session;
        int stopId;
        std::shared_ptr<StopSignal> stop;
        ~Free()
        {
            if (stop)
                stop->remove(stopId);
            session->m_busy = false;
            if (session->isRunning() && session->m_idleLimit.count() > 0)
                session->m_idleTimer.start(session->m_idleLimit);
        }
    };
    // Killed at once when stopped; the wait below notices.
    const int stopId = stop ? stop->onStop([this] {
        if (m_process)
            m_process->kill();
    })
                            : 0;
    const Free freeing {this, stopId, stop};

    const QByteArray lines = QFile::encodeName(imagePath) + '\n' + QFile::encodeName(m_blankPage) + '\n';
    if (m_process->write(lines) != lines.size()) {
        end();
        throw AppException(QStringLiteral("Tesseract did not take the page: ") + m_process->errorString());
    }

    // Pages are numbered through the session: this image is page 2k + 1, the blank after it
    // 2k + 2. The image's rows are complete once the blank page's row appears. Whatever came
    // before the image's first row (the header, the last blank page's rows) is dropped.
    const QByteArray imageRow = "1\t" + QByteArray::number(2 * m_pagesAnswered + 1) + '\t';
    const QByteArray blankRow = "1\t" + QByteArray::number(2 * m_pagesAnswered + 2) + '\t';
    const auto rowStart = [this](const QByteArray &row) -> qsizetype {
        if (m_output.startsWith(row))
            return 0;
        const qsizetype at = m_output.indexOf(QByteArray('\n' + row));
        return at < 0 ? -1 : at + 1;
    };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        m_output += m_process->readAllStandardOutput();
        readErrors();
        const qsizetype start = rowStart(imageRow);
        const qsizetype blankStart = start < 0 ? -1 : rowStart(blankRow);
        if (blankStart > start) {
            QByteArray rows = m_output.mid(start, blankStart - start);
            m_output.remove(0, blankStart);
            ++m_pagesAnswered;
            co_return rows;
        }
        if (stop && stop->isStopped()) {
            end();
            throw OcrCancelled();
        }
        if (m_process->state() != QProcess::Running) {
            readErrors();
            throw AppException(failureText());
        }
        if (m_output.size() > kLongestAnswer) {
            end();
            throw AppException(QStringLiteral("Tesseract gave more text than a page can hold"));
        }
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= milliseconds(0)) {
            end();
            throw AppException(m_process->program() + QStringLiteral(" did not finish within ")
                + QString::number(std::chrono::duration_cast<std::chrono::seconds>(timeout).count())
                + QStringLiteral(" s"));
        }
        // Short waits, so that a process that died without a last word is noticed.
        co_await qCoro(m_process.get()).waitForReadyRead(std::min(left, milliseconds(100)));
    }
}
