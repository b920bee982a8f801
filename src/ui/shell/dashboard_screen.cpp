/*
 * Builds and runs the main dashboard: a sidebar, a top bar with the search field, and one content
 * section at a time chosen by route (home, findings, settings, or the documents list otherwise).
 * Document state lives in the pipeline's MyItemsController, and rebuild pushes it into the
 * documents section. Asynchronous actions are QCoro tasks that hold a QPointer to the screen and
 * stop after an await if it has gone. A route change always replaces the section, and retired
 * sections are listed so the destructor can delete any still pending.
 */
#include "ui/shell/dashboard_screen.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "services/app/change_follower.h"
#include "services/app/notification_service.h"
#include "services/app/onboarding_service.h"
#include "services/app/theme_service.h"
#include "services/app/walkthrough_controller.h"
#include "services/documents/file_item_service.h"
#include "services/documents/my_items_controller.h"
#include "services/home/home_summary_service.h"
#include "services/intake/upload_pipeline.h"
#include "services/vault/local_vault_service.h"
#include "ui/controls/progress_dialog.h"
#include "ui/documents/delete_confirm_dialog.h"
#include "ui/documents/file_info_dialog.h"
#include "ui/documents/file_item_texts.h"
#include "ui/documents/my_items_section.h"
#include "ui/documents/thumbnail_loader.h"
#include "ui/editing/document_edit_flow.h"
#include "ui/findings/filter_calendar_dialog.h"
#include "ui/findings/flags_content_widget.h"
#include "ui/home/dashboard_home.h"
#include "ui/home/welcome_card.h"
#include "ui/intake/widget_upload_view.h"
#include "ui/notifications/app_notice.h"
#include "ui/notifications/notification_toast.h"
#include "ui/settings/settings_content.h"
#include "ui/shell/app_context.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/topbar.h"

#include <QClipboard>
#include <QCoro/QCoroTask>

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Wraps a section in a frameless, vertically scrolling area; setWidgetResizable lets the content
// follow the area's width.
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
        items().clearFocus();
        _handleRouteSelected(route);
    });
    row->addWidget(m_sidebar);
    auto *separator = new QFrame(frame);
    separator->setProperty("role", QStringLiteral("divider"));
    separator->setFixedWidth(1);
    // 16777215 is Qt's maximum widget size, so the style sheet lets the divider stretch to the
    // row's full height.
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

    // The frame is handed to the toast overlay, and the overlay is the only widget placed in the
    // screen's own layout.
    m_overlay = new NotificationToastOverlay(context, frame, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_overlay);

    // The home figures use the database if there is one; a null pointer is passed when the context
    // has none.
    m_homeService = std::make_unique<HomeSummaryService>(context.databaseIfAny());
    m_thumbnails = new ThumbnailLoader(context.fileItems(), this);
    m_pipeline = UploadPipeline::create(
        context.fileItems(), context.notifications(), LocalVaultService(context.prefs()), context.makeOcrService());
    // The upload view calls back into the screen through these hooks: reading the search text,
    // reapplying the date filter, clearing the items and rebuilding the section.
    m_uploadView = std::make_unique<WidgetUploadView>(this, context,
        WidgetUploadView::ScreenHooks {
            [this] { return searchController()->text(); },
            [this] { _applyDateFilter(); },
            [this] { items().clear(); },
            [this] { rebuild(); },
        });
    // The destructor detaches this view again before the screen's members are destroyed.
    m_pipeline->setView(m_uploadView.get());
    // The whole window takes dropped files.
    setAcceptDrops(true);
    // One search per change of the text; moving the cursor or selecting searches nothing.
    connect(searchController(), &QLineEdit::textChanged, this, &DashboardScreen::_onSearchChanged);
    // Commits by other processes reload the data in place rather than rebuilding the route.
    connect(&context.changes(), &ChangeFollower::databaseChanged, this, &DashboardScreen::followOtherProcesses);

    // The first route is built before the services start, so the home section already exists when
    // loading begins.
    _handleRouteSelected(QStringLiteral("dashboard"));
    _initializeServices();
    // Deferred to the first turn of the event loop, after construction has returned.
    QTimer::singleShot(0, this, &DashboardScreen::didChangeDependencies);
}

