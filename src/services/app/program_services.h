#pragma once

#include "database/app_database.h"
#include "services/app/notification_service.h"
#include "services/app/prefs_service.h"
#include "services/app/theme_service.h"
#include "services/security/keychain_service.h"
#include "services/vault/local_vault_service.h"

#include <memory>

class CredentialStore;
class OcrService;

/// The services one run of the program shares (the window's or the command-line tool's), built
/// completely from its preferences and credential store: the vault, the database key source, the
/// database in the vault, the notification centre and the theme choice. Everything lives as long
/// as this object; the run's start-up makes one and hands its parts down.
class ProgramServices {
public:
    ProgramServices(PrefsService prefs, std::shared_ptr<CredentialStore> credentials);
    ProgramServices(const ProgramServices &) = delete;
    ProgramServices &operator=(const ProgramServices &) = delete;

    const PrefsService &prefs() const { return m_prefs; }
    const LocalVaultService &vault() const { return m_vault; }
    KeychainService &keychain() { return m_keychain; }
    AppDatabase &database() { return m_database; }
    NotificationService &notifications() { return m_notifications; }
    ThemeService &theme() { return m_theme; }
    /// A fresh OCR service over these preferences.
    std::shared_ptr<OcrService> makeOcrService() const;

private:
    PrefsService m_prefs;
    LocalVaultService m_vault;
    KeychainService m_keychain;
    AppDatabase m_database;
    NotificationService m_notifications;
    ThemeService m_theme;
};
