#pragma once

#include "ui/controls/hover_tracker.h"

#include <QAbstractButton>
#include <QVariantAnimation>

/// What the upload tile and the upload card share: a button named "Upload File" that asks for
/// the file picker on a tap, Enter or Space, and whose look moves smoothly between plain, hovered
/// and files-dragged-over. Drops themselves are taken by the window.
class UploadTargetButton : public QAbstractButton {
    Q_OBJECT
public:
    bool isHovered() const { return m_hover->isHovered(); }
    bool isDragging() const { return m_dragging; }
    /// Set by the window's drop target while files are dragged over the button.
    void setDragging(bool dragging);

protected:
    UploadTargetButton(const QString &objectName, QWidget *parent);
    /// The look being shown: 0 plain, 1 hovered, 2 dragged over, and the steps between.
    double look() const { return m_look; }

private:
    void animate();

    HoverTracker *m_hover;
    bool m_dragging = false;
    double m_look = 0;
    QVariantAnimation m_lookAnimation;
};
