#include "ui/findings/flags_content_widget.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/app_database.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "models/flag_type_table.h"
#include "services/audit/audit_service.h"
#include "services/reports/summary_thread_runner.h"
#include "services/vault/local_vault_service.h"
#include "ui/controls/animated_progress_ring.h"
#include "ui/controls/circular_progress.h"
#include "ui/findings/audit_summary_panel.h"
#include "ui/findings/filter_calendar_dialog.h"
#include "ui/findings/flag_list_view.h"
#include "ui/findings/flag_type_style.h"
#include "ui/findings/pdf_print_job.h"
#include "ui/notifications/action_notice.h"
#include "ui/shell/app_context.h"
#include "ui/viewer/file_preview_modal.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {
constexpr QRgb kAmber = 0xFFFFA000;
constexpr QRgb kRed = 0xFFE53935;
constexpr QRgb kGreen = 0xFF4CAF50;
constexpr QRgb kNavy = 0xFF1F324F;
constexpr QRgb kNeutral = 0xFF323232;

/// The type menu's entries: label and type text (none for "All Types").
const QList<QPair<QString, QString>> &typeEntries()
{
    static const QList<QPair<QString, QString>> entries = [] {
        QList<QPair<QString, QString>> e {{QStringLiteral("All Types"), QString()}};
        for (const char *name : {"MISSING_EOB", "DUPLICATE", "DOUBLE_CHARGE", "PATIENT_SHARE_MISMATCH",
                 "DENIED_SERVICE", "SERVICE_NOT_ON_EOB"}) {
            const QString type = QString::fromLatin1(name);
            e.append({FlagTypeTable::find(type).title, type});
        }
        return e;
    }();
    return entries;
}

