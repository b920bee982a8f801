#include "ui/shell/dashboard_screen.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/app_database.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "services/app/notification_service.h"
#include "services/app/onboarding_service.h"
#include "services/app/theme_service.h"
#include "services/app/walkthrough_controller.h"
#include "services/documents/file_item_service.h"
#include "services/home/home_summary_service.h"
#include "services/intake/upload_pipeline.h"
#include "services/parsing/document_kind_service.h"
#include "services/vault/local_vault_service.h"
#include "ui/controls/progress_dialog.h"
#include "ui/documents/delete_confirm_dialog.h"
#include "ui/documents/file_info_dialog.h"
#include "ui/documents/file_item_texts.h"
#include "ui/documents/my_items_section.h"
#include "ui/documents/thumbnail_loader.h"
#include "ui/findings/filter_calendar_widget.h"
#include "ui/findings/flags_content_widget.h"
#include "ui/home/dashboard_home.h"
#include "ui/intake/widget_upload_view.h"
#include "ui/notifications/app_notice.h"
#include "ui/notifications/notification_toast.h"
#include "ui/settings/settings_content.h"
#include "ui/shell/app_context.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/topbar.h"

#include <QClipboard>
#include <QCoro/QCoroTask>

#include <algorithm>

#include <QDialog>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
/// A faded glyph drawn at any size (the welcome card's large dashboard icon).
class FadedGlyph : public QWidget {
public:
    FadedGlyph(AppIcons::Glyph glyph, int size, QWidget *parent) : QWidget(parent), m_glyph(glyph), m_size(size)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const bool dark = AppTheme::isDark();
        AppIcons::paint(p, m_glyph, QRectF(rect()),
            AppTheme::colour(dark ? AppPalette::withOpacity(AppPalette::white, 0.35)
                                  : AppPalette::withOpacity(AppPalette::navy, 0.35)),
            m_size);
    }

private:
    AppIcons::Glyph m_glyph;
    int m_size;
};

QScrollArea *scrollable(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}
} // namespace

DashboardScreen::DashboardScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_isDark(context.theme().isDarkMode())
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *frame = new QWidget;
    frame->setObjectName(QStringLiteral("dashboardFrame"));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new Sidebar(m_currentRoute, frame);
    // A section chosen in the sidebar shows everything: a figure's focus ends there.
    connect(m_sidebar, &Sidebar::routeSelected, this, [this](const QString &route) {
        if (m_focusLabel) {
            m_focusLabel.reset();
            m_focusIds.clear();
            _applyDateFilter();
        }
        _handleRouteSelected(route);
    });
    row->addWidget(m_sidebar);
    auto *separator = new QFrame(frame);
    separator->setProperty("role", QStringLiteral("divider"));
    separator->setFixedWidth(1);
    separator->setStyleSheet(QStringLiteral("max-height:16777215px;"));
    row->addWidget(separator);

    auto *column = new QWidget(frame);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    m_topBar = new TopBar(context, m_isDark, false, column);
    connect(m_topBar, &TopBar::profilePressed, this, &DashboardScreen::_handleProfilePressed);
    columnLayout->addWidget(m_topBar);
    m_contentHolder = new QWidget(column);
    m_contentHolder->setObjectName(QStringLiteral("dashboardContent"));
    m_contentLayout = new QVBoxLayout(m_contentHolder);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(m_contentHolder, 1);
    row->addWidget(column, 1);

    m_overlay = new NotificationToastOverlay(context, frame, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_overlay);

    m_homeService = std::make_unique<HomeSummaryService>(context.databaseIfAny());
    m_thumbnails = new ThumbnailLoader(context.fileItems(), this);
    m_pipeline = UploadPipeline::create(
        context.fileItems(), context.notifications(), LocalVaultService(context.prefs()), context.makeOcrService());
    m_uploadView = std::make_unique<WidgetUploadView>(this, context,
        WidgetUploadView::ScreenHooks {
            [this] { return searchController()->text(); },
            [this] { _applyDateFilter(); },
            [this] { m_displayedItems.clear(); },
            [this] { rebuild(); },
        });
    m_pipeline->setView(m_uploadView.get());
    // The whole window takes dropped files.
    setAcceptDrops(true);
    // Every change of the search field reloads, its cursor and selection included.
    QLineEdit *search = searchController();
    connect(search, &QLineEdit::textChanged, this, &DashboardScreen::_onSearchChanged);
    connect(search, &QLineEdit::cursorPositionChanged, this, &DashboardScreen::_onSearchChanged);
    connect(search, &QLineEdit::selectionChanged, this, &DashboardScreen::_onSearchChanged);

    _handleRouteSelected(QStringLiteral("dashboard"));
    _initializeServices();
    QTimer::singleShot(0, this, &DashboardScreen::didChangeDependencies);
}

