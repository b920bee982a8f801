#pragma once

#include "models/recognized_document.h"
#include "services/ocr/ocr_progress.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class OcrService;

/// Recognises the files of a batch ahead of the one being stored, so that every core has a
/// Tesseract run while the batch files its documents one after another. A file's reading is
/// started once and its text (or failure) is handed over to whoever takes it. Made with create().
class BatchReadAhead : public std::enable_shared_from_this<BatchReadAhead> {
public:
    /// Reads `files[i]` where `shouldRead(files[i])`, at most `window` files ahead of the one
    /// taken last, each with `progress` (whose stop signal stops them all).
    static std::shared_ptr<BatchReadAhead> create(std::shared_ptr<OcrService> ocr, QStringList files,
        std::function<bool(const QString &)> shouldRead, OcrProgress progress, int window);

    /// Starts the readings of files `index` up to `index + window - 1` that are not started yet.
    void advanceTo(int index);
    /// The reading of file `index`, read ahead or now. Throws what the reading threw.
    QCoro::Task<RecognizedDocument> take(int index);
    /// Waits until every reading that was started has ended (their results are dropped).
    QCoro::Task<void> settle();

    /// The file whose turn it is (the one taken last).
    int current() const { return m_current; }

private:
    BatchReadAhead(std::shared_ptr<OcrService> ocr, QStringList files, std::function<bool(const QString &)> shouldRead,
        OcrProgress progress, int window);
    struct Reading;
    void start(int index);
    static QCoro::Task<void> read(std::shared_ptr<BatchReadAhead> self, std::shared_ptr<Reading> reading, int index);

    std::shared_ptr<OcrService> m_ocr;
    QStringList m_files;
    std::function<bool(const QString &)> m_shouldRead;
    OcrProgress m_progress;
    int m_window;
    int m_current = 0;
    std::vector<std::shared_ptr<Reading>> m_readings;
};
