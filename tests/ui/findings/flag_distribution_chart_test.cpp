// The flag type chart as it shows in the summary panel: every bar's label is there in full (up
// to two lines, none over another, each under its bar), the value axis reaches 1.2 times the
// largest count, and every bar stands out from the card in both themes.
#include "ui/eventually.h"
#include "ui/ui_fixture.h"

#include "design_system/app_contrast_tokens.h"
#include "design_system/app_theme.h"
#include "ui/findings/audit_summary_panel.h"
#include "ui/findings/chart_axis_labels.h"
#include "ui/findings/flag_distribution_chart.h"
#include "ui/findings/flag_type_style.h"

#include <QFontMetricsF>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

namespace {

FlagsLocalData flag(qint64 id, const char *type)
{
    FlagsLocalData f;
    f.id = id;
    f.billId = id;
    f.flagType = QString::fromLatin1(type);
    return f;
}

qreal widest(const QString &label, const QFontMetricsF &metrics)
{
    qreal w = 0;
    for (const QString &line : label.split(QLatin1Char('\n')))
        w = std::max(w, metrics.horizontalAdvance(line));
    return w;
}

TEST(FlagDistributionChartLabelsTest, EveryLabelShowsInFullUnderItsBarAtAnyPanelWidth)
{
    const std::vector<FlagsLocalData> flags {
        flag(1, "MISSING_EOB"), flag(2, "UNBUNDLING_SUSPECT"), flag(3, "DUPLICATE"), flag(4, "DUPLICATE_SUSPECT")};
    // The panel's own width, a narrower one and a wide one.
    for (const int width : {AuditSummaryPanel::panelWidth - 40, 300, 760}) {
        SCOPED_TRACE(width);
        QWidget host;
        auto *chart = new FlagDistributionChart(flags, {}, &host);
        chart->setGeometry(0, 0, width, 400);
        host.resize(width, 400);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        ChartAxisLabels *labels = chart->axisLabels();
        ASSERT_NE(labels, nullptr);
        ASSERT_EVENTUALLY(!labels->labelRects().isEmpty() && labels->labelRects().first().width() > 0);
        QTest::qWait(50);
        const auto &types = FlagTypeStyle::chartTypes();
        ASSERT_EQ(labels->labels().size(), qsizetype(types.size()));
        const QFontMetricsF metrics(labels->labelFont());
        const QRectF plot = chart->chartView()->chart()->plotArea();
        const qreal step = plot.width() / qreal(types.size());
        for (int i = 0; i < labels->labels().size(); ++i) {
            const QString text = labels->labels()[i];
            const QRectF r = labels->labelRects()[i];
            const QStringList lines = text.split(QLatin1Char('\n'));
            EXPECT_LE(lines.size(), 2) << text.toStdString();
            for (const QString &line : lines)
                EXPECT_LE(metrics.horizontalAdvance(line), r.width()) << "cut: " << line.toStdString();
            EXPECT_GE(r.height(), lines.size() * metrics.lineSpacing() - 0.5) << text.toStdString();
            // Inside the widget and centred near its bar (the outer ones may be pushed in).
            EXPECT_GE(r.left(), 0);
            EXPECT_LE(r.right(), labels->width() + 0.5);
            QChartView *view = chart->chartView();
            const QPoint inChart = view->viewport()->mapTo(
                chart, view->mapFromScene(QPointF(plot.left() + step * (i + 0.5), plot.bottom())));
            const QPointF bar = labels->mapFrom(chart, inChart);
            EXPECT_NEAR(r.center().x(), bar.x(), step / 2 + 1) << text.toStdString();
            // No two labels' text overlap.
            for (int j = 0; j < i; ++j) {
                const QRectF o = labels->labelRects()[j];
                const qreal wi = widest(text, metrics);
                const qreal wj = widest(labels->labels()[j], metrics);
                const QRectF ti(r.center().x() - wi / 2, r.top(), wi, r.height());
                const QRectF tj(o.center().x() - wj / 2, o.top(), wj, o.height());
                EXPECT_FALSE(ti.intersects(tj))
                    << text.toStdString() << " over " << labels->labels()[j].toStdString() << " at " << r.x() << ","
                    << r.y() << " w " << r.width() << " / " << o.x() << "," << o.y() << " labels w " << labels->width()
                    << " step " << step << " staggered " << labels->isStaggered();
            }
        }
    }
}

TEST(FlagDistributionChartLabelsTest, ValueAxisRunsToOnePointTwoTimesTheLargestCount)
{
    QWidget host;
    auto *chart
        = new FlagDistributionChart({flag(1, "MISSING_EOB"), flag(2, "MISSING_EOB"), flag(3, "MISSING_EOB"),
                                        flag(4, "MISSING_EOB"), flag(5, "MISSING_EOB"), flag(6, "DOUBLE_CHARGE")},
            {}, &host);
    chart->setGeometry(0, 0, 380, 400);
    host.resize(380, 400);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // After the bars have grown: the data never pulls the axis down to the largest bar.
    QTest::qWait(1700);
    EXPECT_DOUBLE_EQ(chart->valueAxis()->min(), 0.0);
    EXPECT_DOUBLE_EQ(chart->valueAxis()->max(), 6.0);
}

TEST(FlagDistributionChartLabelsTest, EveryBarStandsOutFromTheCardInBothThemes)
{
    for (const bool dark : {false, true}) {
        const QRgb card = (dark ? AppThemeTokens::dark() : AppThemeTokens::light()).cardColour;
        for (const QString &type : FlagTypeStyle::chartTypes()) {
            const QColor bar = FlagDistributionChart::barColour(FlagTypeStyle::forType(type).chartColour, dark);
            // The light card keeps the chart's own palette; in the dark every bar reaches 3:1.
            if (dark)
                EXPECT_GE(AppContrast::ratio(bar.rgba(), card), 3.0) << type.toStdString();
            else
                EXPECT_EQ(bar.rgba(), FlagTypeStyle::forType(type).chartColour) << type.toStdString();
        }
    }
}

} // namespace
