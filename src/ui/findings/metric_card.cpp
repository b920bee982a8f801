/*
 * Paints one summary tile by hand and runs two animations for it. The entry animation fades the
 * tile in and scales it up; the count animation runs a numeric value from 0 to its final value.
 * Both start once, together, after the constructor's delay on the first show, and every frame of
 * either one asks for a repaint. Text values skip the count and are drawn as given. The value's
 * QVariant type picks the format: text as it is, double or float with one decimal, any other type
 * rounded to a whole number, with the suffix after the number in both numeric cases.
 */
#include "ui/findings/metric_card.h"

#include "design_system/app_fonts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {
bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}
bool isReal(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}
} // namespace

MetricCard::MetricCard(AppIcons::Glyph icon, const QString &label, const QVariant &value, const QColor &start,
    const QColor &end, const QString &suffix, int delayMs, QWidget *parent)
    : QWidget(parent),
      m_icon(icon),
      m_label(label),
      m_value(value),
      m_start(start),
      m_end(end),
      m_suffix(suffix),
      m_delayMs(delayMs),
      m_hover(new HoverTracker(this))
{
    setMinimumSize(150, 112);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(label);
    // The description holds the final value from the start, so assistive tools never read a count
    // halfway through.
    setAccessibleDescription(finalText());
    m_count.setDuration(1000);
    m_count.setEasingCurve(QEasingCurve::OutCubic);
    m_count.setStartValue(0.0);
    // Text has nothing to count, so its end value is 0 and showEvent never starts the count for
    // it.
    m_count.setEndValue(isText(value) ? 0.0 : value.toDouble());
    connect(&m_count, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_entry.setDuration(600);
    m_entry.setEasingCurve(QEasingCurve::OutCubic);
    m_entry.setStartValue(0.0);
    m_entry.setEndValue(1.0);
    connect(&m_entry, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QString MetricCard::format(double shown) const
{
    if (isText(m_value))
        return m_value.toString();
    if (isReal(m_value))
        return QString::number(shown, 'f', 1) + m_suffix;
    // Integer values and any non-real type are rounded, so 41.6 in the middle of a count shows as
    // "42".
    return QString::number(std::llround(shown)) + m_suffix;
}

QString MetricCard::finalText() const
{
    return format(isText(m_value) ? 0.0 : m_value.toDouble());
}

QString MetricCard::valueText() const
{
    // Before the first show a number reads as its zero form, for example "0" or "0.0" with the
    // suffix.
    if (!m_started)
        return format(0.0);
    // Once the count has stopped, whether finished or never started, the exact final value is used
    // instead of the animation's last frame.
    if (m_count.state() != QAbstractAnimation::Running)
        return finalText();
    return format(m_count.currentValue().toDouble());
}

void MetricCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts the animations; hiding the tile and showing it again does not
    // replay them.
    if (m_started)
        return;
    m_started = true;
    QTimer::singleShot(m_delayMs, this, [this] {
        m_entry.start();
        if (!isText(m_value))
            m_count.start();
    });
}

void MetricCard::paintEvent(QPaintEvent *)
{
    // After the entry finishes its state is no longer Running but its current time stays at the
    // end, so t stays 1. Before it starts, both checks fail and t is 0.
    const bool entered = m_entry.state() == QAbstractAnimation::Running || m_entry.currentTime() > 0;
    const double t = entered ? m_entry.currentValue().toDouble() : 0.0;
    // Nothing is drawn while the start delay runs, so the tile stays blank until its entry begins.
    if (t <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(t);
    // Grows from 80 % to full size; lifts a little under the mouse.
    const double scale = 0.8 + 0.2 * t;
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre.x(), centre.y() - (m_hover->isHovered() ? 3 : 0));
    p.scale(scale, scale);
    // Moving to the centre, scaling, then moving back scales around the centre and not the
    // top-left corner. The hover lift moves that centre up 3 px.
    p.translate(-centre.x(), -centre.y());
    const QRectF box = QRectF(rect()).adjusted(3, 5, -3, -5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, m_hover->isHovered() ? 40 : 22));
    // The shadow is the same box moved down, darker and further down while hovered.
    p.drawRoundedRect(box.translated(0, m_hover->isHovered() ? 4 : 2), 14, 14);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, m_start);
    fill.setColorAt(1, m_end);
    p.setBrush(fill);
    p.drawRoundedRect(box, 14, 14);
    AppIcons::paint(p, m_icon, QRectF(box.left() + 12, box.top() + 10, 26, 26), Qt::white, 24);
    p.setPen(QColor(255, 255, 255, 225));
    p.setFont(AppFonts::font(AppTypography::body, 12.5, QFont::DemiBold));
    p.drawText(
        QRectF(box.left() + 14, box.top() + 40, box.width() - 20, 20), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    const QString value = valueText();
    // Text values get a smaller font and wrap within the box.
    const double size = isText(m_value) ? 14 : 24;
    p.setPen(Qt::white);
    p.setFont(AppFonts::font(AppTypography::body, size, QFont::Bold));
    p.drawText(QRectF(box.left() + 14, box.top() + 60, box.width() - 20, box.height() - 62),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, value);
}