DashboardScreen::~DashboardScreen()
{
    // Flows still running finish silently: nothing is shown once the screen is gone.
    m_pipeline->setView(nullptr);
    for (const QPointer<QWidget> &section : std::as_const(m_retiredSections))
        delete section.data();
}

QLineEdit *DashboardScreen::searchController() const
{
    return m_topBar->searchField();
}

void DashboardScreen::_initializeServices()
{
    // Resolving the root creates the vault folders when they are missing; then OCR starts.
    // Neither is awaited: the screen shows at once.
    m_pipeline->_initializeServices();
    _loadItems();
}

void DashboardScreen::didChangeDependencies()
{
    auto &walkthrough = m_context.walkthrough();
    walkthrough.initialize();
    auto &onboarding = m_context.onboarding();
    try {
        // No walkthrough is shown: the first visit after the slides records it as done.
        if (!onboarding.isWalkthroughCompleted() && onboarding.isFirstRunCompleted())
            onboarding.setWalkthroughCompleted();
    } catch (...) {
        DebugLog::write(QStringLiteral("❌ Error checking walkthrough: ") + exceptionMessage(std::current_exception()));
    }
}

void DashboardScreen::setDarkMode(bool isDarkMode)
{
    if (isDarkMode == m_isDark)
        return;
    m_isDark = isDarkMode;
    m_topBar->setDarkMode(isDarkMode);
    if (auto *settings = qobject_cast<SettingsScreenContent *>(m_section.data()))
        settings->setDarkMode(isDarkMode);
    // The section's colours are chosen when it is built.
    if (myItemsSection() || home())
        _handleRouteSelected(m_currentRoute);
    if (auto *flags = qobject_cast<FlagsContentWidget *>(m_section.data()))
        flags->setDarkMode(isDarkMode);
}

void DashboardScreen::_handleRouteSelected(const QString &route)
{
    m_currentRoute = route;
    m_sidebar->setCurrentRoute(route);
    m_topBar->setShowSearch(route == QLatin1String("my_items"));
    // A route change replaces the section rather than updating it.
    if (m_section) {
        m_contentLayout->removeWidget(m_section);
        m_section->hide();
        m_section->setParent(nullptr);
        m_section->deleteLater();
        // Until then it is no child of the screen; it must still not outlive the screen and the
        // services it was built over.
        m_retiredSections.removeAll(nullptr);
        m_retiredSections.append(m_section);
    }
    m_section = _buildContentForRoute(route);
    m_contentLayout->addWidget(m_section);
    m_section->show();
}

QWidget *DashboardScreen::_buildContentForRoute(const QString &route)
{
    if (route == QLatin1String("dashboard"))
        return buildWelcomeSection();
    if (route == QLatin1String("flags"))
        return new FlagsContentWidget(m_context, m_context.database(), m_contentHolder);
    if (route == QLatin1String("settings"))
        return new SettingsScreenContent(m_context, m_isDark, m_contentHolder);
    return buildMyItemsSection();
}

