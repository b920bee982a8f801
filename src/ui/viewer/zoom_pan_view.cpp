/*
 * Draws one picture scaled to fit the widget, times a zoom from 1 up to kMaxZoom, shifted by a pan
 * offset that clampOffset keeps within bounds. Wheel, pinch, native gestures, keys, double clicks
 * and drags all end in setZoom, fitToView or a change to the offset. Each of these restarts the
 * settle timer. When the timer fires, a smoothly scaled copy is made for reduced sizes, and
 * paintEvent draws that copy while its size still matches. At zoom 1 a mostly horizontal
 * left-button drag emits swiped instead of panning.
 */
#include "ui/viewer/zoom_pan_view.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// Zoom factor of one key press or one wheel notch.
constexpr double kStep = 1.25;
constexpr double kDoubleClickZoom = 2.5;
// Minimum horizontal travel, in pixels, for a drag to count as a swipe.
constexpr double kSwipeDistance = 60.0;
} // namespace

ZoomPanView::ZoomPanView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("zoomPanView"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(120, 120);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    m_settle.setSingleShot(true);
    // The scaled copy is rebuilt only after 120 ms without further zoom or resize changes, because
    // each start() restarts the single-shot timer.
    m_settle.setInterval(120);
    connect(&m_settle, &QTimer::timeout, this, &ZoomPanView::rebuildScaledCache);
}

QColor ZoomPanView::canvasColour(bool dark)
{
    return QColor::fromRgba(dark ? 0xFF161616u : 0xFFEFEDE9u);
}

void ZoomPanView::paintAsCanvas(QWidget *widget, bool dark)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, canvasColour(dark));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void ZoomPanView::setImage(const QImage &image)
{
    m_image = image;
    m_zoom = 1.0;
    m_offset = {};
    m_scaled = {};
    // An interval of 0 builds the scaled copy for the new picture on the next event-loop pass
    // instead of after the usual delay.
    m_settle.start(0);
    update();
    Q_EMIT zoomChanged(m_zoom);
}

double ZoomPanView::fitScale() const
{
    if (m_image.isNull() || width() < 1 || height() < 1)
        return 1.0;
    // The smaller ratio fits the whole picture: a 1600x900 picture in an 800x600 widget gives
    // min(0.5, 0.667) = 0.5.
    return std::min(width() / static_cast<double>(m_image.width()), height() / static_cast<double>(m_image.height()));
}

QRectF ZoomPanView::imageRect() const
{
    if (m_image.isNull())
        return {};
    // The rectangle is centred in the widget and then moved by the pan offset.
    const double scale = fitScale() * m_zoom;
    const QSizeF size(m_image.width() * scale, m_image.height() * scale);
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_offset;
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

void ZoomPanView::clampOffset()
{
    const QRectF r = imageRect();
    // A picture smaller than the view stays centred on that axis; a larger one may not leave a gap.
    const double maxX = std::max(0.0, (r.width() - width()) / 2);
    // For example, a 1000 px wide picture in a 400 px view may move 300 px either way, which
    // brings one edge exactly to the view's edge.
    const double maxY = std::max(0.0, (r.height() - height()) / 2);
    m_offset.setX(std::clamp(m_offset.x(), -maxX, maxX));
    m_offset.setY(std::clamp(m_offset.y(), -maxY, maxY));
}

void ZoomPanView::setZoom(double zoom, QPointF anchor)
{
    // Zoom never goes below the fitted size. An unchanged zoom returns early, so zoomChanged is
    // not emitted.
    zoom = std::clamp(zoom, 1.0, kMaxZoom);
    if (m_image.isNull() || std::abs(zoom - m_zoom) < 1e-9)
        return;
    // Keep the picture point under the anchor where it is.
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_offset;
    const QPointF fromCentre = anchor - centre;
    const double ratio = zoom / m_zoom;
    m_zoom = zoom;
    // The vector from the picture centre to the anchor grows by the zoom ratio. For a 400x300
    // widget with no offset, an anchor at (300,150) and zoom going from 1 to 2, fromCentre is
    // (100,0) and the new offset is (300,150) − (200,0) − (200,150) = (−100,0). The anchor point
    // moves 200 px right of the picture centre, at x 100, and so stays at x 300.
    m_offset = anchor - fromCentre * ratio - QPointF(width() / 2.0, height() / 2.0);
    clampOffset();
    m_settle.start();
    update();
    Q_EMIT zoomChanged(m_zoom);
}

void ZoomPanView::zoomBy(double factor, QPointF anchor)
{
    setZoom(m_zoom * factor, anchor);
}

void ZoomPanView::zoomIn()
{
    zoomBy(kStep, QPointF(width() / 2.0, height() / 2.0));
}

void ZoomPanView::zoomOut()
{
    zoomBy(1 / kStep, QPointF(width() / 2.0, height() / 2.0));
}

void ZoomPanView::fitToView()
{
    // Returns early when already fitted, so no signal is emitted and no repaint happens.
    if (m_zoom == 1.0 && m_offset.isNull())
        return;
    m_zoom = 1.0;
    m_offset = {};
    m_settle.start();
    update();
    Q_EMIT zoomChanged(m_zoom);
}

void ZoomPanView::rebuildScaledCache()
{
    const QRectF r = imageRect();
    // Only reductions need the high-quality copy; enlargements draw well enough directly.
    if (m_image.isNull() || r.width() >= m_image.width() || r.width() < 1) {
        m_scaled = {};
        return;
    }
    const QSize target = r.size().toSize();
    // The copy is only rebuilt when the target size has changed since the last build.
    if (m_scaled.size() != target)
        m_scaled = m_image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update();
}

void ZoomPanView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    const QRectF r = imageRect();
    // The copy is used only when it matches the current rectangle exactly; while a zoom is still
    // settling, the original is drawn with smooth scaling.
    if (!m_scaled.isNull() && m_scaled.size() == r.size().toSize()) {
        p.drawImage(r.topLeft(), m_scaled);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, m_image);
}

