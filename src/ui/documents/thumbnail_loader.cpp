/*
 * Produces scaled thumbnails for file items without blocking the caller. request() answers at once
 * from a cache keyed by item id and target size, or marks the key pending and starts a load.
 * Single images go through a queue that pump() drains newest first onto a two-thread pool. Their
 * results come back on this object's thread through finishSingle() and store(), which cache them
 * and emit thumbnailChanged. Batches are loaded by the loadBatch() coroutine, which looks up each
 * member and decodes it on the same pool. m_pending holds the keys with a load under way, so a key
 * is never loaded twice at once.
 */
#include "ui/documents/thumbnail_loader.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "services/documents/file_item_service.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include <cmath>

namespace {
// Jobs waiting beyond this are for cards scrolled away long ago: the oldest are dropped and asked
// for again if their cards are painted again.
constexpr int kMaxQueued = 48;
// Cache budget in KiB.
constexpr int kCacheKiB = 96 * 1024;

// Adds 256 bytes beyond the pixel data so even an empty result has a cost, which is given in KiB
// and is at least 1. For example, a 400×300 ARGB32 image is 480000 bytes, and (480000 + 256) /
// 1024 = 469.
int costOf(const ThumbnailLoader::Thumbnail &t)
{
    qint64 bytes = 256;
    for (const QImage &image : t.images)
        bytes += image.sizeInBytes();
    return int(std::max<qint64>(1, bytes / 1024));
}
} // namespace

ThumbnailLoader::ThumbnailLoader(FileItemService &fileItems, QObject *parent) : QObject(parent), m_fileItems(fileItems)
{
    // Two decoders at most: the machine's other work (OCR, the database) keeps its share.
    m_pool.setMaxThreadCount(2);
    // Costs from costOf() are in KiB, so the cache evicts its least recently used entries once
    // their sum passes kCacheKiB, which is about 200 such card thumbnails.
    m_cache.setMaxCost(kCacheKiB);
}

ThumbnailLoader::~ThumbnailLoader()
{
    m_queue.clear();
    // Blocks until every decode already handed to the pool has ended, so no worker outlives the
    // pool member.
    m_pool.waitForDone();
}

void ThumbnailLoader::waitForIdle()
{
    m_pool.waitForDone();
}

void ThumbnailLoader::clear()
{
    // Only the cache is emptied. Keys still pending stay pending, and their loads store their
    // results when they finish.
    m_cache.clear();
}

QSize ThumbnailLoader::scaledSize(QSize source, int target)
{
    // With no proportions to keep, the result is an empty size.
    if (source.width() <= 0 || source.height() <= 0)
        return {};
    const double r = double(source.width()) / double(source.height());
    // Halves away from zero; never below one pixel.
    if (r > 1)
        return {target, std::max(1, int(std::lround(target / r)))};
    return {std::max(1, int(std::lround(target * r))), target};
}

