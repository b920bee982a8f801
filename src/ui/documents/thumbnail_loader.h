#pragma once

#include "models/file_item.h"

#include <QCache>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QThreadPool>

class FileItemService;

/// Thumbnails of the file cards and rows: decoded and scaled on worker threads, only when a card
/// asks for one (that is, when it is painted), and kept in a cache of bounded size. The source
/// file is never touched again while its thumbnail is cached.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    /// Longer side of a card's and of a row's thumbnails.
    static constexpr int kCardSize = 400;
    static constexpr int kRowSize = 64;
    /// Bitmaps of a batch shown in its cascade.
    static constexpr int kBatchImages = 3;

    enum class State { none, loading, ready, failed };
    struct Thumbnail {
        State state = State::none;
        /// One bitmap for an image, up to three for a batch.
        QList<QImage> images;
    };

    explicit ThumbnailLoader(FileItemService &fileItems, QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    /// What to draw for the item at the target size; starts loading when nothing is known yet.
    /// PDFs and other types have no thumbnail (State::none).
    Thumbnail request(const FileItem &item, int targetSize);
    /// Forgets everything cached (tests, memory pressure).
    void clear();
    int cachedCount() const { return m_cache.count(); }
    /// Loads started so far (tests check that only visible cards load).
    int startedLoads() const { return m_started; }
    /// Waits for the worker threads (tests and shutdown).
    void waitForIdle();

    /// Width and height for a bitmap of the given size whose longer side becomes `target`.
    static QSize scaledSize(QSize source, int target);
    /// Reads, decodes (format from the content) and scales one image file; null on any failure.
    /// Runs on any thread.
    static QImage decodeScaled(const QString &path, int target);

Q_SIGNALS:
    /// The thumbnail of the item changed state (ready or failed).
    void thumbnailChanged(const QString &itemId);

private:
    struct Job {
        QString key;
        QString itemId;
        QString path;
        int target = 0;
    };
    static QString keyFor(const QString &id, int target) { return id + QLatin1Char('@') + QString::number(target); }
    void pump();
    void finishSingle(const Job &job, const QImage &image);
    QCoro::Task<void> loadBatch(FileItem item, int target, QString key);
    void store(const QString &key, const QString &itemId, Thumbnail thumbnail);

    FileItemService &m_fileItems;
    QThreadPool m_pool;
    QCache<QString, Thumbnail> m_cache;
    QSet<QString> m_pending;
    QList<Job> m_queue;
    int m_running = 0;
    int m_started = 0;
};
