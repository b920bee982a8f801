#pragma once

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

class PreviewFailurePage;
class PreviewPageLoader;
class QPainter;
class QStackedWidget;
class QToolButton;
class ZoomPanView;

/// The page view of the preview dialogs: one page per file (the picture in a zoom-and-pan view,
/// the failure page, or a spinner while the file is prepared), arrow buttons over its left and
/// right edges when there is more than one file, and a 300 ms slide between pages.
class PreviewPager : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;

    explicit PreviewPager(PreviewPageLoader &loader, QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    int count() const;
    /// Moves to the page when 0 <= index < count(); otherwise does nothing.
    void goToPage(int index);

    ZoomPanView *view() const { return m_view; }
    QToolButton *previousArrow() const { return m_previous; }
    QToolButton *nextArrow() const { return m_next; }
    /// Which kind of page is on screen: "image", "failed" or "loading".
    QString pageKind() const;

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPage();
    void placeArrows();
    void paintSlide(QPainter &p);

    PreviewPageLoader &m_loader;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    PreviewFailurePage *m_failure;
    ZoomPanView *m_view;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    int m_current = 0;
    // The slide: the old page's picture leaves on one side while the new one comes in.
    QWidget *m_overlay;
    QVariantAnimation m_slide;
    QPixmap m_leaving;
    QPixmap m_arriving;
    int m_direction = 1;
};
