#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

/// The category labels under a bar chart, one per bar and up to two lines each, never cut: when
/// the widest label does not fit the space of one bar, the labels take turns on two rows, so each
/// has the space of two bars, and a short tick leads from the lower row up to its bar.
class ChartAxisLabels : public QWidget {
    Q_OBJECT
public:
    ChartAxisLabels(QStringList labels, QWidget *parent = nullptr);

    /// Where the bars are: the centre of the first (x in this widget) and the distance between two.
    void setSlots(qreal firstCentre, qreal step);
    void setColour(const QColor &colour);

    bool isStaggered() const { return m_staggered; }
    /// The rectangle each label is drawn in (this widget's coordinates).
    const QList<QRectF> &labelRects() const { return m_rects; }
    const QStringList &labels() const { return m_labels; }
    QFont labelFont() const { return m_font; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QStringList m_labels;
    QFont m_font;
    QColor m_colour;
    qreal m_first = 0;
    qreal m_step = 0;
    bool m_staggered = false;
    QList<QRectF> m_rects;
};
