#pragma once

#include "models/file_item.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

/// The documents shown by the file grid or list, optionally after a leading upload tile. Data for
/// views and screen readers: the name as display and accessible text, a spoken summary as the
/// accessible description.
class FileItemListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IsUploadTileRole = Qt::UserRole + 1, ItemIdRole };
    static inline const QString kUploadTileName = QStringLiteral("Upload File");

    explicit FileItemListModel(QObject *parent = nullptr);

    void setLeadingTile(bool leadingTile);
    bool hasLeadingTile() const { return m_leadingTile; }
    /// Replaces the items; unchanged lists cost nothing.
    void setItems(const QList<FileItem> &items);
    const QList<FileItem> &items() const { return m_items; }
    /// The item of a row; nullptr for the tile or a row out of range.
    const FileItem *itemAt(int row) const;
    int rowOf(const QString &itemId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// Tells views that the row of an item must be drawn again (its thumbnail arrived).
    void itemChanged(const QString &itemId);

private:
    bool m_leadingTile = false;
    QList<FileItem> m_items;
    // Row of each id, built when first needed after a change.
    mutable QHash<QString, int> m_rows;
};
