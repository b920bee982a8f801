#pragma once

#include "models/file_item.h"

#include <QList>
#include <QString>

/// The orders of the document list.
class FileItemSorter {
public:
    /// A sorted copy of the items: "views_desc", "upload_date_desc"/"date_desc",
    /// "upload_date_asc"/"date_asc", "service_date_desc", "service_date_asc"; any other key
    /// sorts like "upload_date_desc". Ties keep their order.
    static QList<FileItem> sorted(const QList<FileItem> &items, const QString &sortKey);
};
