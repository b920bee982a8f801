#include "services/intake/stored_copy.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "services/documents/file_item_service.h"

#include <QFile>

QCoro::Task<FileItem> StoredCopy::add(FileItemService &items, FileItem item)
{
    const QString copy = item.path();
    std::exception_ptr error;
    try {
        auto adding = items.addItem(std::move(item));
        co_return co_await adding;
    } catch (...) {
        error = std::current_exception();
    }
    // A uniqueness failure means a row for this very file exists already (a vault repair filed
    // it while this import was under way): the file is in use and stays.
    if (exceptionMessage(error).contains(QLatin1String("UNIQUE constraint failed")))
        std::rethrow_exception(error);
    if (QFile::remove(copy))
        DebugLog::write(QStringLiteral("📄 Removed the vault copy that could not be stored: ") + copy);
    std::rethrow_exception(error);
}
