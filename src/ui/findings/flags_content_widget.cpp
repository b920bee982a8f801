/*
 * The findings page: one scrolling column with a header, audit and export buttons, run status, a
 * filter bar and flag cards, plus an audit summary panel beside it or over it. Flags come from
 * FindingsController and are wrapped on a worker thread in a shared, immutable set. Another worker
 * filters and sorts that set into an index order, which the list view draws. Audit, export, delete
 * and print run as coroutines that check a QPointer after each suspension, and each state change
 * goes through refresh, which sets every control from the member fields. The first show starts the
 * first load.
 */
#include "ui/findings/flags_content_widget.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "base/display_format.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "models/file_item.h"
#include "services/audit/findings_controller.h"
#include "ui/editing/document_edit_flow.h"
#include "ui/findings/audit_run_section.h"
#include "ui/findings/audit_summary_panel.h"
#include "ui/findings/filter_calendar_dialog.h"
#include "ui/findings/flag_filter_bar.h"
#include "ui/findings/flag_list_states.h"
#include "ui/findings/flag_list_view.h"
#include "ui/findings/flag_type_style.h"
#include "ui/findings/pdf_print_job.h"
#include "ui/notifications/action_notice.h"
#include "ui/shell/app_context.h"
#include "ui/viewer/file_preview_modal.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include <algorithm>
#include <chrono>

namespace {
// Background colours for notices passed to notify, one each for warnings, failures, successes, the
// export-folder prompt and neutral progress messages.
constexpr QRgb kAmber = 0xFFFFA000;
constexpr QRgb kRed = 0xFFE53935;
constexpr QRgb kGreen = 0xFF4CAF50;
constexpr QRgb kNavy = 0xFF1F324F;
constexpr QRgb kNeutral = 0xFF323232;
} // namespace

FlagsContentWidget::FlagsContentWidget(AppContext &context, FindingsController &findings, QWidget *parent)
    : QWidget(parent), m_context(context), m_findings(findings)
{
    setObjectName(QStringLiteral("flags"));
    setAccessibleName(QStringLiteral("Findings"));
    // An empty shared set means m_allFlags and m_filteredSet are never null and start out as the
    // same pointer, which refresh's noMatch test depends on.
    m_allFlags = std::make_shared<const FlagFilter::FlagSet>(std::vector<FlagsLocalData> {});
    m_filteredSet = m_allFlags;
    // buildUi must run first because refresh reads every control it creates. No data is read here;
    // showEvent starts the first load.
    buildUi();
    refresh();
}

FlagsContentWidget::~FlagsContentWidget() = default;

// Bundles the callbacks every flag card uses. The controller and file store are captured by
// pointer rather than capturing this. An injected preview opener or confirm function replaces the
// default.
FlagCardHooks FlagsContentWidget::cardHooks() const
{
    FlagCardHooks hooks;
    FindingsController *findings = &m_findings;
    hooks.compareEob = [findings](qint64 billId) { return findings->compareEob(billId); };
    hooks.openPreview
        = m_openPreview ? m_openPreview : [](const QStringList &paths, const QString &title, QWidget *parent) {
              auto *dialog = new FilePreviewModal(paths, title, parent);
              dialog->setAttribute(Qt::WA_DeleteOnClose);
              dialog->open();
          };
    hooks.confirm = m_confirm;
    FileItemService *files = &m_context.fileItems();
    // Runs the edit flow as a detached coroutine. The lambda is called at once and takes its
    // arguments by value, so they outlive this call, and it holds the parent as a QPointer. done
    // receives true only when the flow returned a stored item.
    hooks.editDocument = [files](qint64 billId, QWidget *parent, std::function<void(bool)> done) {
        [](FileItemService *store, qint64 id, QPointer<QWidget> over,
            std::function<void(bool)> report) -> QCoro::Task<void> {
            auto editing = DocumentEditFlow::edit(over, *store, QString::number(id));
            const std::optional<FileItem> stored = co_await editing;
            report(stored.has_value());
        }(files, billId, parent, std::move(done));
    };
    return hooks;
}

// Swapping a hook rebuilds the whole hook set and hands it to the list, so existing cards pick up
// the new callback.
void FlagsContentWidget::setFilePreviewOpener(FlagCardHooks::PreviewFn open)
{
    m_openPreview = std::move(open);
    m_list->setHooks(cardHooks());
}

// Same rebuild as for the preview opener, so the confirm function reaches every card.
void FlagsContentWidget::setConfirm(FlagCardHooks::ConfirmFn confirm)
{
    m_confirm = std::move(confirm);
    m_list->setHooks(cardHooks());
}

const std::vector<FlagsLocalData> &FlagsContentWidget::allFlags() const
{
    return m_allFlags->flags;
}

