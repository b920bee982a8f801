/*
 * Draws how many flags of each type there are as a bar chart, with a clickable legend chip per
 * type that occurs. The constructor counts flags per type in order of first occurrence (m_counts)
 * and maps the counts onto the fixed FlagTypeStyle::chartTypes order (m_values). It then builds
 * one stacked bar set per type so that each bar carries its own colour. The bars start at zero;
 * the first show starts an animation that raises them through setGrowth, after which the chart's
 * own series animation is switched on. Axis labels live in a separate ChartAxisLabels widget
 * placed from the chart's plot area, and the chips flow into rows on every resize.
 */
#include "ui/findings/flag_distribution_chart.h"

#include "design_system/app_contrast_tokens.h"
#include "design_system/app_fonts.h"
#include "design_system/app_text_colour_tokens.h"
#include "design_system/app_theme.h"
#include "ui/findings/chart_axis_labels.h"
#include "ui/findings/flag_type_style.h"

#include <QCursor>
#include <QGraphicsLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
// Pixels between chips on a row and between rows.
constexpr int kChipGap = 6;
}

FlagDistributionChart::FlagDistributionChart(
    const std::vector<FlagsLocalData> &flags, std::function<void()> onChipTapped, QWidget *parent)
    : QWidget(parent), m_onChipTapped(std::move(onChipTapped))
{
    setObjectName(QStringLiteral("flagDistributionChart"));
    setAccessibleName(QStringLiteral("Findings by Type"));
    // Maps a type to its position in m_counts, so repeated types increment one entry.
    QHash<QString, int> index;
    for (const auto &f : flags) {
        const auto it = index.constFind(f.flagType);
        if (it == index.cend()) {
            index.insert(f.flagType, int(m_counts.size()));
            m_counts.append({f.flagType, 1});
        } else {
            ++m_counts[*it].second;
        }
    }
    const auto &types = FlagTypeStyle::chartTypes();
    for (const QString &type : types)
        m_values << (index.contains(type) ? m_counts[index.value(type)].second : 0);
    // With no flags the widget takes no height and builds no children. placeChips and
    // placeAxisLabels therefore check their pointers before use.
    if (m_counts.isEmpty()) {
        setFixedHeight(0);
        hide();
        return;
    }

    const bool dark = AppTheme::isDark();
    const QColor text = dark ? QColor(Qt::white) : QColor(AppPalette::navy);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Findings by Type"), this);
    title->setFont(AppFonts::font(AppTypography::body, 14, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(text.name()));
    column->addWidget(title);

    // One stacked set per type holding only its own bar, so each bar has its type's colour.
    auto *series = new QStackedBarSeries;
    series->setBarWidth(0.6);
    // Set i holds a zero for every slot, and setGrowth later fills only slot i. With three types,
    // set 0 is [v0,0,0] and set 1 is [0,v1,0], so each visible bar is drawn in its own set's
    // colour.
    for (size_t i = 0; i < types.size(); ++i) {
        const FlagTypeStyle style = FlagTypeStyle::forType(types[i]);
        auto *set = new QBarSet(style.legendName);
        const QColor colour = barColour(style.chartColour, dark);
        set->setColor(colour);
        set->setBorderColor(colour);
        for (size_t j = 0; j < types.size(); ++j)
            *set << 0.0;
        series->append(set);
        m_sets << set;
    }
    m_chart = new QChart;
    m_chart->addSeries(series);
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->setPlotAreaBackgroundVisible(false);
    // A little room on the right for the last bar's label, which is centred under it.
    m_chart->setMargins(QMargins(0, 0, 8, 0));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    // Chart animation is off while m_entry drives the growth. The 150 ms duration only applies
    // once the finished handler switches series animation on.
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setAnimationDuration(150);
    auto *axisX = new QBarCategoryAxis;
    QStringList labels;
    for (const QString &type : types)
        labels << FlagTypeStyle::forType(type).axisLabel;
    axisX->append(labels);
    axisX->setGridLineVisible(false);
    axisX->setLineVisible(false);
    // The chart control cuts long category labels short: ChartAxisLabels draws them below.
    axisX->setLabelsVisible(false);
    QFont axisFont = AppFonts::font(AppTypography::body, 10, QFont::Normal);
    m_axisY = new QValueAxis;
    // The range is fixed at the final size, 1.2 times the largest count, so the axis does not
    // rescale while the bars grow and the tallest bar keeps some headroom.
    m_axisY->setRange(0, axisMax());
    m_axisY->setLabelFormat(QStringLiteral("%d"));
    m_axisY->setTickType(QValueAxis::TicksDynamic);
    m_axisY->setTickAnchor(0);
    // About six whole-number ticks. A largest count of 10 gives a maximum of 12 and a step of 2; a
    // largest count of 3 gives 3.6, whose ceil(0.6) is raised to the minimum step of 1.
    m_axisY->setTickInterval(std::max(1.0, std::ceil(axisMax() / 6.0)));
    m_axisY->setMinorTickCount(0);
    m_axisY->setLineVisible(false);
    m_axisY->setLabelsFont(axisFont);
    m_axisY->setLabelsColor(QColor::fromRgba(AppTextColourTokens::forTheme(dark).muted));
    m_axisY->setGridLineColor(dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 22));
    m_chart->addAxis(axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(m_axisY);

    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFixedHeight(180);
    m_view->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setAccessibleName(QStringLiteral("Findings by type"));
    // Lists every chart type with its final count, zeros included, for screen readers.
    QStringList summary;
    for (size_t i = 0; i < types.size(); ++i)
        summary << FlagTypeStyle::forType(types[i]).legendName + QStringLiteral(": ")
                + QString::number(m_values[int(i)]);
    m_view->setAccessibleDescription(summary.join(QStringLiteral(", ")));
    column->addWidget(m_view);
    m_axisLabels = new ChartAxisLabels(labels, this);
    m_axisLabels->setColour(QColor::fromRgba(AppTextColourTokens::forTheme(dark).label));
    column->addWidget(m_axisLabels);
    // Queued: the view takes the chart's new size as its scene only after the chart has laid out.
    connect(m_chart, &QChart::plotAreaChanged, this, &FlagDistributionChart::placeAxisLabels, Qt::QueuedConnection);

    m_tooltip = new QLabel(this);
    m_tooltip->setObjectName(QStringLiteral("chartTooltip"));
    m_tooltip->setStyleSheet(
        QStringLiteral("QLabel{background:#424242;color:white;border-radius:6px;padding:4px 8px;font-weight:bold;}"));
    m_tooltip->hide();
    // hovered fires for each set at each index, including the zero slots of other sets. Only the
    // set whose position equals the index is the real bar; everything else hides the tooltip.
    connect(series, &QAbstractBarSeries::hovered, this, [this](bool status, int index, QBarSet *set) {
        const int position = int(m_sets.indexOf(set));
        if (!status || position != index) {
            m_tooltip->hide();
            return;
        }
        m_tooltip->setText(FlagTypeStyle::forType(FlagTypeStyle::chartTypes()[size_t(index)]).legendName
            + QStringLiteral(": ") + QString::number(m_values[index]));
        m_tooltip->adjustSize();
        // Centred above the cursor with a 10 px gap, then kept inside the widget horizontally and
        // below its top edge.
        QPoint at = mapFromGlobal(QCursor::pos()) + QPoint(-m_tooltip->width() / 2, -m_tooltip->height() - 10);
        at.setX(std::clamp(at.x(), 0, std::max(0, width() - m_tooltip->width())));
        at.setY(std::max(0, at.y()));
        m_tooltip->move(at);
        m_tooltip->show();
        m_tooltip->raise();
    });

    m_chipArea = new QWidget(this);
    m_chipArea->setObjectName(QStringLiteral("legendChips"));
    for (const auto &[type, count] : m_counts) {
        if (count <= 0)
            continue;
        const FlagTypeStyle style = FlagTypeStyle::forType(type);
        const QColor colour = barColour(style.chartColour, dark);
        auto *chip = new QPushButton(style.legendName + QStringLiteral(": ") + QString::number(count), m_chipArea);
        chip->setObjectName(QStringLiteral("legendChip"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setIcon(QIcon(AppIcons::pixmap(FlagGlyphs::dot, colour, 14, devicePixelRatioF())));
        chip->setIconSize(QSize(10, 10));
        QColor tint = colour;
        // A translucent fill with a stronger half-opaque border, tinted more in the dark theme so
        // the chip stays visible.
        tint.setAlphaF(dark ? 0.25f : 0.13f);
        QColor border = colour;
        border.setAlphaF(0.5f);
        const QColor chipText = dark ? colour.lighter(130) : colour.darker(130);
        chip->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:12px;"
                                           "padding:3px 10px;color:%3;font-weight:600;}"
                                           "QPushButton:focus{border:2px solid %3;}")
                                .arg(tint.name(QColor::HexArgb), border.name(QColor::HexArgb), chipText.name()));
        chip->adjustSize();
        // Every chip calls the same callback with no type attached.
        connect(chip, &QPushButton::clicked, this, [this] {
            if (m_onChipTapped)
                m_onChipTapped();
        });
        m_chips << chip;
    }
    column->addWidget(m_chipArea);

    // The value runs from 0 to 1 over 1200 ms and is passed to setGrowth on every step.
    m_entry.setDuration(1200);
    m_entry.setEasingCurve(QEasingCurve::OutCubic);
    m_entry.setStartValue(0.0);
    m_entry.setEndValue(1.0);
    connect(&m_entry, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setGrowth(v.toDouble()); });
    connect(&m_entry, &QVariantAnimation::finished, this, [this] {
        // Later changes of the bars animate briefly.
        m_chart->setAnimationOptions(QChart::SeriesAnimations);
    });
}

