#include "services/ocr/tesseract_runner.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "platform/huge_page_allocation.h"
#include "services/ocr/ocr_progress.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr/process_slots.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Inside a catch of a failure to start the program: a program that does not exist is reported
// as Tesseract not found, every other failure as it is.
[[noreturn]] void rethrowStartFailure()
{
    const QString message = exceptionMessage(std::current_exception());
    if (message.contains(QLatin1String("Cannot find")) || message.contains(QLatin1String("not found")))
        throw AppException(TesseractRunner::kNotFoundMessage);
    throw;
}

// A slot of ProcessSlots::tesseract() held until the end of the scope.
struct SlotHold {
    ProcessSlots &slots;
    ~SlotHold() { slots.release(); }
};

// Waits for a slot; throws OcrCancelled when `stop` is stopped first.
QCoro::Task<void> acquireSlot(ProcessSlots &slots, std::shared_ptr<StopSignal> stop)
{
    auto acquiring = slots.acquire(std::move(stop));
    if (!co_await acquiring)
        throw OcrCancelled();
}

} // namespace

const QString TesseractRunner::kNotFoundMessage = QStringLiteral(
    "Tesseract not found. Please install Tesseract OCR and add it to PATH, or set a custom path in Settings.");

TesseractRunner::TesseractRunner(TesseractBundler bundler, std::shared_ptr<ProcessRunner> runner)
    : m_bundler(std::move(bundler)), m_runner(std::move(runner))
{
}

TesseractRunner::~TesseractRunner() = default;

TesseractRunner::Page TesseractRunner::pageOfTsv(const QString &rows)
{
    const QList<PageWords> pages = PageWords::fromTesseractTsv(rows);
    // A page without a single row (not even its own) has no words to judge it by.
    PageWords words = pages.isEmpty() ? PageWords() : pages.first();
    words.page = 1;
    Page first {words.text(), words, {}};
    // A picture file of several pages (a scanner's multi-page TIFF) gives them all at once.
    for (qsizetype i = 1; i < pages.size(); ++i) {
        PageWords later = pages[i];
        later.page = int(i) + 1;
        first.laterPages.append(Page {later.text(), later, {}});
    }
    return first;
}

QMap<QString, QString> TesseractRunner::environment(const QString &exe) const
{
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
    return environment;
}

QCoro::Task<TesseractRunner::Page> TesseractRunner::read(
    QString exe, QString inputPath, std::shared_ptr<StopSignal> stop, int dpi, int psm, bool ownImage)
{
    const QString input = QFileInfo(inputPath).absoluteFilePath();
    // Keep the runner alive across the wait.
    const std::shared_ptr<ProcessRunner> runner = m_runner;
    DebugLog::write(QStringLiteral("🔍 Tesseract input file: ") + input);
    DebugLog::write(QStringLiteral("🔍 Tesseract executable: ") + exe);
    DebugLog::write(QStringLiteral("🔍 File path contains whitespace: ")
        + boolText(std::any_of(input.cbegin(), input.cend(), [](QChar c) { return c.isSpace(); })));
    if (!QFileInfo::exists(input))
        throw AppException(QStringLiteral("File does not exist: ") + input);

    const QMap<QString, QString> env = environment(exe);
    DebugLog::write(QStringLiteral("🔍 Running Tesseract with file: ") + input);
    // One process per core at most; each has one thread, so a batch keeps every core busy
    // without the processes slowing each other down.
    ProcessSlots &slots = ProcessSlots::tesseract();
    auto acquiring = acquireSlot(slots, stop);
    co_await acquiring;
    const SlotHold holding {slots};

    // Rendered pages (written by this program, all of one resolution) go to a Tesseract that
    // stays running for the next page.
    if (ownImage && TesseractSession::canTake(input)) {
        TesseractSession *session = nullptr;
        try {
            session = freeSession(dpi, psm, exe, env);
        } catch (...) {
            rethrowStartFailure();
        }
        if (session) {
            auto recognising = session->recognise(input, stop, std::chrono::minutes(10));
            const QByteArray rows = co_await recognising;
            co_return pageOfTsv(QString::fromUtf8(rows));
        }
    }

    QStringList args {input, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng"),
        QStringLiteral("--psm"), QString::number(psm)};
    // A format without a resolution of its own is given the one the page was rendered at.
    if (dpi > 0)
        args << QStringLiteral("--dpi") << QString::number(dpi);
    args << TesseractSession::tsvOptions();
    ProcessResult result;
    try {
        auto running = runner->runStoppable(exe, args, env, std::chrono::minutes(10), stop);
        result = co_await running;
    } catch (...) {
        rethrowStartFailure();
    }
    if (result.stopped)
        throw OcrCancelled();
    if (result.exitCode != 0)
        throw AppException(QStringLiteral("Tesseract failed with exit code ") + QString::number(result.exitCode)
            + QStringLiteral(": ") + QString::fromLocal8Bit(result.standardError).trimmed());
    // Tesseract writes UTF-8 whatever the locale; a stand-in that prints plain text is read as text.
    const QString output = QString::fromUtf8(result.standardOutput);
    if (output.startsWith(QLatin1String("level\t")))
        co_return pageOfTsv(output);
    co_return Page {output.trimmed(), std::nullopt, {}};
}