void ZoomPanView::resizeEvent(QResizeEvent *)
{
    // A resize changes the fit scale, so the offset has to be clamped again and the scaled copy
    // rebuilt.
    clampOffset();
    m_settle.start();
}

bool ZoomPanView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The native zoom gesture reports a change relative to 1: a value of 0.1 zooms by 1.1
            // about the gesture position.
            zoomBy(1.0 + gesture->value(), gesture->position());
            return true;
        }
        if (gesture->gestureType() == Qt::SmartZoomNativeGesture) {
            // Toggles in the same way as a double click.
            if (m_zoom > 1.0)
                fitToView();
            else
                setZoom(kDoubleClickZoom, gesture->position());
            return true;
        }
    }
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                zoomBy(pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint()));
            gestures->accept(pinch);
            return true;
        }
    }
    return QWidget::event(event);
}

void ZoomPanView::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    // A pixel delta takes priority and counts 120 px as one step. One wheel notch (angle 120)
    // gives steps = 1, a factor of 1.25; scrolling back gives 1/1.25.
    const double steps = !pixels.isNull() ? pixels.y() / 120.0 : event->angleDelta().y() / 120.0;
    if (steps == 0) {
        // Ignored so that a parent can still handle horizontal-only or empty scrolls.
        event->ignore();
        return;
    }
    zoomBy(std::pow(kStep, steps), event->position());
    event->accept();
}

void ZoomPanView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    // The press position is kept for the swipe test on release; the last position drives panning.
    m_pressPos = m_lastPos = event->position();
    if (m_zoom > 1.0)
        setCursor(Qt::ClosedHandCursor);
}

void ZoomPanView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // At the fitted size a drag does not pan; the last position is still updated.
    if (m_zoom > 1.0) {
        m_offset += event->position() - m_lastPos;
        clampOffset();
        update();
    }
    m_lastPos = event->position();
}

void ZoomPanView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    unsetCursor();
    const QPointF moved = event->position() - m_pressPos;
    // A drag of (−80, 30) counts as a swipe: 80 > 60 and 80 > 60. Dragging left asks for the next
    // page (+1) and dragging right for the previous one (−1).
    if (m_zoom <= 1.0 && std::abs(moved.x()) > kSwipeDistance && std::abs(moved.x()) > 2 * std::abs(moved.y()))
        Q_EMIT swiped(moved.x() < 0 ? 1 : -1);
}

void ZoomPanView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_zoom > 1.0)
        fitToView();
    else
        setZoom(kDoubleClickZoom, event->position());
}

void ZoomPanView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    // Key_Equal lets the unshifted plus key zoom in.
    case Qt::Key_Equal:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    case Qt::Key_0:
        fitToView();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