QPushButton *outlinedButton(const QIcon &icon, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(icon, text, parent);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

FlagsContentWidget::FlagsContentWidget(AppContext &context, AppDatabase &database, QWidget *parent)
    : QWidget(parent), m_context(context), m_db(database), m_flagsDao(database), m_billsDao(database)
{
    setObjectName(QStringLiteral("flags"));
    setAccessibleName(QStringLiteral("Flags & Summaries"));
    m_allFlags = std::make_shared<const FlagFilter::FlagSet>(std::vector<FlagsLocalData> {});
    m_filteredSet = m_allFlags;
    buildUi();
    refresh();
}

FlagsContentWidget::~FlagsContentWidget() = default;

FlagCardHooks FlagsContentWidget::cardHooks() const
{
    FlagCardHooks hooks;
    hooks.database = &m_db;
    hooks.openPreview
        = m_openPreview ? m_openPreview : [](const QStringList &paths, const QString &title, QWidget *parent) {
              auto *dialog = new FilePreviewModal(paths, title, parent);
              dialog->setAttribute(Qt::WA_DeleteOnClose);
              dialog->open();
          };
    hooks.confirm = m_confirm;
    return hooks;
}

void FlagsContentWidget::setFilePreviewOpener(FlagCardHooks::PreviewFn open)
{
    m_openPreview = std::move(open);
    m_list->setHooks(cardHooks());
}

void FlagsContentWidget::setConfirm(FlagCardHooks::ConfirmFn confirm)
{
    m_confirm = std::move(confirm);
    m_list->setHooks(cardHooks());
}

const std::vector<FlagsLocalData> &FlagsContentWidget::allFlags() const
{
    return m_allFlags->flags;
}

std::vector<FlagsLocalData> FlagsContentWidget::filteredFlags() const
{
    std::vector<FlagsLocalData> rows;
    rows.reserve(m_filteredOrder.size());
    for (int i : m_filteredOrder)
        rows.push_back(m_filteredSet->flags[size_t(i)]);
    return rows;
}

bool FlagsContentWidget::isShown() const
{
    return isVisible();
}

// ---- layout ------------------------------------------------------------------------------------

void FlagsContentWidget::buildUi()
{
    const bool dark = AppTheme::isDark();
    const QColor brand = AppTheme::brand(dark);
    auto *row = new QHBoxLayout(this);
    // The view takes the room the window gives it; a long log or status line never widens the window.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->setContentsMargins(32, 28, 24, 16);
    row->setSpacing(24);
    auto *main = new QVBoxLayout;
    main->setSpacing(14);
    row->addLayout(main, 1);

    // Header.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("Flags & Summaries"), this);
    title->setObjectName(QStringLiteral("sectionHeading"));
    AppFonts::apply(title, AppTypography::headline, "headline");
    auto *subtitle = new QLabel(QStringLiteral("Detected issues from your audit runs"), this);
    AppFonts::apply(subtitle, AppTypography::body, "muted");
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("flagCountBadge"));
    m_badge->setStyleSheet(QStringLiteral("QLabel{background:#E53935;color:white;border-radius:14px;padding:4px 12px;"
                                          "font-weight:bold;}"));
    header->addWidget(m_badge, 0, Qt::AlignTop);
    main->addLayout(header);

    // Actions.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_runButton = new QPushButton(this);
    m_runButton->setObjectName(QStringLiteral("walkthrough_run_audit"));
    m_runButton->setProperty("variant", QStringLiteral("filled"));
    m_runButton->setCursor(Qt::PointingHandCursor);
    m_runButton->setIconSize(QSize(20, 20));
    m_runButton->setAutoDefault(true);
    connect(m_runButton, &QPushButton::clicked, this, [this] { _runAudit(); });
    m_exportButton = outlinedButton(QIcon(), QStringLiteral("Export Report"), this);
    m_exportButton->setObjectName(QStringLiteral("walkthrough_export"));
    m_exportButton->setAccessibleName(QStringLiteral("Export Report"));
    m_exportButton->setIconSize(QSize(20, 20));
    m_exportButton->setAutoDefault(true);
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportAllDates(); });
    actions->addWidget(m_runButton);
    actions->addWidget(m_exportButton);
    actions->addStretch(1);
    main->addLayout(actions);

    // Audit progress.
    m_progressSection = new QWidget(this);
    m_progressSection->setObjectName(QStringLiteral("auditProgressSection"));
    auto *progressRow = new QHBoxLayout(m_progressSection);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(16);
    m_ring = new AnimatedProgressRing(m_progressSection);
    progressRow->addWidget(m_ring);
    auto *progressTexts = new QVBoxLayout;
    progressTexts->addStretch(1);
    m_stageLabel = new QLabel(m_progressSection);
    m_stageLabel->setObjectName(QStringLiteral("auditStage"));
    AppFonts::apply(m_stageLabel, AppTypography::body, "title");
    m_stageLabel->setFont(AppFonts::font(AppTypography::body, 16, QFont::Bold));
    // Bold labels report an oversized width hint here; they take the width the column gives.
    m_stageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *processing = new QLabel(QStringLiteral("Processing your billing data..."), m_progressSection);
    AppFonts::apply(processing, AppTypography::body, "muted");
    progressTexts->addWidget(m_stageLabel);
    progressTexts->addWidget(processing);
    progressTexts->addStretch(1);
    progressRow->addLayout(progressTexts, 1);
    main->addWidget(m_progressSection);

    // Export progress.
    m_exportSection = new QWidget(this);
    m_exportSection->setObjectName(QStringLiteral("exportProgressSection"));
    auto *exportColumn = new QVBoxLayout(m_exportSection);
    exportColumn->setContentsMargins(0, 0, 0, 0);
    exportColumn->setSpacing(6);
    auto *exportLine = new QHBoxLayout;
    auto *spinner = new CircularProgress(m_exportSection);
    spinner->setFixedSize(20, 20);
    exportLine->addWidget(spinner);
    m_exportStatusLabel = new QLabel(m_exportSection);
    AppFonts::apply(m_exportStatusLabel, AppTypography::body, "body");
    exportLine->addWidget(m_exportStatusLabel, 1);
    m_exportPercent = new QLabel(m_exportSection);
    AppFonts::apply(m_exportPercent, AppTypography::body, "label");
    exportLine->addWidget(m_exportPercent);
    exportColumn->addLayout(exportLine);
    m_exportBar = new QProgressBar(m_exportSection);
    m_exportBar->setRange(0, 1000);
    m_exportBar->setTextVisible(false);
    m_exportBar->setFixedHeight(6);
    m_exportBar->setAccessibleName(QStringLiteral("Export progress"));
    exportColumn->addWidget(m_exportBar);
    main->addWidget(m_exportSection);

    // Audit log.
    m_logSection = new QWidget(this);
    auto *logColumn = new QVBoxLayout(m_logSection);
    logColumn->setContentsMargins(0, 0, 0, 0);
    logColumn->setSpacing(4);
    m_logToggle = new QPushButton(m_logSection);
    m_logToggle->setObjectName(QStringLiteral("auditLogToggle"));
    m_logToggle->setProperty("variant", QStringLiteral("text"));
    m_logToggle->setCursor(Qt::PointingHandCursor);
    connect(m_logToggle, &QPushButton::clicked, this, [this] {
        m_showAuditLog = !m_showAuditLog;
        refresh();
    });
    logColumn->addWidget(m_logToggle, 0, Qt::AlignLeft);
    m_logBox = new QPlainTextEdit(m_logSection);
    m_logBox->setObjectName(QStringLiteral("auditLog"));
    m_logBox->setAccessibleName(QStringLiteral("Audit log"));
    m_logBox->setReadOnly(true);
    m_logBox->setMaximumHeight(170);
    m_logBox->setFont(QFont(QStringLiteral("monospace"), 9));
    m_logBox->setStyleSheet(
        QStringLiteral("QPlainTextEdit{background:%1;border-radius:8px;border:1px solid %2;padding:6px;}")
            .arg(dark ? QStringLiteral("#1B1B1B") : QStringLiteral("#F5F5F5"),
                dark ? QStringLiteral("rgba(255,255,255,0.1)") : QStringLiteral("rgba(0,0,0,0.08)")));
    logColumn->addWidget(m_logBox);
    main->addWidget(m_logSection);

    m_searchBar = buildSearchBar();
    main->addWidget(m_searchBar);
    main->addWidget(buildListStates(), 1);
    Q_UNUSED(brand);

    // Summary panel beside the list.
    m_panelHolder = new QScrollArea(this);
    m_panelHolder->setObjectName(QStringLiteral("summaryPanelHolder"));
    m_panelHolder->setWidgetResizable(true);
    m_panelHolder->setFrameShape(QFrame::NoFrame);
    m_panelHolder->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panelHolder->setFixedWidth(AuditSummaryPanel::panelWidth + 12);
    m_panelHolder->hide();
    // The whole height of the view: the panel is taller than its header, and scrolls on short windows.
    row->addWidget(m_panelHolder);
    setDarkMode(dark);
}