// m_filteredOrder indexes into m_filteredSet, not into m_allFlags, which may already hold a newer
// load still waiting for its filtering pass. Rows are copied out in display order.
std::vector<FlagsLocalData> FlagsContentWidget::filteredFlags() const
{
    std::vector<FlagsLocalData> rows;
    rows.reserve(m_filteredOrder.size());
    for (int i : m_filteredOrder)
        rows.push_back(m_filteredSet->flags[size_t(i)]);
    return rows;
}

QLineEdit *FlagsContentWidget::searchField() const
{
    return m_filterBar->searchField();
}

// ---- layout ------------------------------------------------------------------------------------

void FlagsContentWidget::buildUi()
{
    auto *row = new QHBoxLayout(this);
    m_row = row;
    // The view takes the room the window gives it; a long log or status line never widens the window.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->setContentsMargins(0, 28, 24, 0);
    row->setSpacing(24);

    // One vertically scrolling page: header, actions, run status, filters and every card.
    m_page = new QScrollArea(this);
    m_page->setObjectName(QStringLiteral("flagsPage"));
    // Resizable content makes the page follow the viewport's width, and with horizontal scrolling
    // off the cards have to fit that width.
    m_page->setWidgetResizable(true);
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page->verticalScrollBar()->setSingleStep(40);
    // The scroll area takes no focus, so tabbing goes straight to the controls inside it.
    m_page->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(m_page);
    content->setObjectName(QStringLiteral("flagsPageContent"));
    auto *main = new QVBoxLayout(content);
    main->setContentsMargins(24, 0, 4, 16);
    main->setSpacing(14);
    main->addWidget(buildHeader(content));

    // Actions: side by side, or one under the other on a narrow page.
    auto *actions = new QBoxLayout(QBoxLayout::LeftToRight);
    // Kept so eventFilter can switch the direction between side by side and stacked when the
    // viewport is resized.
    m_actions = actions;
    actions->setSpacing(12);
    m_runButton = new QPushButton(content);
    m_runButton->setObjectName(QStringLiteral("walkthrough_run_audit"));
    m_runButton->setProperty("variant", QStringLiteral("filled"));
    m_runButton->setCursor(Qt::PointingHandCursor);
    m_runButton->setIconSize(QSize(20, 20));
    m_runButton->setAutoDefault(true);
    connect(m_runButton, &QPushButton::clicked, this, [this] { _runAudit(); });
    m_exportButton = new QPushButton(QStringLiteral("Export Report"), content);
    m_exportButton->setProperty("variant", QStringLiteral("outlined"));
    m_exportButton->setCursor(Qt::PointingHandCursor);
    m_exportButton->setObjectName(QStringLiteral("walkthrough_export"));
    m_exportButton->setAccessibleName(QStringLiteral("Export Report"));
    m_exportButton->setIconSize(QSize(20, 20));
    m_exportButton->setAutoDefault(true);
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportAllDates(); });
    actions->addWidget(m_runButton, 0, Qt::AlignLeft);
    actions->addWidget(m_exportButton, 0, Qt::AlignLeft);
    // The summary of the last audit stays until closed; this brings it back.
    m_summaryButton = new QPushButton(QStringLiteral("Show Summary"), content);
    m_summaryButton->setProperty("variant", QStringLiteral("outlined"));
    m_summaryButton->setCursor(Qt::PointingHandCursor);
    m_summaryButton->setObjectName(QStringLiteral("showSummaryButton"));
    m_summaryButton->setAccessibleName(QStringLiteral("Show Summary"));
    m_summaryButton->setAutoDefault(true);
    // Hidden at the start; refresh and refreshPanel show it only after an audit in this view,
    // while the panel is closed.
    m_summaryButton->hide();
    connect(m_summaryButton, &QPushButton::clicked, this, [this] {
        // refreshPanel builds a panel only when m_panel is empty, so setting the flag and
        // refreshing is enough to bring it back.
        m_showSummaryPanel = true;
        refresh();
    });
    actions->addWidget(m_summaryButton, 0, Qt::AlignLeft);
    actions->addStretch(1);
    main->addLayout(actions);

    m_runSection = new AuditRunSection(content);
    connect(m_runSection, &AuditRunSection::logToggled, this, [this] {
        // The run section only reports the click; the open or closed state is kept here and passed
        // back to it on each refresh.
        m_showAuditLog = !m_showAuditLog;
        refresh();
    });
    main->addWidget(m_runSection);

    m_filterBar = new FlagFilterBar(content);
    // Every change to the filter bar refilters the full set on a worker.
    connect(m_filterBar, &FlagFilterBar::searchChanged, this, [this] { _applyFilters(); });
    connect(m_filterBar, &FlagFilterBar::dateFilterRequested, this, &FlagsContentWidget::_showDateFilterDialog);
    connect(m_filterBar, &FlagFilterBar::sortChosen, this, &FlagsContentWidget::setSortBy);
    connect(m_filterBar, &FlagFilterBar::typeChosen, this, &FlagsContentWidget::onFilterByType);
    main->addWidget(m_filterBar);

    // Cards start with the current hooks; the setters later push new ones through setHooks.
    m_listStates = new FlagListStates(cardHooks(), content);
    m_list = m_listStates->list();
    m_list->setScrollHost(m_page);
    connect(m_listStates, &FlagListStates::runAuditRequested, this, [this] { _runAudit(); });
    connect(
        m_list, &FlagListView::deleteRequested, this, [this](const FlagsLocalData &flag) { _handleDeleteFlag(flag); });
    main->addWidget(m_listStates, 1);
    m_page->setWidget(content);
    // Viewport resizes are watched so the action buttons can be laid out side by side or stacked.
    m_page->viewport()->installEventFilter(this);
    row->addWidget(m_page, 1);

    // Summary panel beside the page.
    m_panelHolder = new QScrollArea(this);
    m_panelHolder->setObjectName(QStringLiteral("summaryPanelHolder"));
    m_panelHolder->setWidgetResizable(true);
    m_panelHolder->setFrameShape(QFrame::NoFrame);
    m_panelHolder->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A fixed width means the page takes all the remaining room in the row.
    m_panelHolder->setFixedWidth(AuditSummaryPanel::panelWidth + 12);
    m_panelHolder->setContentsMargins(0, 0, 0, 16);
    // Stays hidden until refreshPanel shows it.
    m_panelHolder->hide();
    // The whole height of the view: the panel is taller than its header, and scrolls on short windows.
    row->addWidget(m_panelHolder);
    // The theme is applied once here, now that the buttons and the filter bar it styles all exist.
    setDarkMode(AppTheme::isDark());
}