QWidget *DashboardScreen::buildWelcomeSection()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 28, 32, 32);
    column->setSpacing(20);
    auto *headline = new QLabel(QStringLiteral("Dashboard"), content);
    headline->setObjectName(QStringLiteral("sectionHeading"));
    AppFonts::apply(headline, AppTypography::headline, "headline");
    column->addWidget(headline);
    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("welcomeCard"));
    card->setProperty("role", QStringLiteral("card"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(32, 36, 32, 36);
    cardColumn->setSpacing(12);
    cardColumn->addWidget(new FadedGlyph(AppIcons::dashboard, 64, card), 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Welcome to Tallywick"), card);
    AppFonts::apply(title, AppTypography::title, "title");
    title->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(title);
    auto *body = new QLabel(card);
    AppFonts::apply(body, AppTypography::body, "body");
    AppFonts::setBodyText(
        body, QStringLiteral("Review your latest billing items and manage your medical expenses."), Qt::AlignHCenter);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    cardColumn->addWidget(body);
    column->addWidget(card);

    auto *home = new DashboardHome(*m_homeService, m_isDark, content);
    connect(home, &DashboardHome::focusRequested, this,
        [this](HomeFocus focus, const QString &label) { showItemsFocus(focus, label); });
    connect(home, &DashboardHome::findingsRequested, this, &DashboardScreen::openFindings);
    connect(home, &DashboardHome::runAuditRequested, this, &DashboardScreen::runAuditFromHome);
    connect(home, &DashboardHome::uploadRequested, this, [this](DocumentKind kind) { addDocument(kind); });
    connect(home, &DashboardHome::documentRequested, this, [this](const QString &id) { openDocument(id); });
    column->addWidget(home);
    column->addStretch(1);
    home->reload();
    auto *section = scrollable(content, m_contentHolder);
    section->setObjectName(QStringLiteral("dashboard"));
    return section;
}

DashboardHome *DashboardScreen::home() const
{
    return m_section && m_section->objectName() == QLatin1String("dashboard") ? m_section->findChild<DashboardHome *>()
                                                                              : nullptr;
}

void DashboardScreen::reloadHomeSoon()
{
    // Uploads redraw the screen many times in a row; the figures are read once for them.
    if (m_homeReloadPending || !home())
        return;
    m_homeReloadPending = true;
    QTimer::singleShot(0, this, [this] {
        m_homeReloadPending = false;
        if (auto *h = home())
            h->reload();
    });
}

QCoro::Task<void> DashboardScreen::showItemsFocus(HomeFocus focus, QString label)
{
    QPointer<DashboardScreen> self(this);
    QSet<QString> ids;
    QString error;
    try {
        auto reading = m_homeService->itemIds(focus);
        ids = co_await reading;
    } catch (...) {
        error = exceptionMessage(std::current_exception());
    }
    if (!self)
        co_return;
    if (!error.isEmpty()) {
        notice(QStringLiteral("Could not open the documents: ") + error, AppPalette::errorRed, 3000);
        co_return;
    }
    m_focusLabel = label;
    m_focusIds = std::move(ids);
    _applyDateFilter();
    _handleRouteSelected(QStringLiteral("my_items"));
}

void DashboardScreen::clearItemsFocus()
{
    m_focusLabel.reset();
    m_focusIds.clear();
    _applyDateFilter();
    rebuild();
}

QList<FileItem> DashboardScreen::focusedItems() const
{
    if (!m_focusLabel)
        return allItems();
    QList<FileItem> kept;
    for (const FileItem &item : allItems()) {
        bool named = m_focusIds.contains(item.id());
        // Members of a batch are reached through their batch, so the batch stands for them.
        if (!named && item.isBatch()) {
            for (const QString &member : *item.batchFileIds()) {
                if (m_focusIds.contains(member)) {
                    named = true;
                    break;
                }
            }
        }
        if (named)
            kept.append(item);
    }
    return kept;
}

void DashboardScreen::openFindings(const QString &flagType)
{
    _handleRouteSelected(QStringLiteral("flags"));
    if (auto *flags = qobject_cast<FlagsContentWidget *>(m_section.data()); flags && !flagType.isEmpty())
        flags->onFilterByType(flagType);
}

void DashboardScreen::runAuditFromHome()
{
    _handleRouteSelected(QStringLiteral("flags"));
    if (auto *flags = qobject_cast<FlagsContentWidget *>(m_section.data()))
        flags->_runAudit();
}

QCoro::Task<void> DashboardScreen::addDocument(DocumentKind kind)
{
    auto pipeline = m_pipeline;
    // For this upload only; a drop meanwhile would be stored as the same kind.
    pipeline->setDocumentKind(kind);
    auto upload = _handleUploadFile();
    co_await upload;
    pipeline->setDocumentKind(std::nullopt);
}

QCoro::Task<void> DashboardScreen::openDocument(QString itemId)
{
    QPointer<DashboardScreen> self(this);
    std::optional<FileItem> item;
    try {
        auto lookup = m_context.fileItems().getItemById(itemId);
        item = co_await lookup;
    } catch (...) {
        DebugLog::write(QStringLiteral("❌ Error opening document ") + itemId + QStringLiteral(": ")
            + exceptionMessage(std::current_exception()));
    }
    if (!self)
        co_return;
    if (!item) {
        notice(QStringLiteral("This document is no longer stored"), AppPalette::errorRed, 3000);
        reloadHomeSoon();
        co_return;
    }
    auto tapping = _handleFileTap(*item);
    co_await tapping;
}

QWidget *DashboardScreen::buildSectionWithHeading(const QString &route, const QString &heading, const QString &subtitle)
{
    // The section's body is filled by the views that own it; the heading is its frame.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 28, 32, 32);
    column->setSpacing(6);
    auto *headline = new QLabel(heading, content);
    headline->setObjectName(QStringLiteral("sectionHeading"));
    AppFonts::apply(headline, AppTypography::headline, "headline");
    column->addWidget(headline);
    if (!subtitle.isEmpty()) {
        auto *sub = new QLabel(subtitle, content);
        AppFonts::apply(sub, AppTypography::body, "muted");
        column->addWidget(sub);
    }
    column->addStretch(1);
    auto *section = scrollable(content, m_contentHolder);
    section->setObjectName(route);
    return section;
}

void DashboardScreen::_handleProfilePressed()
{
    try {
        m_context.theme().toggleTheme();
    } catch (...) {
        AppNotice::show(
            this, exceptionDisplayText(std::current_exception()), AppTheme::colour(AppPalette::errorRed), 3000);
    }
}

// ---- My items ---------------------------------------------------------------------------------

const QList<FileItem> &DashboardScreen::allItems() const
{
    return m_pipeline->allItems();
}

const QList<std::shared_ptr<UploadBatch>> &DashboardScreen::uploadBatches() const
{
    return m_pipeline->uploadBatches();
}

MyItemsSection *DashboardScreen::myItemsSection() const
{
    return qobject_cast<MyItemsSection *>(m_section.data());
}

QString DashboardScreen::_getSortLabel(const QString &sortKey)
{
    if (sortKey == QLatin1String("views_desc"))
        return QStringLiteral("Views (Most Viewed)");
    if (sortKey == QLatin1String("upload_date_asc") || sortKey == QLatin1String("date_asc"))
        return QStringLiteral("Upload Date (Oldest First)");
    if (sortKey == QLatin1String("service_date_desc"))
        return QStringLiteral("Service Date (Newest First)");
    if (sortKey == QLatin1String("service_date_asc"))
        return QStringLiteral("Service Date (Oldest First)");
    return QStringLiteral("Upload Date (Newest First)");
}

QWidget *DashboardScreen::buildMyItemsSection()
{
    const auto mode = m_viewMode == QLatin1String("list") ? FileItemsView::Mode::list : FileItemsView::Mode::grid;
    auto *section = new MyItemsSection(
        mode, *m_thumbnails, [this] { return m_context.now(); }, m_contentHolder);
    connect(section, &MyItemsSection::toggleViewRequested, this, &DashboardScreen::_toggleView);
    connect(section, &MyItemsSection::sortChosen, this, &DashboardScreen::_changeSort);
    connect(section, &MyItemsSection::dateFilterRequested, this, &DashboardScreen::_showCalendarDialog);
    connect(section, &MyItemsSection::clearDateFilterRequested, this, [this] { _onDateFilterApplied({}); });
    connect(section, &MyItemsSection::clearFocusRequested, this, &DashboardScreen::clearItemsFocus);
    connect(section, &MyItemsSection::uploadRequested, this, [this] { _handleUploadFile(); });
    connect(section, &MyItemsSection::itemTapped, this, [this](const FileItem &item) { _handleFileTap(item); });
    connect(section, &MyItemsSection::copyLinkRequested, this, &DashboardScreen::_handleLinkCopy);
    connect(section, &MyItemsSection::deleteRequested, this, [this](const FileItem &item) { _handleDeleteFile(item); });
    connect(section, &MyItemsSection::kindChangeRequested, this,
        [this](const FileItem &item, DocumentKind kind) { handleChangeKind(item, kind); });
    connect(section, &MyItemsSection::clearAllBatchesRequested, this, &DashboardScreen::_clearAllBatches);
    connect(section, &MyItemsSection::cancelBatchRequested, this, &DashboardScreen::_cancelBatch);
    connect(section, &MyItemsSection::batchTapped, this, &DashboardScreen::onBatchTap);
    m_section = section;
    rebuild();
    return section;
}

void DashboardScreen::rebuild()
{
    reloadHomeSoon();
    auto *section = myItemsSection();
    if (!section)
        return;
    section->setItemsFocus(m_focusLabel);
    section->setSortLabel(_getSortLabel(m_sortKey));
    section->setFilter(!m_filterDates.isEmpty(), m_filterStart, m_filterEnd);
    section->setBatches(m_pipeline->uploadBatches());
    section->setSearchText(searchController()->text());
    section->setItems(m_displayedItems);
}

void DashboardScreen::notice(const QString &text, QRgb colour, int durationMs)
{
    AppNotice::show(this, text, QColor::fromRgba(colour), durationMs);
}

QCoro::Task<void> DashboardScreen::_loadItems()
{
    auto pipeline = m_pipeline;
    auto load = pipeline->_loadItems();
    co_await load;
}

void DashboardScreen::_onSearchChanged()
{
    _loadItems();
}

void DashboardScreen::_applyDateFilter()
{
    if (m_filterDates.isEmpty()) {
        m_filterStart.reset();
        m_filterEnd.reset();
        m_displayedItems = FileItemService::sortItems(focusedItems(), m_sortKey);
        return;
    }
    QList<QDate> days(m_filterDates.begin(), m_filterDates.end());
    std::sort(days.begin(), days.end());
    m_filterStart = days.first();
    m_filterEnd = days.last();
    // Membership of the chosen days, not the span between the first and the last.
    QList<FileItem> kept;
    for (const FileItem &item : focusedItems()) {
        if (m_filterDates.contains(item.uploadDate().toLocalTime().date()))
            kept.append(item);
    }
    m_displayedItems = FileItemService::sortItems(kept, m_sortKey);
}

void DashboardScreen::_onDateFilterApplied(const QSet<QDate> &days)
{
    m_filterDates = days;
    _applyDateFilter();
    rebuild();
}

void DashboardScreen::_changeSort(const QString &sortKey)
{
    m_sortKey = sortKey;
    _applyDateFilter();
    rebuild();
}

void DashboardScreen::_toggleView()
{
    m_viewMode = m_viewMode == QLatin1String("grid") ? QStringLiteral("list") : QStringLiteral("grid");
    if (myItemsSection()) {
        _handleRouteSelected(m_currentRoute);
        if (auto *section = myItemsSection())
            section->viewToggle()->setFocus();
    }
}

void DashboardScreen::_showCalendarDialog()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("filterCalendarDialog"));
    dialog->setWindowTitle(QStringLiteral("Filter by Date"));
    dialog->setAccessibleName(QStringLiteral("Filter by Date"));
    dialog->setModal(true);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    auto *calendar = new FilterCalendarWidget(m_filterDates, m_context.now().date(), dialog);
    column->addWidget(calendar, 0, Qt::AlignCenter);
    // The 30 % black barrier over the window while the dialog is open.
    auto *barrier = new QWidget(window());
    barrier->setObjectName(QStringLiteral("dialogBarrier"));
    barrier->setAttribute(Qt::WA_TransparentForMouseEvents);
    barrier->setStyleSheet(QStringLiteral("background:rgba(0,0,0,0.3);"));
    barrier->setGeometry(window()->rect());
    barrier->show();
    barrier->raise();
    QPointer<DashboardScreen> self(this);
    connect(calendar, &FilterCalendarWidget::applied, dialog, [dialog, self](const QSet<QDate> &days) {
        // The dialog closes first, then the filter applies.
        dialog->accept();
        if (self)
            self->_onDateFilterApplied(days);
    });
    connect(dialog, &QDialog::finished, dialog, [dialog, barrier] {
        barrier->deleteLater();
        dialog->deleteLater();
    });
    dialog->open();
    calendar->calendar()->setFocus();
}

