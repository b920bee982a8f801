#pragma once

#include "services/app/prefs_service.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AppDatabase;
class ChangeFollower;
class FileItem;
class FileItemService;
class FindingsController;
class KeychainService;
class NotificationService;
class OcrService;
class OnboardingService;
class QWidget;
class ThemeService;
class WalkthroughController;

/// What the window hands down to its screens: the process-wide services, the controllers over
/// them, the shared onboarding objects (made on first request) and the hooks tests replace (clock, folder picker, toast
/// time).
class AppContext {
public:
    using FolderPicker = std::function<QString(QWidget *parent)>;
    /// Answers the chosen files (empty when cancelled); extensions in lower case without a dot.
    using FilePicker = std::function<QCoro::Task<QStringList>(QWidget *parent, QStringList extensions)>;
    /// Opens a document (image or PDF) and finishes when its viewer has closed.
    using ImageViewerOpener = std::function<QCoro::Task<void>(QWidget *parent, FileItem item)>;
    /// Opens a preview paging through files and finishes when it has closed.
    using BatchPreviewOpener = std::function<QCoro::Task<void>(QWidget *parent, QStringList files, QString title)>;

    /// The database and its key source may be missing (views that need them then show their
    /// failure); the owner keeps them and the services alive for as long as the context and the
    /// windows built over it.
    AppContext(ThemeService &theme, NotificationService &notifications, PrefsService prefs,
        AppDatabase *database = nullptr, KeychainService *keychain = nullptr);
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    ThemeService &theme() const { return m_theme; }
    NotificationService &notifications() const { return m_notifications; }
    const PrefsService &prefs() const { return m_prefs; }

    OnboardingService &onboarding();
    WalkthroughController &walkthrough();

    /// The system folder picker unless replaced; an empty answer means cancelled.
    QString pickFolder(QWidget *parent) const;
    void setFolderPicker(FolderPicker picker) { m_folderPicker = std::move(picker); }

    /// The program's database; throws AppException when the context was made without one.
    AppDatabase &database() const;
    /// The program's database, or nullptr when the context was made without one.
    AppDatabase *databaseIfAny() const { return m_database; }
    /// The database key's source; throws AppException when the context was made without one.
    KeychainService &keychain() const;
    /// The store of documents: the context's own over its database unless replaced.
    FileItemService &fileItems() const;
    void setFileItemService(FileItemService *service) { m_fileItems = service; }
    /// The findings view's controller over the context's database (its operations fail without
    /// one).
    FindingsController &findings() const { return *m_findings; }
    /// Reports other processes' commits to the context's database and keeps the notification
    /// centre in step with their saves.
    ChangeFollower &changes() const { return *m_changes; }
    /// A fresh OCR service for a screen's uploads (tests point it at their own Tesseract set-up).
    std::shared_ptr<OcrService> makeOcrService() const;
    void setOcrServiceFactory(std::function<std::shared_ptr<OcrService>()> factory)
    {
        m_ocrFactory = std::move(factory);
    }

    /// The system file picker (several files, the given extensions) unless replaced.
    QCoro::Task<QStringList> pickFiles(QWidget *parent, QStringList extensions) const;
    void setFilePicker(FilePicker picker) { m_filePicker = std::move(picker); }

    /// The image viewer (PDFs page by page) and the preview paging through a batch's files,
    /// unless replaced.
    QCoro::Task<void> openImageViewer(QWidget *parent, FileItem item) const;
    void setImageViewerOpener(ImageViewerOpener opener) { m_imageViewer = std::move(opener); }
    QCoro::Task<void> openBatchPreview(QWidget *parent, QStringList files, QString title) const;
    void setBatchPreviewOpener(BatchPreviewOpener opener) { m_batchPreview = std::move(opener); }

    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    /// Multiplies toast lifetimes (tests shorten them).
    double toastTimeScale() const { return m_toastTimeScale; }
    void setToastTimeScale(double scale) { m_toastTimeScale = scale; }

private:
    ThemeService &m_theme;
    NotificationService &m_notifications;
    PrefsService m_prefs;
    AppDatabase *m_database;
    KeychainService *m_keychain;
    std::unique_ptr<FileItemService> m_ownFileItems;
    std::unique_ptr<FindingsController> m_findings;
    std::unique_ptr<ChangeFollower> m_changes;
    std::unique_ptr<OnboardingService> m_onboarding;
    std::unique_ptr<WalkthroughController> m_walkthrough;
    FolderPicker m_folderPicker;
    FileItemService *m_fileItems = nullptr;
    std::function<std::shared_ptr<OcrService>()> m_ocrFactory;
    FilePicker m_filePicker;
    ImageViewerOpener m_imageViewer;
    BatchPreviewOpener m_batchPreview;
    std::function<QDateTime()> m_clock;
    double m_toastTimeScale = 1.0;
};
