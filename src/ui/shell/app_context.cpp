/*
 * Implements the shared context. Its accessors throw when the database or keyring was not
 * supplied, some services are made on first request, and each picker and viewer hook goes either
 * to a replacement set by tests or to the real dialog. The context's own document store, the
 * findings controller and the change follower are made once in the constructor. All three use the
 * same database pointer, which may be null.
 */
#include "ui/shell/app_context.h"

#include "base/app_exception.h"
#include "models/file_item.h"
#include "services/app/change_follower.h"
#include "services/app/notification_service.h"
#include "services/app/onboarding_service.h"
#include "services/app/theme_service.h"
#include "services/app/walkthrough_controller.h"
#include "services/audit/findings_controller.h"
#include "services/documents/file_item_service.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr/tesseract_bundler.h"
#include "services/vault/local_vault_service.h"
#include "ui/controls/dialog_waiter.h"
#include "ui/editing/document_edit_flow.h"
#include "ui/shell/system_file_picker.h"
#include "ui/viewer/file_preview_dialog.h"
#include "ui/viewer/image_viewer_dialog.h"

#include <QFileDialog>
#include <QPointer>

// Members are built in declaration order; m_findings uses m_prefs, which is declared earlier, so
// the moved-in preferences are already in place.
AppContext::AppContext(ThemeService &theme, NotificationService &notifications, PrefsService prefs,
    AppDatabase *database, KeychainService *keychain)
    : m_theme(theme),
      m_notifications(notifications),
      m_prefs(std::move(prefs)),
      m_database(database),
      m_keychain(keychain),
      m_ownFileItems(std::make_unique<FileItemService>(database)),
      m_findings(std::make_unique<FindingsController>(database, notifications, LocalVaultService(m_prefs))),
      m_changes(std::make_unique<ChangeFollower>(database, notifications))
{
}

AppContext::~AppContext() = default;

AppDatabase &AppContext::database() const
{
    if (!m_database)
        throw AppException(QStringLiteral("The database is not available"));
    return *m_database;
}

KeychainService &AppContext::keychain() const
{
    if (!m_keychain)
        throw AppException(QStringLiteral("The keyring is not available"));
    return *m_keychain;
}

OnboardingService &AppContext::onboarding()
{
    // Made on first use over the context's preferences; later calls return the same object to
    // every screen.
    if (!m_onboarding)
        m_onboarding = std::make_unique<OnboardingService>(m_prefs);
    return *m_onboarding;
}

WalkthroughController &AppContext::walkthrough()
{
    if (!m_walkthrough)
        m_walkthrough = std::make_unique<WalkthroughController>(m_prefs);
    return *m_walkthrough;
}

QString AppContext::pickFolder(QWidget *parent) const
{
    if (m_folderPicker)
        return m_folderPicker(parent);
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose Root Folder"));
}

FileItemService &AppContext::fileItems() const
{
    // A service set through setFileItemService takes over, and setting nullptr falls back to the
    // context's own.
    return m_fileItems ? *m_fileItems : *m_ownFileItems;
}

std::shared_ptr<OcrService> AppContext::makeOcrService() const
{
    // Each call makes a new OCR service unless a factory was set.
    return m_ocrFactory ? m_ocrFactory() : std::make_shared<OcrService>(m_prefs, TesseractBundler());
}

QCoro::Task<QStringList> AppContext::pickFiles(QWidget *parent, QStringList extensions) const
{
    if (m_filePicker)
        return m_filePicker(parent, std::move(extensions));
    return SystemFilePicker::pickFiles(parent, std::move(extensions));
}

namespace {
/// Opens the dialog without a nested event loop and finishes once it has closed.
QCoro::Task<void> showUntilClosed(QPointer<QDialog> dialog)
{
    // open() shows the dialog window-modal and returns at once, so the event loop keeps running;
    // the waiter finishes when the dialog does.
    dialog->open();
    auto wait = DialogWaiter::finished(dialog);
    co_await wait;
    // The dialog may already have been destroyed, for instance with its parent; the QPointer then
    // reads null and nothing is deleted.
    if (dialog)
        dialog->deleteLater();
}
} // namespace

QCoro::Task<void> AppContext::openImageViewer(QWidget *parent, FileItem item) const
{
    if (m_imageViewer)
        return m_imageViewer(parent, std::move(item));
    // The viewer is given the item and its path. Its edit action keeps a pointer to the store
    // chosen at this moment, so a later setFileItemService does not redirect it.
    auto *viewer = new ImageViewerDialog(item, item.path(), parent);
    FileItemService *files = &fileItems();
    viewer->setEditAction(
        [files](QWidget *over, FileItem shown) { return DocumentEditFlow::edit(over, *files, shown.id()); });
    return showUntilClosed(viewer);
}

QCoro::Task<void> AppContext::openBatchPreview(QWidget *parent, QStringList files, QString title) const
{
    if (m_batchPreview)
        return m_batchPreview(parent, std::move(files), std::move(title));
    return showUntilClosed(new FilePreviewDialog(files, title, parent));
}
