/*
 * Shows the loader's pages one at a time in a stack of three panes (spinner, failure page,
 * zoom-pan view), and showPage() picks the pane from the current page's state and whether its
 * image is held. Every page change goes through goToPage(), which moves the loader's current
 * index. When the pager is visible, it grabs the stack before and after the switch so that
 * SlideOverlay can paint the two pixmaps sliding over the stack for kSlideMs. Arrows exist only
 * when the loader has more than one entry at construction. A pageChanged() signal for the current
 * index runs showPage() again.
 */
#include "ui/viewer/preview_pager.h"

#include "design_system/app_curves_tokens.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/controls/circular_progress.h"
#include "ui/viewer/preview_failure_page.h"
#include "ui/viewer/preview_page_loader.h"
#include "ui/viewer/zoom_pan_view.h"

#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {
/// Paints the slide over the page view while it runs (the page view itself stays in place so that
/// focus and layout are untouched).
class SlideOverlay : public QWidget {
public:
    using Painter = std::function<void(QPainter &)>;
    SlideOverlay(Painter painter, QWidget *parent) : QWidget(parent), m_painter(std::move(painter))
    {
        // Mouse events pass through the overlay, so clicks and swipes during a slide reach the
        // view and the arrows beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_painter(p);
    }

private:
    Painter m_painter;
};

// Makes a round, 44 px, translucent button with a white chevron and a light-blue focus ring;
// StrongFocus lets the keyboard reach it.
QToolButton *arrow(AppIcons::Glyph glyph, const QString &name, const QString &accessible, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    b->setToolTip(accessible);
    b->setIcon(AppIcons::icon(glyph, Qt::white, 28));
    b->setIconSize({28, 28});
    b->setFixedSize(44, 44);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setStyleSheet(QStringLiteral("QToolButton{background:rgba(0,0,0,110);border:none;border-radius:22px;}"
                                    "QToolButton:hover{background:rgba(0,0,0,150);}"
                                    "QToolButton:focus{border:2px solid %1;}")
                         .arg(AppTheme::colour(AppPalette::lightBlue).name()));
    return b;
}
} // namespace

