/*
 * A checkable button drawn as a switch whose knob position m_position runs from 0 (off) to 1 (on).
 * A user toggle goes through nextCheckState, which animates from the current position over 150 ms.
 * A programmatic check change goes through checkStateSet, which jumps straight to the end.
 * paintEvent blends the track colour between off and on by the same position.
 */
#include "ui/controls/toggle_switch.h"

#include "design_system/app_theme.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    m_slide.setDuration(150);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_position = v.toDouble();
        update();
    });
}

void ToggleSwitch::checkStateSet()
{
    // Stopping a running slide first keeps it from overwriting the jumped-to position on its next
    // step.
    m_slide.stop();
    m_position = isChecked() ? 1.0 : 0.0;
    update();
}

void ToggleSwitch::nextCheckState()
{
    // The base call runs first so isChecked already reports the new state when the end value is
    // chosen. Starting from m_position lets a reversal mid-slide continue from where the knob is.
    QAbstractButton::nextCheckState();
    m_slide.stop();
    m_slide.setStartValue(m_position);
    m_slide.setEndValue(isChecked() ? 1.0 : 0.0);
    m_slide.start();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const bool dark = AppTheme::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor on = AppTheme::colour(dark ? AppPalette::lightBlue : AppPalette::navy);
    const QColor off = AppTheme::colour(
        dark ? AppPalette::withOpacity(AppPalette::white, 0.25) : AppPalette::withOpacity(AppPalette::warmGrey, 0.7));
    QColor track;
    // Linear blend per channel; at position 0.5 each channel sits halfway between the off and on
    // colours.
    track.setRgbF(off.redF() + (on.redF() - off.redF()) * m_position,
        off.greenF() + (on.greenF() - off.greenF()) * m_position, off.blueF() + (on.blueF() - off.blueF()) * m_position,
        off.alphaF() + (on.alphaF() - off.alphaF()) * m_position);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(QRectF(0, 2, 44, 20), 10, 10);
    p.setBrush(Qt::white);
    // The 16 px knob's left edge moves from x 3 when off to x 23 when on.
    p.drawEllipse(QRectF(3 + 20 * m_position, 4, 16, 16));
}