// Builds the header row: a title and subtitle that can wrap, and the red findings badge whose text
// and visibility refresh sets.
QWidget *FlagsContentWidget::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("Findings"), header);
    title->setObjectName(QStringLiteral("sectionHeading"));
    AppFonts::apply(title, AppTypography::headline, "headline");
    auto *subtitle = new QLabel(QStringLiteral("What your audits found on your bills"), header);
    AppFonts::apply(subtitle, AppTypography::body, "muted");
    // Beside the summary panel on a narrow window the page is narrow: the texts wrap, not cut.
    for (QLabel *label : {title, subtitle}) {
        label->setWordWrap(true);
        label->setMinimumWidth(120);
    }
    titles->addWidget(title);
    titles->addWidget(subtitle);
    line->addLayout(titles, 1);
    m_badge = new QLabel(header);
    m_badge->setObjectName(QStringLiteral("flagCountBadge"));
    m_badge->setStyleSheet(QStringLiteral("QLabel{background:#E53935;color:white;border-radius:14px;padding:4px 12px;"
                                          "font-weight:bold;}"));
    line->addWidget(m_badge, 0, Qt::AlignTop);
    return header;
}

// The name of the page that FlagListStates shows, as last chosen by refresh (list, loading, empty
// or noMatch).
QString FlagsContentWidget::listState() const
{
    return m_listStates->currentPage();
}

// Re-icons the buttons in the given theme's colours and styles every outlined button under this
// widget with one sheet. The run icon follows the running state, as it does in refresh.
void FlagsContentWidget::setDarkMode(bool isDarkMode)
{
    const QColor brand = AppTheme::brand(isDarkMode);
    m_runButton->setIcon(AppIcons::icon(m_isRunningAudit ? FlagGlyphs::hourglass : AppIcons::analytics,
        QColor::fromRgba(AppTheme::tokens(isDarkMode).filledButtonForeground), 20));
    m_exportButton->setIcon(AppIcons::icon(FlagGlyphs::download, brand, 20));
    m_filterBar->applyTheme(isDarkMode);
    // Idle outlined buttons are see-through with the brand's border; only hover, focus and a
    // filter in force ("Date Filter") fill them.
    const QString outlined = QStringLiteral(
        "QPushButton[variant=\"outlined\"]{background:transparent;border:1.5px solid %1;color:%1;border-radius:10px;"
        "padding:8px 16px;font-weight:600;}"
        "QPushButton[variant=\"outlined\"]:hover,QPushButton[variant=\"outlined\"]:focus{background:%2;}"
        "QPushButton[variant=\"outlined\"]:pressed{background:%4;}"
        "QPushButton[variant=\"outlined\"]:disabled{border-color:%3;color:%3;}"
        "QPushButton[variant=\"outlined\"][highlighted=\"true\"]{background:%2;}");
    // Placeholders: %1 is the brand colour for border and text, %2 the hover, focus and
    // highlighted fill, %3 the disabled colour, and %4 the pressed fill.
    setStyleSheet(outlined.arg(brand.name(),
        isDarkMode ? QStringLiteral("rgba(107,167,242,0.18)") : QStringLiteral("rgba(31,50,79,0.08)"),
        isDarkMode ? QStringLiteral("rgba(255,255,255,0.3)") : QStringLiteral("rgba(0,0,0,0.25)"),
        isDarkMode ? QStringLiteral("rgba(107,167,242,0.28)") : QStringLiteral("rgba(31,50,79,0.16)")));
    update();
    // Every child is repainted, not only this widget.
    for (auto *w : findChildren<QWidget *>())
        w->update();
}

