#pragma once

#include "models/file_item.h"

#include <QCoro/QCoroTask>

class FileItemService;

/// Files the item that describes a vault copy made just before.
namespace StoredCopy {
/// Stores the item; when storing fails, the copy at item.path() is removed, so no file is left in
/// the vault without its row, and the failure reaches the caller.
QCoro::Task<FileItem> add(FileItemService &items, FileItem item);
} // namespace StoredCopy
