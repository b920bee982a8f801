#include "services/ocr/tesseract_bundler.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "platform/asset_directory.h"
#include "platform/bundle_layout.h"
#include "platform/process_liveness.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString kEngData = QStringLiteral("eng.traineddata");

// Copies one asset over any existing file. Returns the error text, empty on success.
QString copyAsset(const QString &source, const QString &target, bool executable)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open asset ") + source + QStringLiteral(": ") + in.errorString();
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return QStringLiteral("Cannot read asset ") + source + QStringLiteral(": ") + in.errorString();

    // Written under a temporary name and renamed, so a half-written executable never appears.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + out.errorString();
    if (out.write(bytes) != bytes.size() || !out.commit())
        return QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + out.errorString();
    QFileDevice::Permissions perms
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        perms |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QFile::setPermissions(target, perms);
    return {};
}

bool bundleComplete(const QString &targetDir)
{
    return QFileInfo::exists(targetDir + QLatin1Char('/') + TesseractBundler::executableFileName())
        && QFileInfo::exists(targetDir + QStringLiteral("/tessdata/") + kEngData);
}

// Folders "<target>.unpacking-<pid>" and "<target>.old-<pid>" of processes that no longer run.
void removeLeftovers(const QString &targetDir)
{
    const QFileInfo target(targetDir);
    const QDir parent = target.dir();
    const QStringList names
        = parent.entryList({target.fileName() + QStringLiteral(".*-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.section(QLatin1Char('-'), -1).toLongLong(&ok);
        if (ok && pid != QCoreApplication::applicationPid() && !ProcessLiveness::isRunning(pid))
            QDir(parent.filePath(name)).removeRecursively();
    }
}

// One extraction, run on a worker thread. Returns the failure message, empty on success. The files
// are unpacked into a folder of their own and renamed into place whole, so a run cut short never
// leaves a bundle that looks unpacked; a bundle that lacks a critical file is unpacked again.
QString extractNow(const QString &assetDir, const QString &targetDir)
{
    const QString exeName = TesseractBundler::executableFileName();
    if (bundleComplete(targetDir)) {
        DebugLog::write(QStringLiteral("✅ Tesseract binaries already extracted"));
        return {};
    }

    DebugLog::write(QStringLiteral("📦 Extracting Tesseract binaries..."));
    removeLeftovers(targetDir);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString staging = targetDir + QStringLiteral(".unpacking-") + pid;
    QDir(staging).removeRecursively();
    const QString tessdata = staging + QStringLiteral("/tessdata");
    QDir().mkpath(tessdata);
    const QString sourceDir = assetDir + QLatin1Char('/') + TesseractBundler::platformAssetSubdir();

    int succeeded = 0;
    int failed = 0;
    for (const QString &name : TesseractBundler::programFiles()) {
        const QString error
            = copyAsset(sourceDir + QLatin1Char('/') + name, staging + QLatin1Char('/') + name, name == exeName);
        if (error.isEmpty()) {
            DebugLog::write(QStringLiteral("✅ Extracted: ") + name);
            ++succeeded;
        } else {
            DebugLog::write(QStringLiteral("⚠️ Failed to extract ") + name + QStringLiteral(": ") + error);
            ++failed;
        }
    }
    for (const QString &name : TesseractBundler::languageFiles()) {
        const QString error
            = copyAsset(sourceDir + QStringLiteral("/tessdata/") + name, tessdata + QLatin1Char('/') + name, false);
        if (error.isEmpty()) {
            DebugLog::write(QStringLiteral("✅ Extracted language: ") + name);
            ++succeeded;
        } else {
            DebugLog::write(QStringLiteral("⚠️ Failed to extract ") + name + QStringLiteral(": ") + error);
            ++failed;
        }
    }
    DebugLog::write(QStringLiteral("✅ Tesseract extraction complete: ") + QString::number(succeeded)
        + QStringLiteral(" succeeded, ") + QString::number(failed) + QStringLiteral(" failed"));

    QString critical;
    if (!QFileInfo::exists(staging + QLatin1Char('/') + exeName))
        critical = QStringLiteral("Critical file missing: ") + exeName + QStringLiteral(" was not extracted");
    else if (!QFileInfo::exists(tessdata + QLatin1Char('/') + kEngData))
        critical = QStringLiteral("Critical file missing: ") + kEngData + QStringLiteral(" was not extracted");
    if (!critical.isEmpty()) {
        QDir(staging).removeRecursively();
        return critical;
    }

    // An incomplete bundle already in place is moved aside first; a rename cannot replace a folder.
    const QString old = targetDir + QStringLiteral(".old-") + pid;
    if (QFileInfo::exists(targetDir))
        QDir().rename(targetDir, old);
    const bool placed = QDir().rename(staging, targetDir);
    QDir(old).removeRecursively();
    if (!placed) {
        QDir(staging).removeRecursively();
        // Another process may have put its own complete bundle there first.
        if (!bundleComplete(targetDir))
            return QStringLiteral("Cannot move the unpacked Tesseract files into ") + targetDir;
    }
    return {};
}

// Runs in flight, per target folder, so start-up and the OCR service never write the same files
// at once.
struct InFlight {
    QFuture<QString> future;
    quint64 id = 0;
};
QMutex g_inFlightMutex;
QHash<QString, InFlight> g_inFlight;
quint64 g_nextRunId = 0;

QFuture<QString> sharedRun(const QString &assetDir, const QString &targetDir)
{
    QMutexLocker lock(&g_inFlightMutex);
    const auto it = g_inFlight.constFind(targetDir);
    if (it != g_inFlight.constEnd())
        return it->future;
    const quint64 id = ++g_nextRunId;
    // The worker removes its own entry; it cannot get there before the insert below because
    // it has to take the same lock.
    QFuture<QString> future = QtConcurrent::run([assetDir, targetDir, id]() {
        QString result;
        try {
            result = extractNow(assetDir, targetDir);
        } catch (const std::exception &e) {
            result = QString::fromUtf8(e.what());
        }
        QMutexLocker doneLock(&g_inFlightMutex);
        const auto self = g_inFlight.constFind(targetDir);
        if (self != g_inFlight.constEnd() && self->id == id)
            g_inFlight.erase(self);
        return result;
    });
    g_inFlight.insert(targetDir, InFlight {future, id});
    return future;
}

} // namespace

TesseractBundler::TesseractBundler(QString assetDir, std::shared_ptr<ProcessRunner> runner)
    : m_assetDir(std::move(assetDir)), m_runner(std::move(runner))
{
    if (m_assetDir.isEmpty())
        m_assetDir = AssetDirectory::path();
}

QString TesseractBundler::platformAssetSubdir()
{
    return BundleLayout::tesseractAssetSubdir();
}

QString TesseractBundler::executableFileName()
{
    return BundleLayout::tesseractExecutableName();
}

QStringList TesseractBundler::programFiles()
{
    return BundleLayout::tesseractProgramFiles();
}

QStringList TesseractBundler::languageFiles()
{
    return {kEngData};
}

QString TesseractBundler::getTesseractDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/tesseract");
}

