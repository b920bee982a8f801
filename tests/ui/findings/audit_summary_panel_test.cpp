// The audit summary panel and its parts: auto-dismiss and hover, tiles, insights, the type
// distribution chart and the progress ring.
#include "ui/eventually.h"
#include "ui/ui_fixture.h"

#include "ui/controls/animated_progress_ring.h"
#include "ui/findings/audit_summary_panel.h"
#include "ui/findings/flag_distribution_chart.h"
#include "ui/findings/metric_card.h"
#include "ui/findings/summary_insight_card.h"

#include <QEnterEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

// Builds a flag whose bill id equals its own id. Only the type matters to the panel, the chart and
// the insights.
FlagsLocalData flag(qint64 id, const char *type)
{
    FlagsLocalData f;
    f.id = id;
    f.billId = id;
    f.flagType = QString::fromLatin1(type);
    return f;
}

// Holds a shown top-level window with the panel inside it, and counts each panel callback in plain
// fields, so tests check calls by reading counters.
struct PanelWindow {
    // Defaults: 3 bills and an 8000 ms auto-dismiss. Tests pass a shorter dismiss time to see the
    // timer actually fire.
    explicit PanelWindow(std::vector<FlagsLocalData> flags, int totalBills = 3, int dismissMs = 8000)
    {
        AuditSummaryPanel::Inputs inputs;
        inputs.totalBills = totalBills;
        // Read before flags is moved into inputs below, because after the move the vector may be
        // empty.
        inputs.totalFlags = int(flags.size());
        inputs.auditDuration = 2.44;
        inputs.rulesLoaded = 5;
        inputs.flags = std::move(flags);
        // The callbacks capture this. The QWidget member makes PanelWindow neither copyable nor
        // movable, so this keeps pointing at the live object.
        inputs.onDismiss = [this] { ++dismissed; };
        inputs.onExport = [this] { ++exports; };
        inputs.onViewDateSummary = [this] { ++dateSummaries; };
        inputs.onFilterByType = [this](const QString &type) { filters << type; };
        // The panel is a child of window, so the window's destruction deletes it; panel is only a
        // view of it.
        panel = new AuditSummaryPanel(std::move(inputs), dismissMs, &window);
        panel->move(10, 10);
        window.resize(480, 1100);
        window.show();
        // Waiting for exposure makes visibility checks, such as whether the chart is shown,
        // meaningful.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void hover(bool in)
    {
        if (in) {
            // The local, scene and global points are just positions inside the panel. The event is
            // sent directly, so the real cursor never moves.
            QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(30, 30));
            QCoreApplication::sendEvent(panel, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(panel, &leave);
        }
    }
    QWidget window;
    AuditSummaryPanel *panel;
    int dismissed = 0;
    int exports = 0;
    int dateSummaries = 0;
    QStringList filters;
};

TEST(AuditSummaryPanelTest, DismissesAfterEightSecondsUnlessHovered)
{
    // Uses the default 8000 ms dismiss time, so the timer can't fire during the test and only its
    // state is checked.
    PanelWindow w({flag(1, "MISSING_EOB")});
    EXPECT_TRUE(w.panel->autoDismissTimer().isActive());
    EXPECT_EQ(w.panel->autoDismissTimer().interval(), 8000);
    w.hover(true);
    EXPECT_FALSE(w.panel->autoDismissTimer().isActive());
    EXPECT_TRUE(w.panel->isHovered());
    // Collapsing and expanding leave the timer alone.
    w.panel->findChild<QToolButton *>(QStringLiteral("collapseButton"))->click();
    EXPECT_TRUE(w.panel->isCollapsed());
    EXPECT_EQ(w.panel->findChild<QToolButton *>(QStringLiteral("collapseButton"))->toolTip(), QStringLiteral("Expand"));
    EXPECT_FALSE(w.panel->autoDismissTimer().isActive());
    w.hover(false);
    // Leaving restarts the timer with the full 8000 ms, not the time left.
    EXPECT_TRUE(w.panel->autoDismissTimer().isActive());
    EXPECT_EQ(w.panel->autoDismissTimer().interval(), 8000);
    EXPECT_EQ(w.dismissed, 0);
}

TEST(AuditSummaryPanelTest, HoverHoldsThePanelAndLeavingDismissesItLater)
{
    // A 150 ms dismiss time with 3 bills. Staying hovered for 400 ms, more than twice that time,
    // shows that hover holds the panel.
    PanelWindow w({flag(1, "MISSING_EOB")}, 3, 150);
    w.hover(true);
    QTest::qWait(400);
    EXPECT_EQ(w.dismissed, 0);
    w.hover(false);
    ASSERT_EVENTUALLY_EQ(w.dismissed, 1);
    // The dismiss button calls onDismiss too, so the count reaches 2 even though the timer has
    // already dismissed the panel once.
    w.panel->findChild<QToolButton *>(QStringLiteral("dismissButton"))->click();
    EXPECT_EQ(w.dismissed, 2);
}

TEST(AuditSummaryPanelTest, ButtonsAndTilesAndInsights)
{
    // totalBills is 0 here, which makes the first tile show text instead of a number.
    PanelWindow w(
        {flag(1, "MISSING_EOB"), flag(2, "DUPLICATE"), flag(3, "DUPLICATE_SUSPECT"), flag(4, "UNBUNDLING_SUSPECT")}, 0);
    w.panel->findChild<QPushButton *>(QStringLiteral("viewDateSummaryButton"))->click();
    w.panel->findChild<QPushButton *>(QStringLiteral("panelExportButton"))->click();
    EXPECT_EQ(w.dateSummaries, 1);
    EXPECT_EQ(w.exports, 1);
    // With no bills the first tile shows the text without counting.
    EXPECT_EQ(w.panel->billsTile()->valueText(), QStringLiteral("No bills uploaded"));
    const auto tiles = w.panel->findChildren<MetricCard *>();
    QStringList finals;
    for (auto *t : tiles)
        finals << t->finalText();
    // finalText is what each tile ends on. The duration of 2.44 shows as "2 seconds", and 5 is the
    // rules loaded.
    EXPECT_EQ(finals,
        (QStringList {QStringLiteral("No bills uploaded"), QStringLiteral("4"), QStringLiteral("2 seconds"),
            QStringLiteral("5")}));
    // valueText animates towards finalText, so it is polled for up to 3 s.
    ASSERT_EVENTUALLY_EQ_WITHIN(tiles[2]->valueText(), QStringLiteral("2 seconds"), 3000);
    // DUPLICATE and DUPLICATE_SUSPECT add up to "2 duplicate pair(s)". The closing line about the
    // audit's duration comes last.
    EXPECT_EQ(w.panel->insightCard()->insights(),
        (QStringList {QStringLiteral("1 bill(s) have missing EOBs within the 3-day window."),
            QStringLiteral("2 duplicate pair(s) detected."), QStringLiteral("1 unbundling violation(s) found."),
            QStringLiteral("The audit took 2 seconds.")}));
}

TEST(AuditSummaryPanelTest, InsightsForTheLineChecksFollowTheOlderOnes)
{
    // The insights come out in a fixed order, not the flags' order. Missing EOB is first although
    // it was the fifth flag, and the two DENIED_SERVICE flags merge into one line with a count of
    // 2.
    PanelWindow w({flag(1, "SERVICE_NOT_ON_EOB"), flag(2, "DENIED_SERVICE"), flag(3, "PATIENT_SHARE_MISMATCH"),
        flag(4, "DENIED_SERVICE"), flag(5, "MISSING_EOB")});
    EXPECT_EQ(w.panel->insightCard()->insights(),
        (QStringList {QStringLiteral("1 bill(s) have missing EOBs within the 3-day window."),
            QStringLiteral("1 bill(s) ask more than the EOB says you owe."),
            QStringLiteral("2 service(s) denied by your insurer: you can appeal."),
            QStringLiteral("1 billed service(s) missing from the EOB: the claim may not have been filed."),
            QStringLiteral("The audit took 2 seconds.")}));
}

TEST(AuditSummaryPanelTest, NoFlagsMeansNoChartAndOnlyTheClosingInsight)
{
    PanelWindow w({});
    // With no flags the chart takes no height and is hidden, not just empty.
    EXPECT_EQ(w.panel->chart()->height(), 0);
    EXPECT_FALSE(w.panel->chart()->isVisible());
    EXPECT_EQ(w.panel->insightCard()->insights(), QStringList {QStringLiteral("The audit took 2 seconds.")});
    // The flag-count tile still animates, ending on "0".
    ASSERT_EVENTUALLY_EQ_WITHIN(w.panel->findChildren<MetricCard *>()[1]->valueText(), QStringLiteral("0"), 3000);
}

TEST(FlagDistributionChartTest, BarPerKnownTypeAxisAndLegendInFirstOccurrenceOrder)
{
    int taps = 0;
    QWidget host;
    auto *chart = new FlagDistributionChart(
        {flag(1, "DOUBLE_CHARGE"), flag(2, "MISSING_EOB"), flag(3, "MISSING_EOB"), flag(4, "MISSING_EOB"),
            flag(5, "ODD_TYPE"), flag(6, "SERVICE_NOT_ON_EOB"), flag(7, "DENIED_SERVICE"),
            flag(8, "SERVICE_NOT_ON_EOB")},
        [&] { ++taps; }, &host);
    host.resize(420, 400);
    chart->resize(400, 300);
    host.show();
    // The seven older types, then patient share, denied, not on EOB.
    EXPECT_EQ(chart->barValues(), (QList<int> {3, 0, 0, 0, 0, 1, 0, 0, 1, 2}));
    // The axis reaches 1.2 times the largest count: 1.2 × 3 = 3.6.
    EXPECT_DOUBLE_EQ(chart->axisMax(), 3.6);
    QStringList chips;
    for (auto *chip : chart->chips())
        chips << static_cast<QPushButton *>(chip)->text();
    // Chips follow first occurrence and include the unknown type under its raw name, with its
    // count.
    EXPECT_EQ(chips,
        (QStringList {QStringLiteral("Double Charge: 1"), QStringLiteral("Missing EOB: 3"),
            QStringLiteral("ODD_TYPE: 1"), QStringLiteral("Service Not on EOB: 2"),
            QStringLiteral("Denied Service: 1")}));
    // Clicking a chip, here Missing EOB, calls the tap callback once.
    static_cast<QPushButton *>(chart->chips()[1])->click();
    EXPECT_EQ(taps, 1);
}

TEST(AuditSummaryPanelTest, LegendChipClearsTheFilterAndNeverNarrows)
{
    PanelWindow w({flag(1, "EOB_MISMATCH")});
    static_cast<QPushButton *>(w.panel->chart()->chips().first())->click();
    // The chip passes an empty type to onFilterByType, which clears the filter instead of
    // narrowing it to EOB_MISMATCH.
    EXPECT_EQ(w.filters, QStringList {QString()});
}

TEST(AnimatedProgressRingTest, StageIconsAndPercentages)
{
    struct Case {
        double progress;
        AppIcons::Glyph icon;
        const char *percent;
    };
    // The progress where the icon changes: 0.15 still shows search, and 0.2 already shows
    // description. Percentages are whole numbers.
    const Case cases[] = {{0.0, AppIcons::search, "0%"}, {0.15, AppIcons::search, "15%"},
        {0.2, AppIcons::description, "20%"}, {0.60, static_cast<AppIcons::Glyph>(0xf1c2), "60%"},
        {0.90, AppIcons::checkCircle, "90%"}, {1.0, AppIcons::checkCircle, "100%"}};
    for (const auto &c : cases) {
        EXPECT_EQ(AnimatedProgressRing::stageIcon(c.progress), c.icon) << c.progress;
        EXPECT_EQ(AnimatedProgressRing::percentText(c.progress), QString::fromLatin1(c.percent)) << c.progress;
    }
    AnimatedProgressRing ring;
    ring.show();
    // setProgress starts an animation, so shownProgress only reaches 0.15 after the event loop has
    // run.
    ring.setProgress(0.15);
    ASSERT_EVENTUALLY(
        qFuzzyCompare(ring.shownProgress(), 0.15)); // an animated value: compared as QTest compares doubles
}

} // namespace