double FlagDistributionChart::axisMax() const
{
    const int largest = m_values.isEmpty() ? 0 : *std::max_element(m_values.begin(), m_values.end());
    return largest * 1.2;
}

// These are the final counts, not the heights drawn at this moment of the animation.
QList<int> FlagDistributionChart::barValues() const
{
    return m_values;
}

// Bar i is set to its count scaled by t; a count of 5 at t = 0.5 is drawn at 2.5. m_sets and
// m_values are both built from chartTypes, so they have the same length.
void FlagDistributionChart::setGrowth(double t)
{
    for (int i = 0; i < m_sets.size(); ++i)
        m_sets[i]->replace(i, m_values[i] * t);
}

void FlagDistributionChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_started limits the entry animation to the first show, and a widget without flags never
    // animates.
    if (m_started || m_counts.isEmpty())
        return;
    m_started = true;
    QTimer::singleShot(300, this, [this] { m_entry.start(); });
}

void FlagDistributionChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChips();
    placeAxisLabels();
}

QColor FlagDistributionChart::barColour(QRgb colour, bool dark)
{
    // A bar reads as a shape against the card at 3:1 or more; the navy bar is lightened for the
    // dark card, the others already stand out.
    const QRgb card = AppThemeTokens::dark().cardColour;
    // The contrast target is always the dark card colour; in the light theme the loop does not run
    // and the colour comes back unchanged.
    QColor c = QColor::fromRgba(colour);
    // Towards white a tenth at a time: the hue stays, and white is always far enough.
    for (int i = 0; dark && i < 20 && AppContrast::ratio(c.rgba(), card) < 3.0; ++i)
        c = QColor::fromRgbF(
            c.redF() + (1 - c.redF()) * 0.1f, c.greenF() + (1 - c.greenF()) * 0.1f, c.blueF() + (1 - c.blueF()) * 0.1f);
    return c;
}

