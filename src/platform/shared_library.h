#pragma once

#include <QString>

#include <memory>

/// A shared library loaded by path with its symbols kept private to it, so two SQLite builds in
/// one process never bind to each other's functions.
class SharedLibrary {
public:
    virtual ~SharedLibrary() = default;
    /// The address of an exported symbol, or nullptr.
    virtual void *symbol(const char *name) const = 0;

    /// Loads the library; throws AppException with the loader's error on failure.
    static std::unique_ptr<SharedLibrary> load(const QString &path);
};