// Sets every control from the member fields and can be called any number of times. It neither
// loads nor filters; it only reads the loaded set, the filtered order and the progress fields,
// then places the summary panel.
void FlagsContentWidget::refresh()
{
    const bool hasFlags = !m_allFlags->flags.empty();
    m_badge->setVisible(hasFlags);
    // The badge counts every loaded finding, not the filtered ones: with 12 loaded and 3 shown it
    // reads ⚑ 12.
    m_badge->setText(QStringLiteral("⚑ ") + QString::number(m_allFlags->flags.size()));
    m_badge->setAccessibleName(DisplayFormat::counted(
        qint64(m_allFlags->flags.size()), QStringLiteral("finding"), QStringLiteral("findings")));

    const QColor onFilled = QColor::fromRgba(AppTheme::current().filledButtonForeground);
    if (m_isRunningAudit) {
        m_runButton->setText(QStringLiteral("Running Audit..."));
        m_runButton->setIcon(AppIcons::icon(FlagGlyphs::hourglass, onFilled, 20));
    } else {
        m_runButton->setText(QStringLiteral("Run Audit"));
        m_runButton->setIcon(AppIcons::icon(AppIcons::analytics, onFilled, 20));
    }
    m_runButton->setAccessibleName(m_runButton->text());
    // Also disabled while the bill count is being checked, so a second click cannot start a second
    // run.
    m_runButton->setEnabled(!m_isRunningAudit && !m_auditStarting);
    m_exportButton->setEnabled(hasFlags && !m_isExporting);
    m_summaryButton->setVisible(m_auditSeen && !m_showSummaryPanel && !m_isRunningAudit);

    m_runSection->showAudit({m_isRunningAudit, m_auditProgress, m_auditStage, m_auditLog, m_showAuditLog});
    m_runSection->showExport({m_isExporting, m_exportProgress, m_exportStatus});

    // Hidden during a run and when nothing is loaded.
    m_filterBar->setVisible(!m_isRunningAudit && hasFlags);
    // The date filter is shown as active when either end of the range is set.
    m_filterBar->showState(m_startDate || m_endDate, m_sortBy, m_selectedFlagType);

    // Loading takes priority over everything. The empty page needs no flags and no running audit.
    // noMatch needs the latest set to have been filtered; while a new set waits for its pass,
    // m_filteredSet differs from m_allFlags and the list page stays.
    QString page = QStringLiteral("list");
    if (m_isLoading)
        page = QStringLiteral("loading");
    else if (!hasFlags && !m_isRunningAudit)
        page = QStringLiteral("empty");
    else if (m_filteredOrder.empty() && hasFlags && m_filteredSet == m_allFlags)
        page = QStringLiteral("noMatch");
    m_listStates->showPage(page, qsizetype(m_filteredOrder.size()));
    m_list->setTabAnchor(m_filterBar->findChild<QWidget *>(QStringLiteral("typeMenu")));
    refreshPanel();
}