QString TesseractBundler::getTesseractExePath() const
{
    return getTesseractDirectory() + QLatin1Char('/') + executableFileName();
}

QString TesseractBundler::getTessdataPath() const
{
    return getTesseractDirectory() + QStringLiteral("/tessdata");
}

bool TesseractBundler::isTesseractExtracted() const
{
    return bundleComplete(getTesseractDirectory());
}

QCoro::Task<void> TesseractBundler::extractTesseract() const
{
    // Copies on a worker thread: start-up does not wait for it, and the event loop keeps running.
    const QString error = co_await sharedRun(m_assetDir, getTesseractDirectory());
    if (!error.isEmpty())
        throw AppException(error);
}

QCoro::Task<bool> TesseractBundler::verifyTesseract() const
{
    const QString exe = getTesseractExePath();
    if (!QFileInfo::exists(exe)) {
        DebugLog::write(QStringLiteral("❌ Tesseract executable not found: ") + exe);
        co_return false;
    }
    // Keep the runner alive across the wait even if this bundler goes away.
    const std::shared_ptr<ProcessRunner> runner = m_runner;
    try {
        const QStringList args {QStringLiteral("--version")};
        const ProcessResult result = co_await runner->run(exe, args);
        if (result.exitCode != 0) {
            DebugLog::write(QStringLiteral("❌ Tesseract verification failed: ")
                + QString::fromLocal8Bit(result.standardError).trimmed());
            co_return false;
        }
        DebugLog::write(
            QStringLiteral("✅ Tesseract verified: ") + QString::fromLocal8Bit(result.standardOutput).trimmed());
        co_return true;
    } catch (...) {
        DebugLog::write(
            QStringLiteral("❌ Tesseract verification error: ") + exceptionMessage(std::current_exception()));
        co_return false;
    }
}
