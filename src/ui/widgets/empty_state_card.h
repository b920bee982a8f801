#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

/// The upload tile in the first cell of the file grid: "Drop files here", "or use Upload File",
/// "Ready to upload". Highlighted while hovered or while files are dragged over it; a tap (or
/// Enter/Space) asks for the file picker. Drops themselves are taken by the window.
class EmptyStateCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit EmptyStateCard(QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    bool isDragging() const { return m_dragging; }
    /// Set by the window's drop target while files are dragged over the tile.
    void setDragging(bool dragging);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _animate();
    bool m_hovered = false;
    bool m_dragging = false;
    double m_look = 0; // 0 plain, 1 hovered, 2 dragging
    QVariantAnimation m_lookAnimation;
};
