#include "platform/shared_library.h"

#include "base/app_exception.h"

#include <QFile>

#include <dlfcn.h>

namespace {
class PosixSharedLibrary : public SharedLibrary {
public:
    explicit PosixSharedLibrary(void *handle) : m_handle(handle) { }
    // Never unloaded: a connection may still hold function pointers into the library.
    ~PosixSharedLibrary() override = default;
    void *symbol(const char *name) const override { return dlsym(m_handle, name); }

private:
    void *m_handle;
};
} // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::load(const QString &path)
{
    int flags = RTLD_NOW | RTLD_LOCAL;
#if !defined(TALLYWICK_SANITIZE)
    // Symbols bind first within the library itself: SQLCipher's internal calls must never reach a
    // plain SQLite that some other library of the process brought in.
    flags |= RTLD_DEEPBIND;
#endif
    dlerror();
    void *handle = dlopen(QFile::encodeName(path).constData(), flags);
    if (!handle) {
        const char *err = dlerror();
        throw AppException(err ? QString::fromLocal8Bit(err) : QStringLiteral("unknown loader error"));
    }
    return std::make_unique<PosixSharedLibrary>(handle);
}