// Creates, places or removes the summary panel. Its inputs are copied from the current state only
// when it is created, so later loads do not change a panel that is already open. Closing it takes
// the panel out of the holder and schedules it for deletion.
void FlagsContentWidget::refreshPanel()
{
    // The window's width, not this widget's, is compared with panelMinWindowWidth.
    const bool wide = window()->width() >= panelMinWindowWidth;
    // Repeated here because refreshPanel is also called on resize and on dismiss, without refresh.
    m_summaryButton->setVisible(m_auditSeen && !m_showSummaryPanel && !m_isRunningAudit);
    if (!m_showSummaryPanel) {
        if (m_panel) {
            // takeWidget releases the panel from the holder before the panel is scheduled for
            // deletion.
            m_panelHolder->takeWidget();
            m_panel->deleteLater();
        }
        m_panelHolder->hide();
        return;
    }
    if (!m_panel) {
        AuditSummaryPanel::Inputs inputs;
        inputs.totalBills = m_totalBills;
        inputs.totalFlags = int(m_allFlags->flags.size());
        inputs.auditDuration = m_lastAuditDuration;
        inputs.rulesLoaded = m_rulesLoaded;
        inputs.flags = m_allFlags->flags;
        // Each callback holds a QPointer, so a panel action that fires after this widget is gone
        // does nothing.
        QPointer<FlagsContentWidget> self = this;
        inputs.onViewDateSummary = [self] {
            if (self)
                self->printLatestDateSummary();
        };
        inputs.onExport = [self] {
            if (self)
                self->exportAllDates();
        };
        inputs.onDismiss = [self] {
            if (!self)
                return;
            self->m_showSummaryPanel = false;
            self->refreshPanel();
        };
        inputs.onFilterByType = [self](const QString &type) {
            if (self)
                self->onFilterByType(type);
        };
        m_panel = new AuditSummaryPanel(std::move(inputs), m_panelAutoDismissMs);
        m_panelHolder->setWidget(m_panel);
        // The bill count is read again for the panel.
        [](QPointer<FlagsContentWidget> self, FindingsController &findings) -> QCoro::Task<void> {
            // Any error is swallowed, and the panel keeps the count from the last load. The new
            // count is applied only if both this widget and its panel still exist.
            try {
                auto task = findings.countBills();
                const int bills = co_await std::move(task);
                if (self && self->m_panel)
                    self->m_panel->setTotalBills(bills);
            } catch (...) {
            }
        }(self, m_findings);
    }
    // Beside the page on a wide window; over its right side on a narrow one, where there is no
    // room beside it: the summary is never withheld, and its close button puts it away.
    if (wide) {
        // Added only when it is missing from the row, so it is never added twice.
        if (m_row->indexOf(m_panelHolder) < 0)
            m_row->addWidget(m_panelHolder);
    } else {
        // Taken out of the layout and placed by hand over the right edge at full height, above its
        // siblings. For example, a 900-wide widget with a 400-wide holder puts the holder at x
        // 500.
        m_row->removeWidget(m_panelHolder);
        const int w = m_panelHolder->width();
        m_panelHolder->setGeometry(width() - w, 0, w, height());
        m_panelHolder->raise();
    }
    m_panelHolder->setVisible(true);
}

// ---- operations --------------------------------------------------------------------------------

QCoro::Task<void> FlagsContentWidget::_loadFlags()
{
    // Shows the loading page, fetches the findings, builds the shared set on a worker, then swaps
    // it in and refilters. On failure it only logs and keeps the previous set. After each
    // suspension it stops if the widget is gone.
    QPointer<FlagsContentWidget> self = this;
    m_isLoading = true;
    refresh();
    try {
        auto loading = m_findings.loadFindings();
        FindingsController::Findings findings = co_await std::move(loading);
        if (!self)
            co_return;
        // The search texts are prepared away from the window's thread.
        auto future = QtConcurrent::run([rows = std::move(findings.flags)]() mutable {
            // The rows are moved into the worker, so the list is not copied.
            return std::make_shared<const FlagFilter::FlagSet>(std::move(rows));
        });
        FlagFilter::SharedSet set = co_await future;
        if (!self)
            co_return;
        // m_isLoading is cleared before _applyFilters, so its refresh leaves the loading page.
        m_allFlags = std::move(set);
        m_totalBills = findings.totalBills;
        m_isLoading = false;
        _applyFilters();
    } catch (...) {
        DebugLog::write(QStringLiteral("Error loading flags: ") + exceptionMessage(std::current_exception()));
        if (self) {
            m_isLoading = false;
            refresh();
        }
    }
}

// Reloads quietly after the store has changed: no loading page, and it is skipped while this view
// loads or audits. Nothing is replaced when the flags and the bill count are unchanged, and a
// replacement keeps the scroll position.
QCoro::Task<void> FlagsContentWidget::followStoreChange()
{
    if (m_isLoading || m_isRunningAudit)
        co_return;
    QPointer<FlagsContentWidget> self = this;
    FindingsController::Findings findings;
    try {
        auto loading = m_findings.loadFindings();
        findings = co_await std::move(loading);
    } catch (...) {
        DebugLog::write(QStringLiteral("Error loading flags: ") + exceptionMessage(std::current_exception()));
        co_return;
    }
    // A load or an audit of this view started meanwhile shows its own result.
    if (!self || m_isLoading || m_isRunningAudit)
        co_return;
    // Unchanged data needs no redraw, so the cards and the scroll position stay as they are.
    if (m_allFlags && m_allFlags->flags == findings.flags && m_totalBills == findings.totalBills)
        co_return;
    auto future = QtConcurrent::run([rows = std::move(findings.flags)]() mutable {
        return std::make_shared<const FlagFilter::FlagSet>(std::move(rows));
    });
    FlagFilter::SharedSet set = co_await future;
    // Checked again after the worker, because a load or an audit may have begun during it.
    if (!self || m_isLoading || m_isRunningAudit)
        co_return;
    m_allFlags = std::move(set);
    m_totalBills = findings.totalBills;
    // Tells the next filter pass to restore the scroll position instead of jumping to the top.
    m_keepPlace = true;
    _applyFilters();
}