QImage ThumbnailLoader::decodeScaled(const QString &path, int target)
{
    // Missing, non-regular or empty files give a null image before any reader is made.
    if (path.isEmpty() || !QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return {};
    QImageReader reader(path);
    // The format comes from the bytes rather than the file suffix, and auto-transform applies the
    // orientation stored in the file.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        // Formats that can decode at a smaller size (JPEG) do so; the rest decode and scale.
        // Oversized pictures fail at Qt's allocation limit instead of exhausting memory.
        const QSize wanted = scaledSize(size, target);
        if (reader.supportsOption(QImageIOHandler::ScaledSize))
            reader.setScaledSize(wanted);
        QImage image = reader.read();
        if (image.isNull())
            return {};
        // A handler without ScaledSize returns the full image, so the image is scaled here to
        // exactly the wanted size.
        if (image.size() != wanted)
            image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // The header gave no size, so the full image is decoded first and scaled afterwards.
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.scaled(scaledSize(image.size(), target), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

ThumbnailLoader::Thumbnail ThumbnailLoader::request(const FileItem &item, int targetSize)
{
    const bool batch = item.isBatch();
    // Anything that is neither a batch nor an image gets State::none and starts no load.
    if (!batch && item.type() != QLatin1String("image"))
        return {};
    const QString key = keyFor(item.id(), targetSize);
    if (const Thumbnail *cached = m_cache.object(key))
        return *cached;
    // A load for this key is already queued or running, so the caller keeps drawing the loading
    // state until thumbnailChanged.
    if (m_pending.contains(key))
        return {State::loading, {}};
    m_pending.insert(key);
    ++m_started;
    if (batch) {
        // The coroutine is started but not awaited, and it stores its own result.
        loadBatch(item, targetSize, key);
    } else {
        m_queue.append(Job {key, item.id(), item.path(), targetSize});
        // Once more than 48 jobs are waiting, the oldest are dropped and their keys leave
        // m_pending. A later request() for them then queues them again instead of answering
        // loading forever.
        while (m_queue.size() > kMaxQueued)
            m_pending.remove(m_queue.takeFirst().key);
        pump();
    }
    return {State::loading, {}};
}

void ThumbnailLoader::pump()
{
    // At most maxThreadCount() single decodes are in flight; the rest wait in m_queue. Batch
    // decodes share the pool but are not counted in m_running.
    while (m_running < m_pool.maxThreadCount() && !m_queue.isEmpty()) {
        // Newest first: those are the cards on screen now.
        const Job job = m_queue.takeLast();
        ++m_running;
        QtConcurrent::run(&m_pool, [path = job.path, target = job.target] {
            return decodeScaled(path, target);
        }).then(this, [this, job](const QImage &image) {
            --m_running;
            finishSingle(job, image);
            pump();
        });
    }
}

void ThumbnailLoader::finishSingle(const Job &job, const QImage &image)
{
    // A result whose key is no longer pending is dropped without caching or signalling.
    if (!m_pending.contains(job.key))
        return;
    Thumbnail t;
    // A null image is cached as State::failed, so the file is not read again while that entry
    // stays cached.
    t.state = image.isNull() ? State::failed : State::ready;
    if (!image.isNull())
        t.images.append(image);
    store(job.key, job.itemId, std::move(t));
}

void ThumbnailLoader::store(const QString &key, const QString &itemId, Thumbnail thumbnail)
{
    m_pending.remove(key);
    auto *stored = new Thumbnail(std::move(thumbnail));
    // QCache takes ownership of the heap copy and deletes it on eviction or clear().
    m_cache.insert(key, stored, costOf(*stored));
    Q_EMIT thumbnailChanged(itemId);
}

QCoro::Task<void> ThumbnailLoader::loadBatch(FileItem item, int target, QString key)
{
    // Across each co_await the loader can be destroyed. self then turns null, and every resume
    // checks it before touching members.
    QPointer<ThumbnailLoader> self(this);
    FileItemService &fileItems = m_fileItems;
    Thumbnail result;
    result.state = State::ready;
    bool failed = false;
    try {
        for (const QString &id : item.batchFileIds().value_or(QStringList())) {
            // Only decoded images count, so an unreadable member is skipped and the next one is
            // tried until three have been decoded.
            if (result.images.size() >= kBatchImages)
                break;
            try {
                auto lookup = fileItems.getItemById(id);
                const std::optional<FileItem> member = co_await lookup;
                if (!self)
                    co_return;
                if (!member || member->type() != QLatin1String("image") || !QFileInfo::exists(member->path()))
                    continue;
                QFuture<QImage> decoding = QtConcurrent::run(
                    &m_pool, [path = member->path(), target] { return decodeScaled(path, target); });
                const QImage image = co_await decoding;
                if (!self)
                    co_return;
                if (!image.isNull())
                    result.images.append(image);
            } catch (...) {
                DebugLog::write(QStringLiteral("Error loading thumbnail for batch file ") + id + QStringLiteral(": ")
                    + exceptionMessage(std::current_exception()));
            }
        }
    } catch (...) {
        // Anything that escapes the loop turns the whole batch into State::failed with no images.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        result = Thumbnail {State::failed, {}};
    // A batch in which no member decoded is still stored as ready, with an empty image list.
    store(key, item.id(), std::move(result));
}
