#pragma once

#include "base/stop_signal.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

/// One Tesseract process that recognises page images one after another, so that loading the
/// language model (a third of a page's recognition) is paid once, not for every page.
///
/// Tesseract reads the images' paths from its standard input and writes each page's words with
/// their boxes and confidences to its standard output (its TSV output: a row per page, block,
/// paragraph, line and word, each row numbered with its page). A blank page is sent after each
/// image: the blank page's first row marks the end of the image's rows, as soon as it is
/// recognised. Used on one thread, one page at a time.
class TesseractSession {
public:
    /// Takes over `process`, a running Tesseract started with `arguments(dpi, psm)`.
    /// `blankPage`: a small white image, sent after each page.
    TesseractSession(std::unique_ptr<QProcess> process, int dpi, QString blankPage, int psm = kDefaultPsm);
    ~TesseractSession();
    TesseractSession(const TesseractSession &) = delete;
    TesseractSession &operator=(const TesseractSession &) = delete;

    /// Tesseract's page segmentation: a page of blocks and columns found by itself.
    static constexpr int kDefaultPsm = 3;
    /// Tesseract's arguments for a session whose images have `dpi` pixels per inch (0: their own),
    /// segmented by mode `psm`.
    static QStringList arguments(int dpi, int psm = kDefaultPsm);
    /// The options that make Tesseract print TSV rows instead of plain text.
    static QStringList tsvOptions();
    /// Whether `imagePath` can travel on the input line (no line break; Tesseract reads at most
    /// a few thousand bytes of a line).
    static bool canTake(const QString &imagePath);
    /// Writes the blank page into a folder inside `folder` (once) and returns its path.
    static QString writeBlankPage(const QString &folder);

    /// The TSV rows of the image at `imagePath` (no header line; numbered as this session's
    /// page, which PageWords::fromTesseractTsv reads all the same), as a single run prints them.
    /// Throws AppException when Tesseract ends or takes longer than `timeout` (the process is
    /// then gone), OcrCancelled when `stop` is stopped (the process is killed at once).
    QCoro::Task<QByteArray> recognise(
        QString imagePath, std::shared_ptr<StopSignal> stop, std::chrono::milliseconds timeout);

    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    bool isBusy() const { return m_busy; }
    int dpi() const { return m_dpi; }
    int psm() const { return m_psm; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    /// Ends the process when it is idle this long after a page (0: keep it).
    void setIdleLimit(std::chrono::milliseconds limit) { m_idleLimit = limit; }
    /// Ends the process now.
    void end();

private:
    void readErrors();
    QString failureText() const;

    std::unique_ptr<QProcess> m_process;
    int m_dpi;
    int m_psm;
    QString m_blankPage;
    QByteArray m_output;
    QByteArray m_errors; // the last few kilobytes of what Tesseract said on its error output
    int m_pagesAnswered = 0;
    bool m_busy = false;
    std::chrono::milliseconds m_idleLimit {0};
    QTimer m_idleTimer;
};