FlagFilter::Criteria FlagsContentWidget::criteria() const
{
    FlagFilter::Criteria c;
    c.search = m_filterBar->searchText();
    c.flagType = m_selectedFlagType;
    c.startDate = m_startDate;
    c.endDate = m_endDate;
    c.sortBy = m_sortBy;
    return c;
}

void FlagsContentWidget::_applyFilters()
{
    // Each call raises the generation, and a result that arrives after a newer call began is
    // dropped. For example, two quick keystrokes start passes 5 and 6; if 5 finishes last it is
    // ignored because m_filterGeneration is already 6.
    const quint64 generation = ++m_filterGeneration;
    // The set is captured by shared pointer, so a load that swaps m_allFlags meanwhile leaves this
    // pass intact, and m_filteredSet ends up as the set its order indexes into.
    FlagFilter::SharedSet set = m_allFlags;
    const FlagFilter::Criteria c = criteria();
    // Read and reset together, so the kept scroll place applies to this pass only.
    const bool keepPlace = std::exchange(m_keepPlace, false);
    // Filtering runs on a worker; only the latest pass is shown.
    QtConcurrent::run([set, c] {
        return FlagFilter::apply(*set, c);
    }).then(this, [this, generation, set, keepPlace](std::vector<int> order) {
        if (generation != m_filterGeneration)
            return;
        m_filteredSet = set;
        m_filteredOrder = std::move(order);
        // Read before setFlags rebuilds the cards, since the rebuild may change the scroll range.
        const int scrolled = m_page->verticalScrollBar()->value();
        m_list->setFlags(set, m_filteredOrder);
        if (keepPlace)
            m_page->verticalScrollBar()->setValue(scrolled);
        else
            m_list->scrollToTop();
        refresh();
        Q_EMIT filtersApplied();
    });
    // Refreshes at once so the controls follow the new criteria while the worker runs; the cards
    // change only when the result arrives.
    refresh();
}

void FlagsContentWidget::onFilterByType(const QString &flagType)
{
    // An empty type clears the type filter.
    m_selectedFlagType = flagType.isEmpty() ? std::nullopt : std::optional<QString>(flagType);
    _applyFilters();
}

void FlagsContentWidget::setSortBy(const QString &sortBy)
{
    m_sortBy = sortBy;
    _applyFilters();
}

void FlagsContentWidget::setDateRange(std::optional<QDateTime> start, std::optional<QDateTime> end)
{
    m_startDate = std::move(start);
    m_endDate = std::move(end);
    _applyFilters();
}

// Only the date parts of the current range seed the picker. The chosen days become a range from
// the earliest to the latest, each at midnight, and choosing no days clears the range. For
// example, picking days 12, 3 and 20 of one month filters from day 3 to day 20.
void FlagsContentWidget::_showDateFilterDialog()
{
    const std::optional<QDate> start = m_startDate ? std::optional<QDate>(m_startDate->date()) : std::nullopt;
    const std::optional<QDate> end = m_endDate ? std::optional<QDate>(m_endDate->date()) : std::nullopt;
    QPointer<FlagsContentWidget> self = this;
    auto onApply = [self](QList<QDate> days) {
        if (!self)
            return;
        if (days.isEmpty()) {
            self->setDateRange(std::nullopt, std::nullopt);
            return;
        }
        std::sort(days.begin(), days.end());
        self->setDateRange(QDateTime(days.first(), QTime(0, 0)), QDateTime(days.last(), QTime(0, 0)));
    };
    // An injected picker replaces the calendar dialog and receives the same apply callback.
    if (m_datePicker) {
        m_datePicker(this, start, end, onApply);
        return;
    }
    QSet<QDate> initial;
    for (const std::optional<QDate> &day : {start, end})
        if (day)
            initial.insert(*day);
    FilterCalendarDialog::open(this, initial, m_context.now().date(),
        [onApply](const QSet<QDate> &days) { onApply(QList<QDate>(days.begin(), days.end())); });
}

