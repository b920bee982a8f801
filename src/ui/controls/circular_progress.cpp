/*
 * Draws an indeterminate spinner: a faint full track under a 100° arc in the primary colour, whose
 * start angle turns through 360° every 1.1 s and loops while the widget is shown.
 */
#include "ui/controls/circular_progress.h"

#include "design_system/app_theme.h"

#include <QPainter>

CircularProgress::CircularProgress(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(1100);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void CircularProgress::showEvent(QShowEvent *)
{
    // The spinner runs only while the widget is visible; hideEvent stops the animation so a hidden
    // spinner causes no repaints.
    m_spin.start();
}

void CircularProgress::hideEvent(QHideEvent *)
{
    m_spin.stop();
}

void CircularProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    QPen track(AppTheme::colour(AppPalette::withOpacity(AppPalette::lightBlue, 0.2)), 4);
    p.setPen(track);
    p.drawEllipse(r);
    QPen arc(AppTheme::colour(AppTheme::current().colorScheme.primary), 4);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    const double angle = m_spin.currentValue().toDouble();
    // A negative start angle turns the arc clockwise as the value grows; Qt angles are in
    // sixteenths of a degree.
    p.drawArc(r, static_cast<int>(-angle * 16), 100 * 16);
}