QCoro::Task<void> DashboardScreen::_handleDeleteFile(FileItem item)
{
    QPointer<DashboardScreen> self(this);
    const bool batch = item.isBatch();
    const QString title = batch ? QStringLiteral("Delete Batch Upload") : QStringLiteral("Delete Medical Bill");
    const QString text = batch ? QStringLiteral("Are you sure you want to delete this batch of ")
            + QString::number(item.batchFileIds()->size())
            + QStringLiteral(" files?\n\nThis will permanently delete all files in the batch and their data. This "
                             "action cannot be undone.")
                               : QStringLiteral("Are you sure you want to delete \"") + item.name()
            + QStringLiteral("\"?\n\nThis will permanently delete the file and all its data. This action cannot be "
                             "undone.");
    auto asking = DeleteConfirmDialog::ask(this, title, text);
    const bool confirmed = co_await asking;
    if (!confirmed || !self)
        co_return;

    FileItemService &fileItems = m_context.fileItems();
    QPointer<ProgressDialog> progress = new ProgressDialog(QStringLiteral("Deleting file..."), window());
    progress->open();
    bool success = false;
    bool failed = false;
    QString error;
    try {
        if (batch) {
            int removed = 0;
            const QStringList members = *item.batchFileIds();
            for (const QString &id : members) {
                auto removing = fileItems.removeItem(id);
                removed += (co_await removing) ? 1 : 0;
            }
            auto removingBatch = fileItems.removeItem(item.id());
            const bool batchRemoved = co_await removingBatch;
            success = batchRemoved && removed == members.size();
        } else {
            auto removing = fileItems.removeItem(item.id());
            success = co_await removing;
        }
        if (progress)
            progress->finish();
        progress = nullptr;
        if (self && success) {
            auto loading = _loadItems();
            co_await loading;
        }
    } catch (...) {
        failed = true;
        error = exceptionMessage(std::current_exception());
    }
    if (progress)
        progress->finish();
    if (!self)
        co_return;
    if (failed)
        notice(QStringLiteral("Error deleting file: ") + error, AppPalette::errorRed, 3000);
    else if (success)
        notice(batch ? QStringLiteral("Batch deleted successfully") : QStringLiteral("File deleted successfully"),
            AppPalette::successGreen, 2000);
    else
        notice(QStringLiteral("Failed to delete file"), AppPalette::errorRed, 2000);
}