// Counts the bills first and refuses to run with none. It then clears the previous run's progress,
// streams progress into the run section, reloads the flags when the controller finishes, and opens
// the summary panel. The duration covers the controller's run but not the bill count or the
// reload.
QCoro::Task<void> FlagsContentWidget::_runAudit()
{
    // m_auditStarting covers the bill count, before m_isRunningAudit is set, so a click during
    // that gap returns here.
    if (m_isRunningAudit || m_auditStarting)
        co_return;
    QPointer<FlagsContentWidget> self = this;
    FindingsController &findings = m_findings;
    m_auditStarting = true;
    refresh();
    int bills = 0;
    try {
        auto task = findings.countBills();
        bills = co_await std::move(task);
    } catch (...) {
        DebugLog::write(QStringLiteral("Audit error: ") + exceptionMessage(std::current_exception()));
    }
    if (!self)
        co_return;
    m_auditStarting = false;
    if (bills == 0) {
        notify(QStringLiteral("No bills uploaded. Please upload bills before running an audit."), kAmber, 4000);
        refresh();
        co_return;
    }
    m_isRunningAudit = true;
    m_auditProgress = 0;
    m_auditStage = QStringLiteral("Initializing...");
    m_auditLog.clear();
    // The log opens and the previous summary closes for the new run.
    m_showAuditLog = true;
    m_showSummaryPanel = false;
    refresh();
    QElapsedTimer clock;
    clock.start();

    // Progress is written and refreshed only while the widget still exists, and each update is
    // also sent out through auditProgressed.
    auto running = findings.runAudit([self](double progress, const QString &stage, const QString &log) {
        if (!self)
            return;
        self->m_auditProgress = progress;
        self->m_auditStage = stage;
        self->m_auditLog = log;
        self->refresh();
        Q_EMIT self->auditProgressed(progress, stage);
    });
    const FindingsController::AuditOutcome outcome = co_await std::move(running);
    if (!self)
        co_return;
    // A failure is logged and the flags are still reloaded, but the rules count keeps its earlier
    // value.
    if (outcome.failure)
        DebugLog::write(QStringLiteral("Audit error: ") + *outcome.failure);
    else
        m_rulesLoaded = int(outcome.rulesLoaded);
    m_lastAuditDuration = double(clock.elapsed()) / 1000.0;
    // A new run reuses flag ids, so what cards remembered no longer applies.
    m_list->forgetCardStates();
    // m_isRunningAudit stays true during this reload, so followStoreChange skips it and the filter
    // bar stays hidden until the run is marked finished.
    auto load = _loadFlags();
    co_await std::move(load);
    if (!self)
        co_return;
    // The panel opens even after a failure and shows whatever was loaded.
    m_showSummaryPanel = true;
    m_auditSeen = true;
    if (outcome.failure)
        notify(QStringLiteral("❌ Audit failed: ") + *outcome.failure, kRed, 5000);
    m_isRunningAudit = false;
    refresh();
    Q_EMIT auditFinished();
}

