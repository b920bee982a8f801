#pragma once

#include "base/stop_signal.h"
#include "models/page_words.h"
#include "platform/process_runner.h"
#include "services/ocr/tesseract_bundler.h"
#include "services/ocr/tesseract_session.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

/// Runs Tesseract over one picture at a time for OcrService: a run per picture, or a Tesseract
/// kept running between the pages this program rendered itself; never more runs at once than
/// ProcessSlots::tesseract() allows. Keep the instance alive until its tasks have finished.
class TesseractRunner {
public:
    /// One page as Tesseract gave it: its words (none when its output was plain text, which only
    /// a stand-in program gives) and its text.
    struct Page {
        QString text;
        std::optional<PageWords> words;
        /// The pages after the first of a picture file that holds several.
        QList<Page> laterPages;
    };

    TesseractRunner(TesseractBundler bundler, std::shared_ptr<ProcessRunner> runner);
    ~TesseractRunner();
    TesseractRunner(const TesseractRunner &) = delete;
    TesseractRunner &operator=(const TesseractRunner &) = delete;

    /// How long a Tesseract process that recognises rendered pages waits for the next page.
    static constexpr std::chrono::milliseconds kSessionIdleLimit {5000};
    /// The failure shown when the program cannot be started because it does not exist.
    static const QString kNotFoundMessage;

    /// The words of the picture at `inputPath`, read by the program `exe`. `dpi`: the picture's
    /// resolution, for a format that does not carry it (0: the file's own). `psm`: Tesseract's
    /// page segmentation. `ownImage`: a single-page picture this program wrote (a rendered or
    /// prepared page), which may go to a Tesseract kept running.
    /// Throws AppException: kNotFoundMessage when the program could not be started and the
    /// runner's message says that it was not found ("not found", "Cannot find"); every other
    /// failure (another start failure, a failed run with its error output) with its own message.
    /// Throws OcrCancelled when `stop` is stopped.
    QCoro::Task<Page> read(QString exe, QString inputPath, std::shared_ptr<StopSignal> stop, int dpi = 0,
        int psm = TesseractSession::kDefaultPsm, bool ownImage = false);
    /// The clockwise turn (0, 90, 180, 270) that sets the page in `imagePath` upright, from
    /// Tesseract's orientation detection; 0 when it cannot tell.
    QCoro::Task<int> detectRotation(QString exe, QString imagePath, std::shared_ptr<StopSignal> stop);
    /// Ends the processes that are not recognising a page.
    void endIdleSessions();

    /// Tesseract's TSV rows of one page.
    static Page pageOfTsv(const QString &rows);
    /// The environment Tesseract runs with.
    QMap<QString, QString> environment(const QString &exe) const;

private:
    /// A free Tesseract process for rendered pages of `dpi`, started when none is free; null when
    /// the runner cannot keep processes running.
    TesseractSession *freeSession(int dpi, int psm, const QString &exe, const QMap<QString, QString> &environment);

    TesseractBundler m_bundler;
    std::shared_ptr<ProcessRunner> m_runner;
    // Tesseract processes kept between rendered pages (at most one per core), each recognising
    // one page at a time.
    std::vector<std::unique_ptr<TesseractSession>> m_sessions;
};
