#pragma once

#include "models/file_item.h"
#include "models/upload_batch.h"
#include "services/home/home_focus.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class AppContext;
class DashboardHome;
class HomeSummaryService;
class MyItemsController;
class MyItemsSection;
class ThumbnailLoader;
class UploadPipeline;
class WidgetUploadView;
class NotificationToastOverlay;
class QLineEdit;
class QVBoxLayout;
class Sidebar;
class TopBar;

/// The main screen: the sidebar, and the top bar over the section chosen by the route key, all
/// inside the toast layer.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(AppContext &context, QWidget *parent = nullptr);
    ~DashboardScreen() override;

    const QString &currentRoute() const { return m_currentRoute; }
    Sidebar *sidebar() const { return m_sidebar; }
    TopBar *topBar() const { return m_topBar; }
    NotificationToastOverlay *toastOverlay() const { return m_overlay; }
    /// The section on screen; its object name is its route key.
    QWidget *currentSection() const { return m_section; }
    /// The search text, shown and edited in the top bar.
    QLineEdit *searchController() const;

    /// The theme changed: redraw the parts that pick colours by brightness.
    void setDarkMode(bool isDarkMode);

    void _handleRouteSelected(const QString &route);
    QWidget *_buildContentForRoute(const QString &route);
    void _handleProfilePressed();

    // My items: the state the section shows, kept by its controller.
    MyItemsController &items() const;
    const QString &viewMode() const { return m_viewMode; }
    const QString &sortKey() const;
    const QList<FileItem> &allItems() const;
    const QList<FileItem> &displayedItems() const;
    const QSet<QDate> &filterDates() const;
    const std::optional<QDate> &filterStart() const;
    const std::optional<QDate> &filterEnd() const;
    const QList<std::shared_ptr<UploadBatch>> &uploadBatches() const;
    UploadPipeline &pipeline() const { return *m_pipeline; }
    ThumbnailLoader &thumbnails() const { return *m_thumbnails; }
    /// The My items section while it is on screen.
    MyItemsSection *myItemsSection() const;
    /// The home's figures while the welcome section is on screen.
    DashboardHome *home() const;

    // What the home's figures open.
    /// My items showing only the documents a figure counts, under the figure's name.
    QCoro::Task<void> showItemsFocus(HomeFocus focus, QString label);
    /// My items showing every document again.
    void clearItemsFocus();
    const std::optional<QString> &itemsFocus() const;
    /// The findings view, filtered to the flag type unless it is empty.
    void openFindings(const QString &flagType);
    /// The findings view, running an audit.
    void runAuditFromHome();
    /// The file picker; the chosen files are stored as the kind asked for.
    QCoro::Task<void> addDocument(DocumentKind kind);
    /// A recent document in its viewer, by its My items id.
    QCoro::Task<void> openDocument(QString itemId);

    /// The sort chip's label for any sort key.
    static QString _getSortLabel(const QString &sortKey);
    QCoro::Task<void> _loadItems();
    void _onSearchChanged();
    void _applyDateFilter();
    void _onDateFilterApplied(const QSet<QDate> &days);
    void _changeSort(const QString &sortKey);
    void _toggleView();
    void _showCalendarDialog();
    QCoro::Task<void> _handleDeleteFile(FileItem item);
    QCoro::Task<void> _handleFileTap(FileItem item);
    /// The card action: stores the document as the other kind (bill or EOB) and reloads the list.
    QCoro::Task<void> handleChangeKind(FileItem item, DocumentKind kind);
    /// "Edit details…" of a document: the edit dialog, the correction stored, the list reloaded.
    QCoro::Task<void> handleEditDetails(FileItem item);
    void _handleLinkCopy(const FileItem &item);
    void _cancelBatch(const std::shared_ptr<UploadBatch> &batch);
    void _clearAllBatches();
    QCoro::Task<void> _handleUploadFile();
    /// The window-wide drop: existing files only, in the order dropped.
    QCoro::Task<void> _handleFileDrop(QStringList paths);
    /// Redraws the section from the state.
    void rebuild();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void _initializeServices();
    void didChangeDependencies();
    QWidget *buildWelcomeSection();
    void reloadHomeSoon();
    /// Shows what another process committed to the database.
    void followOtherProcesses();
    QWidget *buildMyItemsSection();
    void onBatchTap(const std::shared_ptr<UploadBatch> &batch);
    void notice(const QString &text, QRgb colour, int durationMs);

    AppContext &m_context;
    QString m_currentRoute = QStringLiteral("dashboard");
    bool m_isDark;
    Sidebar *m_sidebar = nullptr;
    TopBar *m_topBar = nullptr;
    NotificationToastOverlay *m_overlay = nullptr;
    QWidget *m_contentHolder = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<QWidget> m_section;
    /// Replaced sections awaiting their deferred deletion; they go with the screen at the latest.
    QList<QPointer<QWidget>> m_retiredSections;

    QString m_viewMode = QStringLiteral("grid");
    ThumbnailLoader *m_thumbnails = nullptr;
    std::shared_ptr<UploadPipeline> m_pipeline;
    std::unique_ptr<WidgetUploadView> m_uploadView;
    std::unique_ptr<HomeSummaryService> m_homeService;
    bool m_homeReloadPending = false;
};
