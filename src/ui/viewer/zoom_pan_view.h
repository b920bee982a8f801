#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QWidget>

/// A picture fitted whole into the widget, which the user can zoom (wheel, pinch, +/−, double
/// click) and pan (drag) while zoomed. At the fitted size a horizontal drag is a swipe.
class ZoomPanView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxZoom = 8.0;

    /// The backdrop behind pictures, a shade away from the dialog so that white paper stands out.
    static QColor canvasColour(bool dark);
    /// Fills the widget's background with the canvas colour.
    static void paintAsCanvas(QWidget *widget, bool dark);

    explicit ZoomPanView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

    /// 1 when the picture is fitted whole; above 1 when zoomed in.
    double zoom() const { return m_zoom; }
    /// The picture's rectangle in widget coordinates.
    QRectF imageRect() const;

    void zoomIn();
    void zoomOut();
    void fitToView();
    /// Zooms by the factor keeping the picture point under `anchor` in place.
    void zoomBy(double factor, QPointF anchor);

Q_SIGNALS:
    /// A swipe at the fitted size: +1 for the next page, −1 for the previous.
    void swiped(int direction);
    void zoomChanged(double zoom);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double fitScale() const;
    void setZoom(double zoom, QPointF anchor);
    void clampOffset();
    void rebuildScaledCache();

    QImage m_image;
    double m_zoom = 1.0;
    QPointF m_offset; // picture centre minus widget centre
    bool m_dragging = false;
    QPointF m_pressPos;
    QPointF m_lastPos;
    // A high-quality copy at the current scale, made once the zoom has settled; painting the
    // original with smooth transforms meanwhile keeps interaction fast.
    QImage m_scaled;
    QTimer m_settle;
};