QCoro::Task<int> TesseractRunner::detectRotation(QString exe, QString imagePath, std::shared_ptr<StopSignal> stop)
{
    const std::shared_ptr<ProcessRunner> runner = m_runner;
    try {
        ProcessSlots &slots = ProcessSlots::tesseract();
        auto acquiring = acquireSlot(slots, stop);
        co_await acquiring;
        const SlotHold holding {slots};
        // Orientation and script detection only (needs osd.traineddata beside the language data).
        const QStringList args {QFileInfo(imagePath).absoluteFilePath(), QStringLiteral("stdout"),
            QStringLiteral("--psm"), QStringLiteral("0")};
        // The bundle carries the English data only; the system's data folder may hold the
        // orientation data, and the program finds it there by itself.
        QMap<QString, QString> env = environment(exe);
        const QString bundled = env.value(QStringLiteral("TESSDATA_PREFIX"));
        if (!bundled.isEmpty() && !QFileInfo::exists(bundled + QStringLiteral("/osd.traineddata")))
            env.remove(QStringLiteral("TESSDATA_PREFIX"));
        auto running = runner->runStoppable(exe, args, env, std::chrono::minutes(2), stop);
        const ProcessResult result = co_await running;
        if (result.stopped)
            throw OcrCancelled();
        static const QRegularExpression rotate(QStringLiteral(R"(Rotate:\s*(\d+))"));
        const QRegularExpressionMatch match = rotate.match(QString::fromUtf8(result.standardOutput));
        if (result.exitCode == 0 && match.hasMatch()) {
            const int degrees = match.captured(1).toInt();
            if (degrees == 90 || degrees == 180 || degrees == 270)
                co_return degrees;
        } else {
            DebugLog::write(QStringLiteral("⚠️ Page orientation not detected: ")
                + QString::fromLocal8Bit(result.standardError).trimmed());
        }
    } catch (...) {
        if (OcrCancelled::is(std::current_exception()))
            throw;
        DebugLog::write(
            QStringLiteral("⚠️ Page orientation not detected: ") + exceptionDisplayText(std::current_exception()));
    }
    co_return 0;
}

TesseractSession *TesseractRunner::freeSession(
    int dpi, int psm, const QString &exe, const QMap<QString, QString> &environment)
{
    std::erase_if(m_sessions,
        [](const std::unique_ptr<TesseractSession> &session) { return !session->isBusy() && !session->isRunning(); });
    for (const std::unique_ptr<TesseractSession> &session : m_sessions)
        if (!session->isBusy() && session->dpi() == dpi && session->psm() == psm)
            return session.get();
    // Room for one more: the caller holds a slot, so at most capacity - 1 of ours are busy.
    if (int(m_sessions.size()) >= ProcessSlots::tesseract().capacity()) {
        const auto idle = std::find_if(m_sessions.begin(), m_sessions.end(),
            [](const std::unique_ptr<TesseractSession> &session) { return !session->isBusy(); });
        if (idle == m_sessions.end())
            return nullptr;
        m_sessions.erase(idle);
    }
    std::unique_ptr<QProcess> process = m_runner->startSession(exe, TesseractSession::arguments(dpi, psm), environment);
    if (!process)
        return nullptr;
    auto session = std::make_unique<TesseractSession>(
        std::move(process), dpi, TesseractSession::writeBlankPage(OcrService::temporaryFolder()), psm);
    session->setIdleLimit(kSessionIdleLimit);
    DebugLog::write(QStringLiteral("🔍 Tesseract started for rendered pages (process ")
        + QString::number(session->processId()) + QLatin1Char(')'));
    m_sessions.push_back(std::move(session));
    return m_sessions.back().get();
}

void TesseractRunner::endIdleSessions()
{
    for (const std::unique_ptr<TesseractSession> &session : m_sessions)
        if (!session->isBusy())
            session->end();
}
