#pragma once

#include "database/tables.h"
#include "models/file_item.h"

#include <QDate>
#include <QString>

/// Bill rows as FileItems and back.
class FileItemRows {
public:
    /// YYYY-MM-DD of the service date: the visit a bill belongs to.
    static QString visitKey(const QDate &serviceDate);
    /// The insert row for an item (the id is left to the store).
    static BillsLocalCompanion billFromItem(const FileItem &item);
    /// The item a stored bill stands for. Malformed stored JSON leaves the affected field empty;
    /// a malformed service date falls back to the upload time's day.
    static FileItem itemFromBill(const BillsLocalData &bill);
};