QCoro::Task<void> DashboardScreen::handleChangeKind(FileItem item, DocumentKind kind)
{
    QPointer<DashboardScreen> self(this);
    DocumentKindService kinds(m_context.fileItems());
    std::optional<FileItem> changed;
    QString error;
    try {
        auto changing = kinds.changeItemKind(item.id(), kind);
        changed = co_await changing;
        if (self && changed) {
            auto loading = _loadItems();
            co_await loading;
        }
    } catch (...) {
        error = exceptionMessage(std::current_exception());
    }
    if (!self)
        co_return;
    if (!error.isEmpty())
        notice(QStringLiteral("Could not change the document type: ") + error, AppPalette::errorRed, 4000);
    else if (!changed)
        notice(QStringLiteral("Could not change the document type: the document is no longer stored"),
            AppPalette::errorRed, 4000);
    else
        notice(FileItemTexts::kindChangedText(kind), AppPalette::successGreen, 2000);
}

QCoro::Task<void> DashboardScreen::_handleFileTap(FileItem item)
{
    QPointer<DashboardScreen> self(this);
    FileItemService &fileItems = m_context.fileItems();
    AppContext &context = m_context;
    try {
        auto counting = fileItems.incrementViews(item.id());
        co_await counting;
    } catch (...) {
        DebugLog::write(
            QStringLiteral("⚠️ Could not count the view: ") + exceptionMessage(std::current_exception()));
    }
    if (!self)
        co_return;
    if (!item.isBatch()) {
        if (item.type() == QLatin1String("image") || item.type() == QLatin1String("pdf")) {
            auto viewing = context.openImageViewer(this, item);
            co_await viewing;
            // The new view count shows after the viewer has closed.
            if (self)
                QTimer::singleShot(100, self.data(), [self] { self->_loadItems(); });
        } else {
            auto showing = FileInfoDialog::showFor(this, item);
            co_await showing;
        }
        co_return;
    }
    QStringList files;
    int notFound = 0;
    for (const QString &id : *item.batchFileIds()) {
        try {
            auto lookup = fileItems.getItemById(id);
            const std::optional<FileItem> member = co_await lookup;
            if (!member) {
                DebugLog::write(QStringLiteral("⚠️ Batch file item not found: ") + id);
                ++notFound;
            } else if (!QFileInfo::exists(member->path())) {
                DebugLog::write(QStringLiteral("⚠️ Batch file does not exist: ") + member->path());
                ++notFound;
            } else {
                files.append(member->path());
            }
        } catch (...) {
            DebugLog::write(QStringLiteral("❌ Error loading batch file ") + id + QStringLiteral(": ")
                + exceptionMessage(std::current_exception()));
            ++notFound;
        }
    }
    if (!self)
        co_return;
    if (files.isEmpty()) {
        const QString text = notFound == 0 ? QStringLiteral("No files found in batch.")
                                           : QStringLiteral("Could not load batch files. ") + QString::number(notFound)
                + (notFound == 1 ? QStringLiteral(" file") : QStringLiteral(" files")) + QStringLiteral(" not found.");
        notice(text, UploadNotice::kWarningColor, 3000);
        co_return;
    }
    auto previewing = context.openBatchPreview(this, files, FileItemTexts::displayName(item));
    co_await previewing;
    if (self)
        QTimer::singleShot(150, self.data(), [self] { self->_loadItems(); });
}

