#pragma once

#include "database/tables.h"
#include "ui/findings/audit_summary_panel.h"
#include "ui/findings/flag_card_hooks.h"
#include "ui/findings/flag_filter.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class AppContext;
class AuditRunSection;
class QBoxLayout;
class QHBoxLayout;
class FindingsController;
class FlagFilterBar;
class FlagListStates;
class FlagListView;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

/// The "Findings" view: the audit's findings as a searchable, filterable list of flag
/// cards, the audit run with its progress and log, the reports, and the summary panel on wide
/// windows. One vertically scrolling page; the summary panel beside it scrolls on its own. What
/// touches the store goes through the findings controller.
class FlagsContentWidget : public QWidget {
    Q_OBJECT
public:
    /// Receives the chosen days; an empty list clears the date filter. Not called on cancel.
    using DatePickerFn = std::function<void(QWidget *parent, std::optional<QDate> start, std::optional<QDate> end,
        std::function<void(QList<QDate>)> onApply)>;
    using PrintFn = std::function<void(QWidget *parent, const QString &pdfPath)>;
    using OpenUrlFn = std::function<void(const QUrl &url)>;

    static constexpr int panelMinWindowWidth = 1100;

    FlagsContentWidget(AppContext &context, FindingsController &findings, QWidget *parent = nullptr);
    ~FlagsContentWidget() override;

    // Hooks the window or a test replaces.
    void setFilePreviewOpener(FlagCardHooks::PreviewFn open);
    void setConfirm(FlagCardHooks::ConfirmFn confirm);
    void setDatePicker(DatePickerFn picker) { m_datePicker = std::move(picker); }
    void setPrinter(PrintFn print) { m_print = std::move(print); }
    void setUrlOpener(OpenUrlFn open) { m_openUrl = std::move(open); }
    void setPanelAutoDismissMs(int ms) { m_panelAutoDismissMs = ms; }

    /// The theme changed: redraw the parts painted by hand.
    void setDarkMode(bool isDarkMode);

    // The view's operations.
    QCoro::Task<void> _loadFlags();
    /// Another process changed the database: the findings are read again without the loading
    /// page and, when they differ, shown in place (the page keeps its scroll position).
    QCoro::Task<void> followStoreChange();
    void _applyFilters();
    QCoro::Task<void> _runAudit();
    QCoro::Task<void> _handleDeleteFlag(FlagsLocalData flag);
    void _showDateFilterDialog();
    QCoro::Task<void> exportAllDates();
    QCoro::Task<void> printLatestDateSummary();
    /// The summary panel's type filter: the empty text clears it.
    void onFilterByType(const QString &flagType);
    void setSortBy(const QString &sortBy);
    void setDateRange(std::optional<QDateTime> start, std::optional<QDateTime> end);

    // State, for the window's tests.
    const std::vector<FlagsLocalData> &allFlags() const;
    std::vector<FlagsLocalData> filteredFlags() const;
    bool isLoading() const { return m_isLoading; }
    bool isRunningAudit() const { return m_isRunningAudit; }
    bool isExporting() const { return m_isExporting; }
    bool showSummaryPanel() const { return m_showSummaryPanel; }
    double auditProgress() const { return m_auditProgress; }
    const QString &auditStage() const { return m_auditStage; }
    const QString &auditLog() const { return m_auditLog; }
    std::optional<QString> selectedFlagType() const { return m_selectedFlagType; }
    int totalBills() const { return m_totalBills; }
    double lastAuditDuration() const { return m_lastAuditDuration; }
    int rulesLoaded() const { return m_rulesLoaded; }

    FlagListView *flagList() const { return m_list; }
    QLineEdit *searchField() const;
    /// The scroll area of the view's page.
    QScrollArea *page() const { return m_page; }
    AuditRunSection *runSection() const { return m_runSection; }
    FlagFilterBar *filterBar() const { return m_filterBar; }
    AuditSummaryPanel *summaryPanel() const { return m_panel; }
    /// The list area's page on screen: "loading", "empty", "noMatch" or "list".
    QString listState() const;

Q_SIGNALS:
    /// A filter pass finished and the list shows its result.
    void filtersApplied();
    /// The audit reported progress and the view shows it.
    void auditProgressed(double progress, const QString &stage);
    void auditFinished();
    void exportFinished(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QWidget *buildHeader(QWidget *parent);
    void refresh();
    void refreshPanel();
    void notify(const QString &text, QRgb colour, int ms, const QString &actionLabel = {},
        std::function<void()> action = {}, bool spinner = false);
    FlagFilter::Criteria criteria() const;
    FlagCardHooks cardHooks() const;
    void openUrl(const QString &path) const;

    AppContext &m_context;
    FindingsController &m_findings;
    FlagCardHooks::PreviewFn m_openPreview;
    FlagCardHooks::ConfirmFn m_confirm;
    DatePickerFn m_datePicker;
    PrintFn m_print;
    OpenUrlFn m_openUrl;
    // The summary stays until closed; tests may give it a lifetime.
    int m_panelAutoDismissMs = 0;
    // An audit finished while this view was open, so there is a summary to show again.
    bool m_auditSeen = false;

    // View state.
    FlagFilter::SharedSet m_allFlags;
    std::vector<int> m_filteredOrder;
    FlagFilter::SharedSet m_filteredSet;
    bool m_isLoading = false;
    bool m_keepPlace = false; // the next filter pass leaves the page where it is
    bool m_isRunningAudit = false;
    bool m_auditStarting = false;
    double m_auditProgress = 0;
    QString m_auditStage;
    QString m_auditLog;
    bool m_showAuditLog = false;
    bool m_showSummaryPanel = false;
    bool m_isExporting = false;
    double m_exportProgress = 0;
    QString m_exportStatus;
    QString m_sortBy = QStringLiteral("Date");
    std::optional<QString> m_selectedFlagType;
    std::optional<QDateTime> m_startDate;
    std::optional<QDateTime> m_endDate;
    int m_totalBills = 0;
    double m_lastAuditDuration = 0;
    int m_rulesLoaded = 0;
    quint64 m_filterGeneration = 0;
    bool m_firstShown = false;

    // Controls.
    QScrollArea *m_page = nullptr;
    QBoxLayout *m_actions = nullptr;
    QLabel *m_badge = nullptr;
    QPushButton *m_runButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QPushButton *m_summaryButton = nullptr;
    QHBoxLayout *m_row = nullptr;
    AuditRunSection *m_runSection = nullptr;
    FlagFilterBar *m_filterBar = nullptr;
    FlagListStates *m_listStates = nullptr;
    FlagListView *m_list = nullptr;
    QScrollArea *m_panelHolder = nullptr;
    QPointer<AuditSummaryPanel> m_panel;
};
