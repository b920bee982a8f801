/*
 * A flat list model over copies of FileItem, optionally with an upload tile at row 0 that shifts
 * every item down by one row. itemAt() and rowOf() translate between view rows and list indexes.
 * m_rows is a lazy id-to-index cache: setItems clears it and rowOf rebuilds it on the next lookup.
 * data() answers display and accessibility roles from FileItemTexts, with fixed texts for the
 * tile.
 */
#include "ui/documents/file_item_list_model.h"

#include "ui/documents/file_item_texts.h"

FileItemListModel::FileItemListModel(QObject *parent) : QAbstractListModel(parent)
{
}

void FileItemListModel::setLeadingTile(bool leadingTile)
{
    // An unchanged flag skips the reset, so views keep their selection and scroll position.
    if (leadingTile == m_leadingTile)
        return;
    beginResetModel();
    m_leadingTile = leadingTile;
    endResetModel();
}

void FileItemListModel::setItems(const QList<FileItem> &items)
{
    // isSharedWith is a cheap check before the element-wise comparison; either match skips the
    // reset.
    if (items.isSharedWith(m_items) || items == m_items)
        return;
    beginResetModel();
    m_items = items;
    // Stored indexes exclude the tile offset, so only a new list invalidates them; setLeadingTile
    // leaves the cache alone.
    m_rows.clear();
    endResetModel();
}

const FileItem *FileItemListModel::itemAt(int row) const
{
    // With the tile, row 0 becomes index -1 and yields nullptr.
    const int i = m_leadingTile ? row - 1 : row;
    if (i < 0 || i >= m_items.size())
        return nullptr;
    return &m_items[i];
}

int FileItemListModel::rowOf(const QString &itemId) const
{
    // If ids repeat, the later insert replaces the earlier one, so the last row wins.
    if (m_rows.isEmpty() && !m_items.isEmpty()) {
        m_rows.reserve(m_items.size());
        for (int i = 0; i < m_items.size(); ++i)
            m_rows.insert(m_items[i].id(), i);
    }
    const auto it = m_rows.constFind(itemId);
    if (it == m_rows.constEnd())
        return -1;
    // With the tile, list index 2 is view row 3.
    return *it + (m_leadingTile ? 1 : 0);
}

int FileItemListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_items.size()) + (m_leadingTile ? 1 : 0);
}

Qt::ItemFlags FileItemListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant FileItemListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const FileItem *item = itemAt(index.row());
    // A valid index with no item is answered as the upload tile.
    if (!item) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return kUploadTileName;
        if (role == IsUploadTileRole)
            return true;
        if (role == Qt::AccessibleDescriptionRole)
            return QStringLiteral("Drop files here or press Enter to choose them");
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return FileItemTexts::displayName(*item);
    case Qt::AccessibleDescriptionRole:
        return FileItemTexts::accessibleDescription(*item);
    case IsUploadTileRole:
        return false;
    case ItemIdRole:
        return item->id();
    default:
        return {};
    }
}

void FileItemListModel::itemChanged(const QString &itemId)
{
    const int row = rowOf(itemId);
    if (row < 0)
        return;
    const QModelIndex i = index(row);
    // Only the decoration role is reported as changed, matching a newly arrived thumbnail.
    Q_EMIT dataChanged(i, i, {Qt::DecorationRole});
}
