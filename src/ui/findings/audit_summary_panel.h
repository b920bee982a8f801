#pragma once

#include "database/tables.h"
#include "ui/controls/hover_tracker.h"

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

class FlagDistributionChart;
class MetricCard;
class QFrame;
class QGridLayout;
class QPushButton;
class QToolButton;
class SummaryInsightCard;

/// The card shown beside the flag list after an audit: metric tiles, the type chart, insights and
/// the report buttons. It slides in from the right and dismisses itself after eight seconds unless
/// the mouse rests on it.
class AuditSummaryPanel : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        int totalBills = 0;
        int totalFlags = 0;
        double auditDuration = 0;
        int rulesLoaded = 0;
        std::vector<FlagsLocalData> flags;
        std::function<void()> onViewDateSummary;
        std::function<void()> onExport;
        std::function<void()> onDismiss;
        std::function<void(const QString &)> onFilterByType;
    };
    static constexpr int panelWidth = 420;

    /// `autoDismissMs` 0: the panel stays until its close button is pressed.
    explicit AuditSummaryPanel(Inputs inputs, int autoDismissMs = 0, QWidget *parent = nullptr);

    /// The insight lines for the flags and the duration.
    static QStringList _generateInsights(const std::vector<FlagsLocalData> &flags, double auditDuration);

    bool isCollapsed() const { return m_collapsed; }
    bool isHovered() const { return m_hover->isHovered(); }
    const QTimer &autoDismissTimer() const { return m_dismissTimer; }
    /// The bill count read after the panel was made.
    void setTotalBills(int totalBills);
    MetricCard *billsTile() const { return m_billsTile; }
    FlagDistributionChart *chart() const { return m_chart; }
    SummaryInsightCard *insightCard() const { return m_insights; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCollapsed(bool collapsed);
    void placeCard();
    MetricCard *makeBillsTile(int totalBills);

    Inputs m_inputs;
    bool m_collapsed = false;
    HoverTracker *m_hover;
    bool m_appeared = false;
    QTimer m_dismissTimer;
    QVariantAnimation m_slide;
    QVariantAnimation m_bodySize;
    QFrame *m_card = nullptr;
    QWidget *m_body = nullptr;
    QToolButton *m_collapseButton = nullptr;
    MetricCard *m_billsTile = nullptr;
    FlagDistributionChart *m_chart = nullptr;
    SummaryInsightCard *m_insights = nullptr;
    QGridLayout *m_tiles = nullptr;
};
