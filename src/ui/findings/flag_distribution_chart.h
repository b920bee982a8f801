#pragma once

#include "database/tables.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

class ChartAxisLabels;
class QBarSet;
class QChart;
class QChartView;
class QLabel;
class QValueAxis;

/// How many flags of each type the latest audit produced: seven bars, one per known type, and a
/// legend of chips for the types that occur. Takes no space when there are no flags.
class FlagDistributionChart : public QWidget {
    Q_OBJECT
public:
    FlagDistributionChart(
        const std::vector<FlagsLocalData> &flags, std::function<void()> onChipTapped, QWidget *parent = nullptr);

    /// Types in order of first occurrence, with their counts.
    const QList<QPair<QString, int>> &counts() const { return m_counts; }
    /// The seven bar heights once the entry animation is over.
    QList<int> barValues() const;
    double axisMax() const;
    QList<QWidget *> chips() const { return m_chips; }
    QChartView *chartView() const { return m_view; }
    ChartAxisLabels *axisLabels() const { return m_axisLabels; }
    /// The axis the bars are measured on.
    QValueAxis *valueAxis() const { return m_axisY; }
    /// A bar's colour in the theme: lightened in the dark theme until it stands out from the card.
    static QColor barColour(QRgb colour, bool dark);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setGrowth(double t);
    void placeChips();
    void placeAxisLabels();

    QList<QPair<QString, int>> m_counts;
    QList<int> m_values;
    std::function<void()> m_onChipTapped;
    QChartView *m_view = nullptr;
    ChartAxisLabels *m_axisLabels = nullptr;
    QChart *m_chart = nullptr;
    QValueAxis *m_axisY = nullptr;
    QList<QBarSet *> m_sets;
    QWidget *m_chipArea = nullptr;
    QList<QWidget *> m_chips;
    QLabel *m_tooltip = nullptr;
    QVariantAnimation m_entry;
    bool m_started = false;
};
