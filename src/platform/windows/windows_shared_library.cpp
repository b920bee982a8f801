/*
 * Loads a library through QLibrary, throwing AppException with the loader's message on failure,
 * and returns a wrapper that owns the QLibrary and looks symbols up by name.
 */
#include "platform/shared_library.h"

#include "base/app_exception.h"

#include <QLibrary>

namespace {
class WindowsSharedLibrary : public SharedLibrary {
public:
    explicit WindowsSharedLibrary(std::unique_ptr<QLibrary> lib) : m_lib(std::move(lib)) { }
    // resolve gives null for a name the library does not export.
    void *symbol(const char *name) const override { return reinterpret_cast<void *>(m_lib->resolve(name)); }

private:
    std::unique_ptr<QLibrary> m_lib;
};
} // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::load(const QString &path)
{
    auto lib = std::make_unique<QLibrary>(path);
    if (!lib->load())
        throw AppException(lib->errorString());
    return std::make_unique<WindowsSharedLibrary>(std::move(lib));
}