DashboardScreen::~DashboardScreen()
{
    // Flows still running finish silently: nothing is shown once the screen is gone.
    m_pipeline->setView(nullptr);
    // Retired sections still waiting for deleteLater are deleted now; entries already destroyed
    // read null, and deleting null does nothing.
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
    // The returned loading task is not awaited here.
    _loadItems();
}

void DashboardScreen::didChangeDependencies()
{
    // The walkthrough controller is created on first request and initialised on each call of this
    // method.
    auto &walkthrough = m_context.walkthrough();
    walkthrough.initialize();
    auto &onboarding = m_context.onboarding();
    try {
        // No walkthrough is shown: the first visit after the slides records it as done.
        if (!onboarding.isWalkthroughCompleted() && onboarding.isFirstRunCompleted())
            onboarding.setWalkthroughCompleted();
    } catch (...) {
        // Failures reading or writing the onboarding state are only logged; the dashboard stays
        // usable.
        DebugLog::write(QStringLiteral("❌ Error checking walkthrough: ") + exceptionMessage(std::current_exception()));
    }
}

void DashboardScreen::setDarkMode(bool isDarkMode)
{
    // An unchanged mode returns early, so no section is rebuilt needlessly.
    if (isDarkMode == m_isDark)
        return;
    m_isDark = isDarkMode;
    m_topBar->setDarkMode(isDarkMode);
    // The settings page and the findings view update in place; the documents and home sections are
    // built anew by selecting the current route again.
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
    // The notifications panel belongs to the page it was opened over.
    m_topBar->_hideDropdown();
    m_topBar->setShowSearch(route == QLatin1String("my_items"));
    // A route change replaces the section rather than updating it.
    if (m_section) {
        // The old section is detached and scheduled for deletion rather than deleted now, because
        // a route change can come from a signal of a widget inside it, such as the home section's
        // findings request.
        m_contentLayout->removeWidget(m_section);
        m_section->hide();
        m_section->setParent(nullptr);
        m_section->deleteLater();
        // Until then it is no child of the screen; it must still not outlive the screen and the
        // services it was built over.
        m_retiredSections.removeAll(nullptr);
        m_retiredSections.append(m_section);
    }
    // buildMyItemsSection already sets m_section itself before rebuilding; this assignment stores
    // the same widget.
    m_section = _buildContentForRoute(route);
    m_contentLayout->addWidget(m_section);
    m_section->show();
}

QWidget *DashboardScreen::_buildContentForRoute(const QString &route)
{
    if (route == QLatin1String("dashboard"))
        return buildWelcomeSection();
    if (route == QLatin1String("flags"))
        return new FlagsContentWidget(m_context, m_context.findings(), m_contentHolder);
    if (route == QLatin1String("settings"))
        return new SettingsScreenContent(m_context, m_isDark, m_contentHolder);
    // Any route not named above, including "my_items", gets the documents section.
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
    column->addWidget(new WelcomeCard(content));

    // The home widget reads through the screen's HomeSummaryService, which lives as long as the
    // screen.
    auto *home = new DashboardHome(*m_homeService, m_isDark, content);
    connect(home, &DashboardHome::focusRequested, this,
        [this](HomeFocus focus, const QString &label) { showItemsFocus(focus, label); });
    connect(home, &DashboardHome::findingsRequested, this, &DashboardScreen::openFindings);
    connect(home, &DashboardHome::runAuditRequested, this, &DashboardScreen::runAuditFromHome);
    connect(home, &DashboardHome::uploadRequested, this, [this](DocumentKind kind) { addDocument(kind); });
    connect(home, &DashboardHome::documentRequested, this, [this](const QString &id) { openDocument(id); });
    column->addWidget(home);
    column->addStretch(1);
    // The figures are read once at build time; reloadHomeSoon refreshes them later.
    home->reload();
    auto *section = scrollable(content, m_contentHolder);
    section->setObjectName(QStringLiteral("dashboard"));
    return section;
}

