/*
 * Builds the run's services in member declaration order, which the initialiser list relies on.
 */
#include "services/app/program_services.h"

#include "services/ocr/ocr_service.h"
#include "services/ocr/tesseract_bundler.h"

ProgramServices::ProgramServices(PrefsService prefs, std::shared_ptr<CredentialStore> credentials)
    : m_prefs(std::move(prefs)),
      m_vault(m_prefs),
      m_keychain(std::move(credentials)),
      m_database(AppDatabaseOptions {{}, [vault = m_vault] { return vault.getRootDir(); }, &m_keychain}),
      m_notifications(m_prefs),
      m_theme(m_prefs)
{
}

std::shared_ptr<OcrService> ProgramServices::makeOcrService() const
{
    return std::make_shared<OcrService>(m_prefs, TesseractBundler());
}