// Opens a local file or folder with the injected opener when there is one, and otherwise with the
// desktop's default handler.
void FlagsContentWidget::openUrl(const QString &path) const
{
    if (m_openUrl)
        m_openUrl(QUrl::fromLocalFile(path));
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Writes one merged report of every date and shows progress as the fraction of dates done; date 3
// of 4 shows 0.75. On success it offers to open the file and, half a second later, the folder. The
// finished state stays on screen for half a second before it resets.
QCoro::Task<void> FlagsContentWidget::exportAllDates()
{
    if (m_isExporting)
        co_return;
    QPointer<FlagsContentWidget> self = this;
    FindingsController &findings = m_findings;
    m_isExporting = true;
    m_exportProgress = 0;
    m_exportStatus = QStringLiteral("Preparing export...");
    refresh();
    notify(QStringLiteral("📄 Generating merged report..."), kNeutral, 2000, {}, {}, true);
    std::optional<QString> failure;
    QString path;
    QString exportsDir;
    try {
        auto task = findings.exportAllDates([self](int current, int total) {
            // A total of zero or less is ignored, which also keeps the division from being by
            // zero.
            if (!self || total <= 0)
                return;
            self->m_exportProgress = double(current) / double(total);
            self->m_exportStatus = QStringLiteral("Processing date %1 of %2...").arg(current).arg(total);
            self->refresh();
        });
        path = co_await std::move(task);
        exportsDir = findings.exportsDir();
    } catch (...) {
        failure = exceptionMessage(std::current_exception());
    }
    if (self) {
        if (failure) {
            notify(QStringLiteral("❌ Export failed: ") + *failure, kRed, 4000);
        } else {
            m_exportProgress = 1;
            m_exportStatus = QStringLiteral("Complete!");
            refresh();
            notify(QStringLiteral("✅ Export Complete: ") + QDir::toNativeSeparators(path), kGreen, 6000,
                QStringLiteral("Open"), [self, path] {
                    if (self)
                        self->openUrl(path);
                });
            // With this as the context, the delayed notice is dropped if the widget is destroyed
            // before it fires.
            QTimer::singleShot(500, this, [this, exportsDir] {
                notify(QStringLiteral("📂 Open export folder?"), kNavy, 4000, QStringLiteral("Open Folder"),
                    [self = QPointer<FlagsContentWidget>(this), exportsDir] {
                        if (self)
                            self->openUrl(exportsDir);
                    });
            });
            Q_EMIT exportFinished(path);
        }
        // The wait also runs after a failure, before the export state is cleared.
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    }
    if (!self)
        co_return;
    // Reached after failures too, so the export button becomes usable again.
    m_isExporting = false;
    m_exportProgress = 0;
    m_exportStatus.clear();
    refresh();
}

// Builds the summary of the latest visit date and prints it through the injected printer or a PDF
// print job. No date gives a notice, and an error gives a failure notice.
QCoro::Task<void> FlagsContentWidget::printLatestDateSummary()
{
    QPointer<FlagsContentWidget> self = this;
    std::optional<QString> failure;
    try {
        auto task = m_findings.latestDateSummary();
        const std::optional<QString> path = co_await std::move(task);
        if (!self)
            co_return;
        if (!path) {
            notify(QStringLiteral("No visit dates found"), kNeutral, 4000);
            co_return;
        }
        if (m_print)
            m_print(this, *path);
        else
            PdfPrintJob::start(this, *path);
    } catch (...) {
        failure = exceptionMessage(std::current_exception());
    }
    if (self && failure)
        notify(QStringLiteral("❌ Failed to generate report: ") + *failure, kRed, 4000);
}

// Deletes by id, then reloads everything rather than removing the card locally. The flag is taken
// by value so it lives on through the suspensions. A reload failure is handled inside _loadFlags,
// so it still reports Finding deleted.
QCoro::Task<void> FlagsContentWidget::_handleDeleteFlag(FlagsLocalData flag)
{
    QPointer<FlagsContentWidget> self = this;
    std::optional<QString> failure;
    try {
        auto task = m_findings.deleteFlag(flag.id);
        co_await std::move(task);
        if (!self)
            co_return;
        auto load = _loadFlags();
        co_await std::move(load);
    } catch (...) {
        failure = exceptionMessage(std::current_exception());
    }
    // Logged even when the widget is gone; only the notice needs the widget.
    if (failure)
        DebugLog::write(QStringLiteral("Error deleting flag: ") + *failure);
    if (!self)
        co_return;
    if (failure)
        notify(QStringLiteral("The finding could not be deleted: ") + *failure, kRed, 3000);
    else
        notify(QStringLiteral("Finding deleted"), kGreen, 2000);
}

// Queues a notice on this widget. The duration is scaled by the context's toast time scale, so
// 4000 ms at a scale of 0.5 lasts 2000 ms.
void FlagsContentWidget::notify(
    const QString &text, QRgb colour, int ms, const QString &actionLabel, std::function<void()> action, bool spinner)
{
    ActionNotice::Message message;
    message.text = text;
    message.background = QColor::fromRgba(colour);
    message.durationMs = int(ms * m_context.toastTimeScale());
    message.actionLabel = actionLabel;
    message.action = std::move(action);
    message.spinner = spinner;
    ActionNotice::enqueue(this, std::move(message));
}

// ---- events ------------------------------------------------------------------------------------

void FlagsContentWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loads only on the first show; later shows keep their data and depend on the explicit
    // reloads.
    if (m_firstShown)
        return;
    m_firstShown = true;
    _loadFlags();
}

bool FlagsContentWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Compares the room inside the page margins with the run and export buttons plus the spacing
    // between them. For example, a 300-wide viewport with margins of 24 and 4 leaves 272, so
    // buttons of 140 and 130 with spacing 12 (282) are stacked.
    if (watched == m_page->viewport() && event->type() == QEvent::Resize) {
        const QMargins margins = m_page->widget()->layout()->contentsMargins();
        const int room = m_page->viewport()->width() - margins.left() - margins.right();
        const int sideBySide
            = m_runButton->sizeHint().width() + m_actions->spacing() + m_exportButton->sizeHint().width();
        m_actions->setDirection(room >= sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }
    // The event is always passed on, never consumed.
    return QWidget::eventFilter(watched, event);
}

void FlagsContentWidget::resizeEvent(QResizeEvent *event)
{
    // A resize only decides whether the summary panel fits; the list stays as loaded.
    QWidget::resizeEvent(event);
    // Runs on every resize so that the overlay placement keeps following this widget's height and
    // right edge.
    refreshPanel();
}