DashboardHome *DashboardScreen::home() const
{
    // The home widget is found only when the current section is the welcome scroll area, which is
    // named "dashboard" when it is built.
    return m_section && m_section->objectName() == QLatin1String("dashboard") ? m_section->findChild<DashboardHome *>()
                                                                              : nullptr;
}

void DashboardScreen::followOtherProcesses()
{
    // Another program (the command-line tool, another window) committed to the vault: what is on
    // screen is read again in place; the sections stay, with their scroll, selection and dialogs.
    _loadItems();
    reloadHomeSoon();
    if (auto *flags = qobject_cast<FlagsContentWidget *>(m_section.data()))
        flags->followStoreChange();
}

void DashboardScreen::reloadHomeSoon()
{
    // Uploads redraw the screen many times in a row; the figures are read once for them.
    if (m_homeReloadPending || !home())
        return;
    m_homeReloadPending = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared first, and home() is looked up again because the route may have
        // changed before the timer fired.
        m_homeReloadPending = false;
        if (auto *h = home())
            h->reload();
    });
}

QCoro::Task<void> DashboardScreen::showItemsFocus(HomeFocus focus, QString label)
{
    // After each await, the QPointer tells whether the screen was destroyed meanwhile; members are
    // used only while it is still set.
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
    // The focus limits the list to the ids behind the chosen figure, and switching to my_items
    // builds the section with that focus applied.
    items().setFocus(label, ids);
    _handleRouteSelected(QStringLiteral("my_items"));
}

void DashboardScreen::clearItemsFocus()
{
    items().clearFocus();
    rebuild();
}