PreviewPager::PreviewPager(PreviewPageLoader &loader, QWidget *parent) : QWidget(parent), m_loader(loader)
{
    setObjectName(QStringLiteral("previewPager"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    ZoomPanView::paintAsCanvas(m_stack, AppTheme::isDark());
    layout->addWidget(m_stack);

    m_loading = new QWidget(m_stack);
    m_loading->setObjectName(QStringLiteral("pageLoading"));
    auto *spin = new QVBoxLayout(m_loading);
    spin->addStretch(1);
    auto *progress = new CircularProgress(m_loading);
    progress->setAccessibleName(QStringLiteral("Loading"));
    spin->addWidget(progress, 0, Qt::AlignCenter);
    spin->addStretch(1);
    m_stack->addWidget(m_loading);

    m_failure = new PreviewFailurePage(m_stack);
    m_stack->addWidget(m_failure);
    m_view = new ZoomPanView(m_stack);
    m_stack->addWidget(m_view);
    // A swipe adds ±1 to the current page, and goToPage() ignores indices out of range, so swiping
    // past either end does nothing.
    connect(m_view, &ZoomPanView::swiped, this, [this](int direction) { goToPage(m_current + direction); });

    if (loader.count() > 1) {
        m_previous
            = arrow(AppIcons::chevronLeft, QStringLiteral("previousArrow"), QStringLiteral("Previous file"), this);
        m_next = arrow(AppIcons::chevronRight, QStringLiteral("nextArrow"), QStringLiteral("Next file"), this);
        connect(m_previous, &QToolButton::clicked, this, [this] { goToPage(m_current - 1); });
        connect(m_next, &QToolButton::clicked, this, [this] { goToPage(m_current + 1); });
    }

    // The overlay is a child of the pager, not of the stack, so that raise() can put it above the
    // stack; goToPage() sets its geometry.
    m_overlay = new SlideOverlay([this](QPainter &p) { paintSlide(p); }, this);

    m_slide.setDuration(kSlideMs);
    m_slide.setEasingCurve(AppCurves::defaultCurve());
    m_slide.setStartValue(0.0);
    m_slide.setEndValue(1.0);
    connect(&m_slide, &QVariantAnimation::valueChanged, m_overlay, [this] { m_overlay->update(); });
    // Clearing both pixmaps frees them and makes any later repaint of the overlay draw nothing.
    connect(&m_slide, &QVariantAnimation::finished, this, [this] {
        m_leaving = {};
        m_arriving = {};
        m_overlay->hide();
    });
    // Updates to other pages are ignored; the current page re-renders when its image arrives or it
    // fails.
    connect(&loader, &PreviewPageLoader::pageChanged, this, [this](int index) {
        if (index == m_current)
            showPage();
    });
    showPage();
}

int PreviewPager::count() const
{
    return m_loader.count();
}

QString PreviewPager::pageKind() const
{
    if (m_stack->currentWidget() == m_view)
        return QStringLiteral("image");
    if (m_stack->currentWidget() == m_failure)
        return QStringLiteral("failed");
    return QStringLiteral("loading");
}

void PreviewPager::goToPage(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    // The slide runs only when there is something on screen to grab; otherwise the page switches
    // at once.
    const bool animate = isVisible() && m_stack->isVisible() && !m_stack->size().isEmpty();
    if (animate)
        m_leaving = m_stack->grab();
    m_direction = index > m_current ? 1 : -1;
    m_current = index;
    m_loader.setCurrentIndex(index);
    showPage();
    if (animate) {
        // Grabbed after showPage(), so it shows the new pane, which is the spinner if the image is
        // not yet held.
        m_arriving = m_stack->grab();
        m_overlay->setGeometry(m_stack->geometry());
        m_overlay->show();
        m_overlay->raise();
        // The arrows stay above the overlay so that they remain visible and clickable during the
        // slide.
        if (m_previous) {
            m_previous->raise();
            m_next->raise();
        }
        // Stopping first restarts a slide already running from value 0.
        m_slide.stop();
        m_slide.start();
    }
    Q_EMIT currentIndexChanged(index);
}

void PreviewPager::showPage()
{
    // With no entries, the stack keeps its first pane, the spinner.
    if (count() == 0)
        return;
    const QString path = m_loader.path(m_current);
    switch (m_loader.state(m_current)) {
    case PreviewPageLoader::State::failed:
        m_failure->setPath(path);
        m_stack->setCurrentWidget(m_failure);
        break;
    case PreviewPageLoader::State::ready: {
        const QImage image = m_loader.image(m_current);
        // A ready page whose image was evicted or not yet made shows the spinner until the loader
        // reports it through pageChanged().
        if (image.isNull()) {
            m_stack->setCurrentWidget(m_loading);
            break;
        }
        // Comparing cache keys avoids handing the view the same image again on every update of the
        // current page.
        if (m_view->image().cacheKey() != image.cacheKey())
            m_view->setImage(image);
        m_view->setAccessibleName(QFileInfo(path).fileName());
        m_stack->setCurrentWidget(m_view);
        break;
    }
    case PreviewPageLoader::State::pending:
        m_stack->setCurrentWidget(m_loading);
        break;
    }
    if (m_previous) {
        m_previous->setEnabled(m_current > 0);
        m_next->setEnabled(m_current < count() - 1);
        // Each button's opacity effect is made once and reused; a disabled arrow fades to 35%.
        for (QToolButton *b : {m_previous, m_next}) {
            auto *fade = qobject_cast<QGraphicsOpacityEffect *>(b->graphicsEffect());
            if (!fade) {
                fade = new QGraphicsOpacityEffect(b);
                b->setGraphicsEffect(fade);
            }
            fade->setOpacity(b->isEnabled() ? 1.0 : 0.35);
        }
    }
}

void PreviewPager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeArrows();
}

void PreviewPager::placeArrows()
{
    if (!m_previous)
        return;
    // The arrows are centred vertically with a 12 px inset from each side, and raised because the
    // slide raises the overlay.
    const int y = (height() - m_previous->height()) / 2;
    m_previous->move(12, y);
    m_next->move(width() - m_next->width() - 12, y);
    m_previous->raise();
    m_next->raise();
}

void PreviewPager::paintSlide(QPainter &p)
{
    if (m_leaving.isNull())
        return;
    const bool dark = AppTheme::isDark();
    // The canvas fill hides the real stack beneath while the two grabs move.
    p.fillRect(m_overlay->rect(), ZoomPanView::canvasColour(dark));
    const double t = m_slide.currentValue().toDouble();
    const int w = m_overlay->width();
    // Going forward (direction 1) at t 0.5 on a width of 800, shift is 400: the old page is drawn
    // at x −400 and the new one at 400, and at t 1 the new page sits at 0. Going back mirrors
    // this.
    const int shift = static_cast<int>(t * w) * m_direction;
    p.drawPixmap(QPoint(-shift, 0), m_leaving);
    p.drawPixmap(QPoint(m_direction * w - shift, 0), m_arriving);
}
