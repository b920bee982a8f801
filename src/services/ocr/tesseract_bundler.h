#pragma once

#include "platform/process_runner.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

/// Unpacks the Tesseract program shipped among the read-only assets into a per-user folder from
/// which it can run, checks that it runs, and says where its executable and language data are.
/// Holds no state of its own: every answer comes from the file system.
class TesseractBundler {
public:
    /// `assetDir` is the folder holding the program's assets (default: "assets" beside the
    /// running executable); the Tesseract files lie under assetDir + "/" + platformAssetSubdir().
    explicit TesseractBundler(QString assetDir = {}, std::shared_ptr<ProcessRunner> runner = ProcessRunner::system());

    /// The per-user target folder (application data + "/tesseract"); not created here.
    QString getTesseractDirectory() const;
    QString getTesseractExePath() const;
    QString getTessdataPath() const;
    /// True when the executable and the English language data exist in the target folder.
    bool isTesseractExtracted() const;

    /// Copies the files when the executable or the English data is missing, into a folder of their
    /// own that is then renamed into place whole; fails with "Critical file missing: ..." when the
    /// executable or the English data could not be written. Overlapping calls for the
    /// same target share one run: a later call awaits the running one's result.
    QCoro::Task<void> extractTesseract() const;
    /// True when the unpacked executable exists and "--version" exits with 0. Never throws.
    QCoro::Task<bool> verifyTesseract() const;

    QString assetDirectory() const { return m_assetDir; }
    /// The platform's asset folder of the Tesseract files, relative to the asset folder.
    static QString platformAssetSubdir();
    /// The executable's platform file name ("tesseract.exe" on Windows, "tesseract" elsewhere).
    static QString executableFileName();
    /// The program files in the order copied (the executable first).
    static QStringList programFiles();
    /// The language data files, copied into the tessdata folder.
    static QStringList languageFiles();

private:
    QString m_assetDir;
    std::shared_ptr<ProcessRunner> m_runner;
};