void DashboardScreen::onBatchTap(const std::shared_ptr<UploadBatch> &batch)
{
    if (!batch->isComplete() || batch->hasError())
        return;
    m_context.openBatchPreview(this, batch->files(),
        QStringLiteral("Upload Batch - ") + QString::number(batch->files().size()) + QStringLiteral(" files"));
}

void DashboardScreen::_handleLinkCopy(const FileItem &item)
{
    QGuiApplication::clipboard()->setText(item.path());
    notice(QStringLiteral("Path copied to clipboard"), AppNotice::neutral().rgba(), 2000);
}

void DashboardScreen::_cancelBatch(const std::shared_ptr<UploadBatch> &batch)
{
    m_pipeline->_cancelBatch(*batch);
}

void DashboardScreen::_clearAllBatches()
{
    m_pipeline->_clearAllBatches();
}

QCoro::Task<void> DashboardScreen::_handleUploadFile()
{
    auto pipeline = m_pipeline;
    auto upload = pipeline->_handleUploadFile();
    co_await upload;
}

QCoro::Task<void> DashboardScreen::_handleFileDrop(QStringList paths)
{
    QStringList files;
    for (const QString &path : paths) {
        // Directories and vanished paths are skipped.
        if (!path.isEmpty() && QFileInfo(path).isFile())
            files.append(path);
    }
    if (files.isEmpty())
        co_return;
    auto pipeline = m_pipeline;
    auto drop = pipeline->_handleFileDrop(files);
    co_await drop;
}

void DashboardScreen::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        if (auto *section = myItemsSection())
            section->setDragPosition(mapToGlobal(event->position().toPoint()));
    }
}

void DashboardScreen::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        if (auto *section = myItemsSection())
            section->setDragPosition(mapToGlobal(event->position().toPoint()));
    }
}

void DashboardScreen::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    if (auto *section = myItemsSection())
        section->setDragPosition(std::nullopt);
}

void DashboardScreen::dropEvent(QDropEvent *event)
{
    if (auto *section = myItemsSection())
        section->setDragPosition(std::nullopt);
    if (!event->mimeData()->hasUrls())
        return;
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        paths.append(url.toLocalFile());
    event->acceptProposedAction();
    _handleFileDrop(paths);
}
