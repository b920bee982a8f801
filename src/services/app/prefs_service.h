#pragma once

#include "platform/key_value_store.h"

#include <QString>

#include <memory>
#include <optional>

/// Reads and writes the user's preferences in the platform key/value store.
class PrefsService {
public:
    /// Over the process-wide store.
    PrefsService();
    explicit PrefsService(std::shared_ptr<KeyValueStore> store);

    std::optional<QString> getRootDirOverride() const;
    bool setRootDirOverride(const QString &path);
    bool clearRootDirOverride();
    std::optional<QString> getTesseractPath() const;
    /// PDF pages are recognised even when they carry a usable text layer (off by default).
    bool getAlwaysUseOcr() const;
    bool setAlwaysUseOcr(bool on);

    // Generic access for the other stored choices (theme, notifications, onboarding).
    std::optional<QString> getString(const QString &key) const;
    bool setString(const QString &key, const QString &value);
    std::optional<bool> getBool(const QString &key) const;
    bool setBool(const QString &key, bool value);
    bool remove(const QString &key);
    /// Reads the store again when another process changed it; returns whether it did.
    bool reloadIfChanged();

    static inline const QString kRootDirOverride = QStringLiteral("rootDirOverride");
    static inline const QString kTesseractPath = QStringLiteral("tesseractPath");
    static inline const QString kAlwaysUseOcr = QStringLiteral("alwaysUseOcr");

private:
    std::shared_ptr<KeyValueStore> m_store;
};