void DashboardScreen::openFindings(const QString &flagType)
{
    _handleRouteSelected(QStringLiteral("flags"));
    // An empty flag type opens the findings view unfiltered.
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
    // The kind applies to this upload only and is cleared again once the upload task has finished.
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
        auto lookup = items().find(itemId);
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

MyItemsController &DashboardScreen::items() const
{
    // Every list accessor below reads the pipeline's items controller; the screen keeps no copy of
    // the list.
    return m_pipeline->items();
}

const QList<FileItem> &DashboardScreen::allItems() const
{
    return items().allItems();
}

const QList<FileItem> &DashboardScreen::displayedItems() const
{
    return items().displayedItems();
}

const QString &DashboardScreen::sortKey() const
{
    return items().sortKey();
}

const QSet<QDate> &DashboardScreen::filterDates() const
{
    return items().filterDates();
}

const std::optional<QDate> &DashboardScreen::filterStart() const
{
    return items().filterStart();
}

const std::optional<QDate> &DashboardScreen::filterEnd() const
{
    return items().filterEnd();
}

const std::optional<QString> &DashboardScreen::itemsFocus() const
{
    return items().focusLabel();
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
    return MyItemsController::sortLabel(sortKey);
}

QWidget *DashboardScreen::buildMyItemsSection()
{
    // Any view mode other than "list" builds the grid.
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
    connect(section, &MyItemsSection::editRequested, this, [this](const FileItem &item) { handleEditDetails(item); });
    connect(section, &MyItemsSection::clearAllBatchesRequested, this, &DashboardScreen::_clearAllBatches);
    connect(section, &MyItemsSection::cancelBatchRequested, this, &DashboardScreen::_cancelBatch);
    connect(section, &MyItemsSection::batchTapped, this, &DashboardScreen::onBatchTap);
    // m_section is set before rebuild because rebuild finds the section through myItemsSection().
    m_section = section;
    rebuild();
    return section;
}

void DashboardScreen::rebuild()
{
    // The home reload is requested even when the documents section is not shown; reloadHomeSoon
    // ignores it when home is absent as well.
    reloadHomeSoon();
    auto *section = myItemsSection();
    if (!section)
        return;
    const MyItemsController &list = items();
    section->setItemsFocus(list.focusLabel());
    section->setSortLabel(_getSortLabel(list.sortKey()));
    // The filter shows as active when any day is chosen, and the range bounds are passed as they
    // are.
    section->setFilter(!list.filterDates().isEmpty(), list.filterStart(), list.filterEnd());
    section->setBatches(m_pipeline->uploadBatches());
    section->setSearchText(searchController()->text());
    section->setItems(list.displayedItems());
}

void DashboardScreen::notice(const QString &text, QRgb colour, int durationMs)
{
    AppNotice::show(this, text, QColor::fromRgba(colour), durationMs);
}

QCoro::Task<void> DashboardScreen::_loadItems()
{
    // The task works on a local copy of m_pipeline rather than the member, since the screen may be
    // gone when the await resumes.
    auto pipeline = m_pipeline;
    auto load = pipeline->_loadItems();
    co_await load;
}

void DashboardScreen::_onSearchChanged()
{
    // Every text change reloads the items; the search text reaches the pipeline through the first
    // of the upload view's hooks.
    _loadItems();
}

void DashboardScreen::_applyDateFilter()
{
    // Called through the upload view's hook; it reapplies the filters without rebuilding the
    // section.
    items().applyFilters();
}

void DashboardScreen::_onDateFilterApplied(const QSet<QDate> &days)
{
    // An empty set clears the date filter, which is how clearDateFilterRequested uses it.
    items().setFilterDates(days);
    rebuild();
}

void DashboardScreen::_changeSort(const QString &sortKey)
{
    items().setSortKey(sortKey);
    rebuild();
}

void DashboardScreen::_toggleView()
{
    // Flips between grid and list; any other value becomes list, because only "grid" is tested.
    m_viewMode = m_viewMode == QLatin1String("grid") ? QStringLiteral("list") : QStringLiteral("grid");
    if (myItemsSection()) {
        // Selecting the route again builds the section in the new mode. Focus is then put on the
        // new section's toggle, since the old one is gone.
        _handleRouteSelected(m_currentRoute);
        if (auto *section = myItemsSection())
            section->viewToggle()->setFocus();
    }
}

void DashboardScreen::_showCalendarDialog()
{
    QPointer<DashboardScreen> self(this);
    // The callback captures only the QPointer, so a dialog that outlives the screen applies
    // nothing.
    FilterCalendarDialog::open(this, items().filterDates(), m_context.now().date(), [self](const QSet<QDate> &days) {
        if (self)
            self->_onDateFilterApplied(days);
    });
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
    // A declined dialog, or a screen closed while asking, ends here without deleting.
    if (!confirmed || !self)
        co_return;

    // The progress dialog is parented to the window and tracked by a QPointer because it may close
    // or be destroyed while the deletion runs.
    QPointer<ProgressDialog> progress = new ProgressDialog(QStringLiteral("Deleting file..."), window());
    progress->open();
    bool success = false;
    bool failed = false;
    QString error;
    try {
        auto deleting = items().deleteItem(item);
        success = co_await deleting;
        // The dialog is finished as soon as the deletion answers, before the list reloads;
        // clearing the pointer keeps the later finish from running again.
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
    // The dialog is still set here only when the deletion itself threw, and it is closed in that
    // case too.
    if (progress)
        progress->finish();
    if (!self)
        co_return;
    // Three outcomes: a thrown error, a true answer, or a false answer from the store, each with
    // its own message.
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
    std::optional<FileItem> changed;
    QString error;
    try {
        auto changing = items().changeKind(item, kind);
        changed = co_await changing;
        // An empty optional means the document was no longer stored; that case gets its own
        // message below.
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

QCoro::Task<void> DashboardScreen::handleEditDetails(FileItem item)
{
    QPointer<DashboardScreen> self(this);
    auto editing = DocumentEditFlow::run(this, m_context.fileItems(), item.id());
    const DocumentEditFlow::Outcome outcome = co_await editing;
    if (!self)
        co_return;
    if (!outcome.error.isEmpty()) {
        notice(QStringLiteral("Could not save the details: ") + outcome.error, AppPalette::errorRed, 4000);
        co_return;
    }
    // No item and no error ends silently, with no reload and no message.
    if (!outcome.item)
        co_return;
    auto loading = _loadItems();
    co_await loading;
    if (self)
        notice(DocumentEditFlow::savedText(), AppPalette::successGreen, 3000);
}

QCoro::Task<void> DashboardScreen::_handleFileTap(FileItem item)
{
    QPointer<DashboardScreen> self(this);
    // The context reference is taken before the awaits, since the context outlives the screen.
    AppContext &context = m_context;
    // The view is counted before anything opens, and the screen is checked again afterwards.
    auto counting = items().countView(item);
    co_await counting;
    if (!self)
        co_return;
    if (!item.isBatch()) {
        // Images and PDFs open in the viewer; any other type gets the information dialog instead.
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
    auto reading = items().batchFiles(item);
    const MyItemsController::BatchFiles batch = co_await reading;
    const QStringList &files = batch.files;
    const int notFound = batch.notFound;
    if (!self)
        co_return;
    if (files.isEmpty()) {
        // An empty list with notFound at 0 means the batch lists no files. Otherwise the count is
        // spelled out: 2 gives "Could not load batch files. 2 files not found."
        const QString text = notFound == 0 ? QStringLiteral("No files found in batch.")
                                           : QStringLiteral("Could not load batch files. ") + QString::number(notFound)
                + (notFound == 1 ? QStringLiteral(" file") : QStringLiteral(" files")) + QStringLiteral(" not found.");
        notice(text, UploadNotice::kWarningColor, 3000);
        co_return;
    }
    auto previewing = context.openBatchPreview(this, files, FileItemTexts::displayName(item));
    co_await previewing;
    // The list is reloaded after the preview has closed, here after 150 ms.
    if (self)
        QTimer::singleShot(150, self.data(), [self] { self->_loadItems(); });
}

void DashboardScreen::onBatchTap(const std::shared_ptr<UploadBatch> &batch)
{
    // Only a finished batch without errors opens a preview; other taps are ignored.
    if (!batch->isComplete() || batch->hasError())
        return;
    // The returned task is not kept; the preview finishes on its own.
    m_context.openBatchPreview(this, batch->files(),
        QStringLiteral("Upload Batch - ") + QString::number(batch->files().size()) + QStringLiteral(" files"));
}

void DashboardScreen::_handleLinkCopy(const FileItem &item)
{
    // The file's stored path is copied as plain text.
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
    // With nothing left to upload, the pipeline is not called.
    if (files.isEmpty())
        co_return;
    auto pipeline = m_pipeline;
    auto drop = pipeline->_handleFileDrop(files);
    co_await drop;
}

void DashboardScreen::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag carrying URLs is accepted, whatever they point at; non-files are filtered out only
    // on drop.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        // The documents section is told the cursor position in global coordinates.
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
    // The drop position is cleared first, even for a drop that is then ignored.
    if (auto *section = myItemsSection())
        section->setDragPosition(std::nullopt);
    if (!event->mimeData()->hasUrls())
        return;
    QStringList paths;
    // Non-local URLs give an empty path here, which _handleFileDrop skips.
    for (const QUrl &url : event->mimeData()->urls())
        paths.append(url.toLocalFile());
    event->acceptProposedAction();
    _handleFileDrop(paths);
}