void FlagDistributionChart::placeAxisLabels()
{
    if (!m_axisLabels || !m_chart)
        return;
    const QRectF plot = m_chart->plotArea();
    const int bars = int(FlagTypeStyle::chartTypes().size());
    if (plot.isEmpty() || bars == 0)
        return;
    // The plot's top-left corner goes from scene coordinates to the view, through its viewport
    // into this widget, and then into the label widget's coordinates.
    const QPoint inView = m_view->viewport()->mapTo(this, m_view->mapFromScene(plot.topLeft()));
    const QPointF left = m_axisLabels->mapFrom(this, inView);
    // Slot centres sit half a step in. A 700 px plot with 7 bars has a step of 100, so the centres
    // are at left+50, left+150, and so on.
    const qreal step = plot.width() / bars;
    m_axisLabels->setSlots(left.x() + step / 2, step);
}

void FlagDistributionChart::placeChips()
{
    if (!m_chipArea)
        return;
    const int width = std::max(1, this->width());
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (QWidget *chip : m_chips) {
        const QSize s = chip->sizeHint();
        // A chip wraps only when it is not first on its line, so a chip wider than the area still
        // gets a line to itself.
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += lineHeight + kChipGap;
            lineHeight = 0;
        }
        chip->setGeometry(x, y, s.width(), s.height());
        x += s.width() + kChipGap;
        lineHeight = std::max(lineHeight, s.height());
    }
    // The area's height is the bottom of the last row, or zero when there are no chips.
    const int total = m_chips.isEmpty() ? 0 : y + lineHeight;
    // Comparing first keeps a resize from setting the same height again.
    if (m_chipArea->minimumHeight() != total)
        m_chipArea->setFixedHeight(total);
}
