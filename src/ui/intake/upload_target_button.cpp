/*
 * Animates the look value toward 0 (plain), 1 (hovered) or 2 (dragged over) over 200 ms. Hover
 * changes from the tracker and drag changes through setDragging both restart the animation, and
 * each step stores the value and repaints.
 */
#include "ui/intake/upload_target_button.h"

#include "ui/controls/enter_activates_buttons.h"

UploadTargetButton::UploadTargetButton(const QString &objectName, QWidget *parent)
    : QAbstractButton(parent), m_hover(new HoverTracker(this, [this](bool) { animate(); }))
{
    setObjectName(objectName);
    setAccessibleName(QStringLiteral("Upload File"));
    setAccessibleDescription(QStringLiteral("Drop files here or use Upload File"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    EnterActivatesButtons::install(this);
    m_lookAnimation.setDuration(200);
    connect(&m_lookAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_look = v.toDouble();
        update();
    });
}

void UploadTargetButton::animate()
{
    // Stopping first and starting from the current m_look lets a change mid-animation carry on
    // from what is shown instead of jumping; dragging wins over hover, so a hovered drag ends at
    // 2.
    m_lookAnimation.stop();
    m_lookAnimation.setStartValue(m_look);
    m_lookAnimation.setEndValue(m_dragging ? 2.0 : (m_hover->isHovered() ? 1.0 : 0.0));
    m_lookAnimation.start();
}

void UploadTargetButton::setDragging(bool dragging)
{
    // Setting the state it already has returns early, so the animation is not restarted.
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    animate();
    update();
}
