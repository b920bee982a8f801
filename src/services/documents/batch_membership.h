#pragma once

#include "models/file_item.h"

#include <QList>
#include <QSet>
#include <QString>

/// Which documents the lists show. A batch member is reached through its batch document; a member
/// whose batch has no document listing it (a batch cut short by a cancel, a failure or a crash)
/// is shown on its own, so every stored document stays reachable.
class BatchMembership {
public:
    explicit BatchMembership(const QList<FileItem> &allItems);

    /// True when the item is shown in the lists.
    bool isListed(const FileItem &item) const;
    /// True for a member whose batch has no document listing it.
    bool isUngrouped(const FileItem &item) const;

    /// The items of `candidates` that are listed, judged against every stored item.
    static QList<FileItem> visibleItems(const QList<FileItem> &candidates, const QList<FileItem> &allItems);

private:
    QSet<QString> m_grouped; // "batchId\\nmemberId" of every member some batch document lists
};
