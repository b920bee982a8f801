/*
 * Decides which stored items the document lists show. The constructor gathers the members listed
 * by each batch document into a set of batch-and-member keys, and each item is then checked
 * against that set.
 */
#include "services/documents/batch_membership.h"

namespace {
QString memberKey(const QString &batchId, const QString &memberId)
{
    // Joining the ids with a newline keeps pairs apart, so batch "a" with member "bc" and batch
    // "ab" with member "c" give different keys, provided neither id holds a newline.
    return batchId + QLatin1Char('\n') + memberId;
}
} // namespace

BatchMembership::BatchMembership(const QList<FileItem> &allItems)
{
    for (const FileItem &item : allItems) {
        if (!item.isBatch() || !item.batchId() || !item.batchFileIds())
            continue;
        for (const QString &member : *item.batchFileIds())
            m_grouped.insert(memberKey(*item.batchId(), member));
    }
}

bool BatchMembership::isUngrouped(const FileItem &item) const
{
    // Batch documents themselves never count as ungrouped; only an item whose batch id is set, but
    // whose batch document does not list it, does.
    return !item.isBatch() && item.batchId() && !m_grouped.contains(memberKey(*item.batchId(), item.id()));
}

bool BatchMembership::isListed(const FileItem &item) const
{
    return item.isBatch() || !item.batchId() || isUngrouped(item);
}

QList<FileItem> BatchMembership::visibleItems(const QList<FileItem> &candidates, const QList<FileItem> &allItems)
{
    const BatchMembership membership(allItems);
    QList<FileItem> kept;
    kept.reserve(candidates.size());
    for (const FileItem &item : candidates) {
        if (membership.isListed(item))
            kept.append(item);
    }
    return kept;
}