QWidget *FlagsContentWidget::buildSearchBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("flagSearchBar"));
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("flagSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search issues..."));
    m_search->setAccessibleName(QStringLiteral("Search issues"));
    m_search->setClearButtonEnabled(true);
    // Room for the placeholder beside the summary panel on a narrow window.
    m_search->setMinimumWidth(170);
    m_search->addAction(
        AppIcons::icon(AppIcons::search, AppTheme::faded(AppTheme::isDark()), 18), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this] { _applyFilters(); });
    line->addWidget(m_search, 1);
    m_dateButton = outlinedButton(QIcon(), QStringLiteral("Filter by Date"), bar);
    m_dateButton->setObjectName(QStringLiteral("dateFilterButton"));
    connect(m_dateButton, &QPushButton::clicked, this, &FlagsContentWidget::_showDateFilterDialog);
    line->addWidget(m_dateButton);
    m_sortMenu = new QComboBox(bar);
    m_sortMenu->setObjectName(QStringLiteral("sortMenu"));
    m_sortMenu->setAccessibleName(QStringLiteral("Sort"));
    m_sortMenu->addItem(QStringLiteral("Sort: Date"), QStringLiteral("Date"));
    m_sortMenu->addItem(QStringLiteral("Sort: Type"), QStringLiteral("Type"));
    connect(m_sortMenu, &QComboBox::activated, this,
        [this](int index) { setSortBy(m_sortMenu->itemData(index).toString()); });
    line->addWidget(m_sortMenu);
    m_typeMenu = new QComboBox(bar);
    m_typeMenu->setObjectName(QStringLiteral("typeMenu"));
    m_typeMenu->setAccessibleName(QStringLiteral("Filter by type"));
    m_typeMenu->setPlaceholderText(QStringLiteral("Filter: All"));
    // Sized to a short label, not the longest type: "Patient Share Mismatch" widened the bar until
    // a window with the summary panel could no longer be made narrower than 1100.
    m_typeMenu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_typeMenu->setMinimumContentsLength(11);
    for (const auto &[label, type] : typeEntries())
        m_typeMenu->addItem(label, type);
    m_typeMenu->setCurrentIndex(-1);
    connect(m_typeMenu, &QComboBox::activated, this,
        [this](int index) { onFilterByType(m_typeMenu->itemData(index).toString()); });
    line->addWidget(m_typeMenu);
    return bar;
}

