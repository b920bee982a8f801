#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

/// The upload card above the file list: "Drop files here" (or "Drop to upload" while files are
/// dragged over it), "or use Upload File", "Ready to upload". A tap asks for the file picker;
/// drops are taken by the window.
class ListUploadCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 76;
    explicit ListUploadCard(QWidget *parent = nullptr);

    bool isUploadCardHovered() const { return m_hovered; }
    bool isDraggingOverUploadCard() const { return m_dragging; }
    void setDragging(bool dragging);
    /// The first line as shown now.
    QString headline() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _animate();
    bool m_hovered = false;
    bool m_dragging = false;
    double m_look = 0;
    QVariantAnimation m_lookAnimation;
};
