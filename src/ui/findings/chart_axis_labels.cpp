/*
 * Lays out and paints one label per chart bar. It picks a font size, and whether the labels take
 * turns on two rows, whenever the bar positions or the widget's width change. relayout works out
 * the font, the stagger flag, one rectangle per label and the widget's fixed height. paintEvent
 * only draws from those results, so anything that changes them must go through relayout first.
 */
#include "ui/findings/chart_axis_labels.h"

#include "design_system/app_fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// kGap is the least space kept between neighbouring labels. kTick is the extra drop of the lower
// row that its tick line spans.
constexpr qreal kGap = 4;
constexpr qreal kTick = 6;

// Each label is split at its newlines, so a two-line label counts by its longer line.
qreal widestLine(const QStringList &labels, const QFont &font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString &label : labels)
        for (const QString &line : label.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}
} // namespace

ChartAxisLabels::ChartAxisLabels(QStringList labels, QWidget *parent)
    : QWidget(parent), m_labels(std::move(labels)), m_font(AppFonts::font(AppTypography::body, 11, QFont::Normal))
{
    setObjectName(QStringLiteral("chartAxisLabels"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    relayout();
}

void ChartAxisLabels::setSlots(qreal firstCentre, qreal step)
{
    if (qFuzzyCompare(m_first, firstCentre) && qFuzzyCompare(m_step, step))
        return;
    m_first = firstCentre;
    m_step = step;
    relayout();
}

void ChartAxisLabels::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void ChartAxisLabels::relayout()
{
    m_rects.clear();
    // A step of at least 1 keeps the fit tests sensible before setSlots has given one.
    const qreal step = std::max<qreal>(1, m_step);
    // The largest size at which the labels fit beside each other, or else on two rows.
    QFont font = AppFonts::font(AppTypography::body, 11, QFont::Normal);
    m_staggered = false;
    // First tries 11 down to 9 px on one row. If nothing fits, it staggers and tries 11 down to 8
    // px in twice the space. With a step of 60, one row needs the widest line within 56 and two
    // rows within 116. If no size fits, the smallest one tried is kept.
    for (int size = 11; size >= 9; --size) {
        font.setPixelSize(size);
        if (widestLine(m_labels, font) <= step - kGap)
            break;
    }
    if (widestLine(m_labels, font) > step - kGap) {
        m_staggered = true;
        for (int size = 11; size >= 8; --size) {
            font.setPixelSize(size);
            if (widestLine(m_labels, font) <= 2 * step - kGap)
                break;
        }
    }
    m_font = font;
    const QFontMetricsF metrics(font);
    const qreal block = 2 * metrics.lineSpacing();
    // On two rows each rectangle is widened to the widest line when even 8 px is too wide.
    const qreal width = m_staggered ? std::max(2 * step - kGap, widestLine(m_labels, font)) : step;
    for (int i = 0; i < m_labels.size(); ++i) {
        const qreal centre = m_first + step * i;
        const bool lower = m_staggered && i % 2 == 1;
        // The upper row starts 2 px down. The lower row starts below a full block plus the tick.
        const qreal top = lower ? block + kTick : 2;
        QRectF r(centre - width / 2, top, width, block);
        // The outer labels stay inside (their text is narrower than their space).
        if (this->width() > 0) {
            if (r.left() < 0)
                r.moveLeft(0);
            if (r.right() > this->width())
                r.moveRight(this->width());
        }
        m_rects.append(r);
    }
    // The height is one block, or two blocks plus the tick, plus 4 px, rounded up.
    setFixedHeight(int(std::ceil((m_staggered ? 2 * block + kTick : block) + 4)));
    update();
}

void ChartAxisLabels::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ChartAxisLabels::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(m_font);
    QColor tick = m_colour;
    tick.setAlphaF(0.35f);
    for (int i = 0; i < m_labels.size() && i < m_rects.size(); ++i) {
        const QRectF &r = m_rects[i];
        if (m_staggered && i % 2 == 1) {
            p.setPen(QPen(tick, 1));
            p.drawLine(QPointF(r.center().x(), 1), QPointF(r.center().x(), r.top() - 1));
        }
        p.setPen(m_colour);
        p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, m_labels[i]);
    }
}