QWidget *FlagsContentWidget::buildListStates()
{
    m_listStates = new QStackedWidget(this);
    m_listStates->setObjectName(QStringLiteral("flagListStates"));

    auto *loading = new QWidget(m_listStates);
    loading->setObjectName(QStringLiteral("loading"));
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new CircularProgress(loading), 0, Qt::AlignHCenter);
    loadingColumn->addStretch(2);
    m_listStates->addWidget(loading);

    auto *empty = new QWidget(m_listStates);
    empty->setObjectName(QStringLiteral("empty"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    auto *shield = new QLabel(empty);
    shield->setPixmap(AppIcons::pixmap(AppIcons::verifiedUser, QColor(kGreen), 72, devicePixelRatioF()));
    shield->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(shield);
    auto *allClear = new QLabel(QStringLiteral("All Clear!"), empty);
    AppFonts::apply(allClear, AppTypography::body, "title");
    allClear->setFont(AppFonts::font(AppTypography::body, 22, QFont::Bold));
    allClear->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(allClear);
    auto *emptyText
        = new QLabel(QStringLiteral("No issues found in your latest audit.\nEverything looks great."), empty);
    AppFonts::apply(emptyText, AppTypography::body, "muted");
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    auto *again = new QPushButton(
        AppIcons::icon(AppIcons::analytics, Qt::white, 20), QStringLiteral("Run Another Audit"), empty);
    again->setObjectName(QStringLiteral("runAnotherAudit"));
    again->setProperty("variant", QStringLiteral("filled"));
    again->setCursor(Qt::PointingHandCursor);
    again->setAutoDefault(true);
    connect(again, &QPushButton::clicked, this, [this] { _runAudit(); });
    emptyColumn->addWidget(again, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(2);
    m_listStates->addWidget(empty);

    auto *noMatch = new QWidget(m_listStates);
    noMatch->setObjectName(QStringLiteral("noMatch"));
    auto *noMatchColumn = new QVBoxLayout(noMatch);
    noMatchColumn->addStretch(1);
    auto *off = new QLabel(noMatch);
    off->setPixmap(
        AppIcons::pixmap(FlagGlyphs::searchOff, AppTheme::faded(AppTheme::isDark()), 56, devicePixelRatioF()));
    off->setAlignment(Qt::AlignCenter);
    noMatchColumn->addWidget(off);
    auto *noMatchText = new QLabel(QStringLiteral("No flags match your search"), noMatch);
    AppFonts::apply(noMatchText, AppTypography::body, "muted");
    noMatchText->setAlignment(Qt::AlignCenter);
    noMatchColumn->addWidget(noMatchText);
    noMatchColumn->addStretch(2);
    m_listStates->addWidget(noMatch);

    auto *listPage = new QWidget(m_listStates);
    listPage->setObjectName(QStringLiteral("list"));
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(10);
    m_listHeading = new QLabel(listPage);
    m_listHeading->setObjectName(QStringLiteral("detectedIssuesHeading"));
    AppFonts::apply(m_listHeading, AppTypography::body, "title");
    m_listHeading->setFont(AppFonts::font(AppTypography::body, 17, QFont::Bold));
    m_listHeading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    listColumn->addWidget(m_listHeading);
    m_list = new FlagListView(cardHooks(), listPage);
    connect(
        m_list, &FlagListView::deleteRequested, this, [this](const FlagsLocalData &flag) { _handleDeleteFlag(flag); });
    listColumn->addWidget(m_list, 1);
    m_listStates->addWidget(listPage);
    return m_listStates;
}

QString FlagsContentWidget::listState() const
{
    return m_listStates->currentWidget()->objectName();
}

void FlagsContentWidget::setDarkMode(bool isDarkMode)
{
    const QColor brand = AppTheme::brand(isDarkMode);
    m_runButton->setIcon(AppIcons::icon(m_isRunningAudit ? FlagGlyphs::hourglass : AppIcons::analytics,
        QColor::fromRgba(AppTheme::tokens(isDarkMode).filledButtonForeground), 20));
    m_exportButton->setIcon(AppIcons::icon(FlagGlyphs::download, brand, 20));
    m_dateButton->setIcon(AppIcons::icon(FlagGlyphs::calendar, brand, 18));
    const QString outlined = QStringLiteral(
        "QPushButton[variant=\"outlined\"]{background:transparent;border:1.5px solid %1;color:%1;border-radius:10px;"
        "padding:8px 16px;font-weight:600;}"
        "QPushButton[variant=\"outlined\"]:hover,QPushButton[variant=\"outlined\"]:focus{background:%2;}"
        "QPushButton[variant=\"outlined\"]:disabled{border-color:%3;color:%3;}"
        "QPushButton[highlighted=\"true\"]{background:%2;}");
    setStyleSheet(outlined.arg(brand.name(),
        isDarkMode ? QStringLiteral("rgba(107,167,242,0.18)") : QStringLiteral("rgba(31,50,79,0.08)"),
        isDarkMode ? QStringLiteral("rgba(255,255,255,0.3)") : QStringLiteral("rgba(0,0,0,0.25)")));
    update();
    for (auto *w : findChildren<QWidget *>())
        w->update();
    if (m_allFlags->flags.empty() && !m_isLoading && m_firstShown)
        _loadFlags();
}

void FlagsContentWidget::refresh()
{
    const bool hasFlags = !m_allFlags->flags.empty();
    m_badge->setVisible(hasFlags);
    m_badge->setText(QStringLiteral("⚑ ") + QString::number(m_allFlags->flags.size()));
    m_badge->setAccessibleName(QString::number(m_allFlags->flags.size()) + QStringLiteral(" flags"));

    const QColor onFilled = QColor::fromRgba(AppTheme::current().filledButtonForeground);
    if (m_isRunningAudit) {
        m_runButton->setText(QStringLiteral("Running Audit..."));
        m_runButton->setIcon(AppIcons::icon(FlagGlyphs::hourglass, onFilled, 20));
    } else {
        m_runButton->setText(QStringLiteral("Run Audit"));
        m_runButton->setIcon(AppIcons::icon(AppIcons::analytics, onFilled, 20));
    }
    m_runButton->setAccessibleName(m_runButton->text());
    m_runButton->setEnabled(!m_isRunningAudit && !m_auditStarting);
    m_exportButton->setEnabled(hasFlags && !m_isExporting);

    m_progressSection->setVisible(m_isRunningAudit || m_auditProgress > 0);
    m_ring->setProgress(m_auditProgress);
    m_ring->setRunning(m_isRunningAudit);
    m_stageLabel->setText(m_auditStage);

    m_exportSection->setVisible(m_isExporting || m_exportProgress > 0);
    m_exportStatusLabel->setText(m_exportStatus.isEmpty() ? QStringLiteral("Generating export...") : m_exportStatus);
    m_exportPercent->setText(QString::number(std::lround(m_exportProgress * 100)) + QLatin1Char('%'));
    m_exportBar->setValue(int(std::lround(m_exportProgress * 1000)));

    m_logSection->setVisible(!m_auditLog.isEmpty() || m_isRunningAudit);
    m_logToggle->setText(m_showAuditLog ? QStringLiteral("Hide Audit Log") : QStringLiteral("Show Audit Log"));
    m_logBox->setVisible(m_showAuditLog);
    const QString logText = m_auditLog.isEmpty() ? QStringLiteral("No logs yet.") : m_auditLog;
    if (m_logBox->toPlainText() != logText) {
        m_logBox->setPlainText(logText);
        m_logBox->verticalScrollBar()->setValue(m_logBox->verticalScrollBar()->maximum());
    }

    m_searchBar->setVisible(!m_isRunningAudit && hasFlags);
    const bool dated = m_startDate || m_endDate;
    m_dateButton->setText(dated ? QStringLiteral("Date Filter") : QStringLiteral("Filter by Date"));
    m_dateButton->setProperty("highlighted", dated);
    m_dateButton->style()->unpolish(m_dateButton);
    m_dateButton->style()->polish(m_dateButton);
    m_sortMenu->setCurrentIndex(m_sortBy == QLatin1String("Type") ? 1 : 0);
    int typeIndex = -1;
    for (int i = 1; i < m_typeMenu->count(); ++i)
        if (m_selectedFlagType && m_typeMenu->itemData(i).toString() == *m_selectedFlagType)
            typeIndex = i;
    // A type the menu does not list is shown by its title in the placeholder.
    m_typeMenu->setPlaceholderText(m_selectedFlagType && typeIndex < 0
            ? QStringLiteral("Filter: ") + FlagTypeStyle::forType(*m_selectedFlagType).title
            : QStringLiteral("Filter: All"));
    m_typeMenu->setCurrentIndex(typeIndex);

    QWidget *page = nullptr;
    if (m_isLoading)
        page = m_listStates->findChild<QWidget *>(QStringLiteral("loading"));
    else if (!hasFlags && !m_isRunningAudit)
        page = m_listStates->findChild<QWidget *>(QStringLiteral("empty"));
    else if (m_filteredOrder.empty() && hasFlags && m_filteredSet == m_allFlags)
        page = m_listStates->findChild<QWidget *>(QStringLiteral("noMatch"));
    else
        page = m_listStates->findChild<QWidget *>(QStringLiteral("list"));
    m_listStates->setCurrentWidget(page);
    m_listHeading->setText(
        QStringLiteral("Detected Issues (") + QString::number(m_filteredOrder.size()) + QLatin1Char(')'));
    m_list->setTabAnchor(m_typeMenu);
    refreshPanel();
}

void FlagsContentWidget::refreshPanel()
{
    const bool wide = window()->width() >= panelMinWindowWidth;
    if (!m_showSummaryPanel) {
        if (m_panel) {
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
        [](QPointer<FlagsContentWidget> self) -> QCoro::Task<void> {
            try {
                auto task = self->countBills();
                const int bills = co_await std::move(task);
                if (self && self->m_panel)
                    self->m_panel->setTotalBills(bills);
            } catch (...) {
            }
        }(self);
    }
    m_panelHolder->setVisible(wide);
}

// ---- operations --------------------------------------------------------------------------------

QCoro::Task<int> FlagsContentWidget::countBills()
{
    auto future = m_db.run([](SqlConnection &c) {
        const SqlValue count = c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"bills_local\""));
        return std::holds_alternative<qint64>(count) ? int(std::get<qint64>(count)) : 0;
    });
    const int count = co_await future;
    co_return count;
}

QCoro::Task<void> FlagsContentWidget::_loadFlags()
{
    QPointer<FlagsContentWidget> self = this;
    m_isLoading = true;
    refresh();
    try {
        auto flagsTask = m_flagsDao.getAllFlags();
        std::vector<FlagsLocalData> flags = co_await std::move(flagsTask);
        if (!self)
            co_return;
        auto billsTask = countBills();
        const int bills = co_await std::move(billsTask);
        // The search texts are prepared away from the window's thread.
        auto future = QtConcurrent::run([rows = std::move(flags)]() mutable {
            return std::make_shared<const FlagFilter::FlagSet>(std::move(rows));
        });
        FlagFilter::SharedSet set = co_await future;
        if (!self)
            co_return;
        m_allFlags = std::move(set);
        m_totalBills = bills;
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

FlagFilter::Criteria FlagsContentWidget::criteria() const
{
    FlagFilter::Criteria c;
    c.search = m_search->text();
    c.flagType = m_selectedFlagType;
    c.startDate = m_startDate;
    c.endDate = m_endDate;
    c.sortBy = m_sortBy;
    return c;
}

void FlagsContentWidget::_applyFilters()
{
    const quint64 generation = ++m_filterGeneration;
    FlagFilter::SharedSet set = m_allFlags;
    const FlagFilter::Criteria c = criteria();
    // Filtering runs on a worker; only the latest pass is shown.
    QtConcurrent::run([set, c] {
        return FlagFilter::apply(*set, c);
    }).then(this, [this, generation, set](std::vector<int> order) {
        if (generation != m_filterGeneration)
            return;
        m_filteredSet = set;
        m_filteredOrder = std::move(order);
        m_list->setFlags(set, m_filteredOrder);
        m_list->verticalScrollBar()->setValue(0);
        refresh();
        Q_EMIT filtersApplied();
    });
    refresh();
}

void FlagsContentWidget::onFilterByType(const QString &flagType)
{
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

QCoro::Task<void> FlagsContentWidget::_runAudit()
{
    if (m_isRunningAudit || m_auditStarting)
        co_return;
    QPointer<FlagsContentWidget> self = this;
    m_auditStarting = true;
    refresh();
    int bills = 0;
    try {
        auto task = countBills();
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
    m_showAuditLog = true;
    m_showSummaryPanel = false;
    refresh();
    QElapsedTimer clock;
    clock.start();

    std::optional<QString> failure;
    int ruleCount = 0;
    try {
        // The count shown is the one the run's rules stage loaded: the folder is read once.
        AuditService audit(m_db, m_context.notifications(), LocalVaultService(m_context.prefs()));
        auto auditTask = audit.runAudit([self](double progress, const QString &stage, const QString &log) {
            if (!self)
                return;
            self->m_auditProgress = progress;
            self->m_auditStage = stage;
            self->m_auditLog = log;
            self->refresh();
            Q_EMIT self->auditProgressed(progress, stage);
        });
        co_await std::move(auditTask);
        ruleCount = int(audit.rulesLoaded());
    } catch (...) {
        failure = exceptionMessage(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        DebugLog::write(QStringLiteral("Audit error: ") + *failure);
    else
        m_rulesLoaded = ruleCount;
    m_lastAuditDuration = double(clock.elapsed()) / 1000.0;
    // A new run reuses flag ids, so what cards remembered no longer applies.
    m_list->forgetCardStates();
    auto load = _loadFlags();
    co_await std::move(load);
    if (!self)
        co_return;
    m_showSummaryPanel = true;
    if (failure)
        notify(QStringLiteral("❌ Audit failed: ") + *failure, kRed, 5000);
    m_isRunningAudit = false;
    refresh();
    Q_EMIT auditFinished();
}

QCoro::Task<void> FlagsContentWidget::exportAllDates()
{
    if (m_isExporting)
        co_return;
    QPointer<FlagsContentWidget> self = this;
    m_isExporting = true;
    m_exportProgress = 0;
    m_exportStatus = QStringLiteral("Preparing export...");
    refresh();
    notify(QStringLiteral("📄 Generating merged report..."), kNeutral, 2000, {}, {}, true);
    std::optional<QString> failure;
    QString path;
    QString exportsDir;
    try {
        SummaryThreadRunner runner(m_db, LocalVaultService(m_context.prefs()));
        auto task = runner.generateAllDatesMergedPdf([self](int current, int total) {
            if (!self || total <= 0)
                return;
            self->m_exportProgress = double(current) / double(total);
            self->m_exportStatus = QStringLiteral("Processing date %1 of %2...").arg(current).arg(total);
            self->refresh();
        });
        path = co_await std::move(task);
        exportsDir = LocalVaultService(m_context.prefs()).getExportsDir();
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
                        self->m_openUrl ? self->m_openUrl(QUrl::fromLocalFile(path))
                                        : void(QDesktopServices::openUrl(QUrl::fromLocalFile(path)));
                });
            QTimer::singleShot(500, this, [this, exportsDir] {
                notify(QStringLiteral("📂 Open export folder?"), kNavy, 4000, QStringLiteral("Open Folder"),
                    [self = QPointer<FlagsContentWidget>(this), exportsDir] {
                        if (self)
                            self->m_openUrl ? self->m_openUrl(QUrl::fromLocalFile(exportsDir))
                                            : void(QDesktopServices::openUrl(QUrl::fromLocalFile(exportsDir)));
                    });
            });
            Q_EMIT exportFinished(path);
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    }
    if (!self)
        co_return;
    m_isExporting = false;
    m_exportProgress = 0;
    m_exportStatus.clear();
    refresh();
}

QCoro::Task<void> FlagsContentWidget::printLatestDateSummary()
{
    QPointer<FlagsContentWidget> self = this;
    std::optional<QString> failure;
    try {
        auto future = m_db.run([](SqlConnection &c) -> std::optional<QString> {
            SqlQuery q = c.query(
                QStringLiteral("SELECT \"date_full\" FROM \"visits_local\" ORDER BY \"date_full\" DESC LIMIT 1"));
            if (q.next())
                return q.text(0);
            return std::nullopt;
        });
        const std::optional<QString> latest = co_await future;
        if (!self)
            co_return;
        if (!latest) {
            notify(QStringLiteral("No visit dates found"), kNeutral, 4000);
            co_return;
        }
        SummaryThreadRunner runner(m_db, LocalVaultService(m_context.prefs()));
        auto task = runner.generatePdfForDate(*latest);
        const QString path = co_await std::move(task);
        if (!QFileInfo(path).isFile())
            throw AppException(QStringLiteral("The summary was not written"));
        if (!self)
            co_return;
        if (m_print)
            m_print(this, path);
        else
            PdfPrintJob::start(this, path);
    } catch (...) {
        failure = exceptionMessage(std::current_exception());
    }
    if (self && failure)
        notify(QStringLiteral("❌ Failed to generate report: ") + *failure, kRed, 4000);
}

QCoro::Task<void> FlagsContentWidget::_handleDeleteFlag(FlagsLocalData flag)
{
    QPointer<FlagsContentWidget> self = this;
    std::optional<QString> failure;
    try {
        auto task = m_flagsDao.deleteFlag(flag.id);
        co_await std::move(task);
        if (!self)
            co_return;
        auto load = _loadFlags();
        co_await std::move(load);
    } catch (...) {
        failure = exceptionMessage(std::current_exception());
    }
    if (failure)
        DebugLog::write(QStringLiteral("Error deleting flag: ") + *failure);
    if (!self)
        co_return;
    if (failure)
        notify(QStringLiteral("Failed to delete flag: ") + *failure, kRed, 3000);
    else
        notify(QStringLiteral("Flag deleted successfully"), kGreen, 2000);
}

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
    if (m_firstShown)
        return;
    m_firstShown = true;
    _loadFlags();
}

void FlagsContentWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshPanel();
    // With nothing listed, a change of the window reads the store again.
    if (m_firstShown && m_allFlags->flags.empty() && !m_isLoading)
        _loadFlags();
}

void FlagsContentWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_firstShown && m_allFlags->flags.empty() && !m_isLoading)
        _loadFlags();
}
