/*
 * Shows incoming notifications as toast cards in a column along the bottom of the window. The
 * overlay wraps the main content widget and listens to the service's toast stream. For each
 * notification it adds one NotificationToast to a floating column, which the window's BottomStack
 * places in its lowest layer. Each toast grows and fades in through one animation whose progress
 * also scales its height; dismissal runs that animation backward, then emits dismissed so the
 * overlay removes and deletes the toast. Non-persistent toasts dismiss themselves after a lifetime
 * set by priority and scaled by the context's time scale, while persistent ones get a close button
 * instead.
 */
#include "ui/notifications/notification_toast.h"

#include "ui/notifications/bottom_stack.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "services/app/notification_service.h"
#include "ui/shell/app_context.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {
// The card's horizontal inset on each side of the toast.
constexpr int kMargin = 16;

// Low, normal and any other priority fall back to the light-blue accent.
QRgb accentFor(NotificationPriority priority)
{
    switch (priority) {
    case NotificationPriority::high:
        return AppPalette::gold;
    case NotificationPriority::critical:
        return AppPalette::errorRed;
    default:
        return AppPalette::lightBlue;
    }
}

QString symbolFor(NotificationPriority priority)
{
    switch (priority) {
    case NotificationPriority::normal:
        return QStringLiteral("📨");
    case NotificationPriority::high:
        return QStringLiteral("⚡");
    case NotificationPriority::critical:
        return QStringLiteral("🔥");
    // Low priority gets no symbol, so the constructor adds no symbol label.
    default:
        return {};
    }
}

/// The card itself: surface, shadowless border, priority strip on the left edge.
class ToastCard : public QFrame {
public:
    ToastCard(QRgb accent, QWidget *parent) : QFrame(parent), m_accent(accent) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = AppTheme::isDark();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.setPen(QPen(AppTheme::colour(dark ? AppPalette::withOpacity(AppPalette::white, 0.10)
                                            : AppPalette::withOpacity(AppPalette::navy, 0.12)),
            1));
        p.setBrush(AppTheme::colour(dark ? AppPalette::cardBlack : AppPalette::white));
        p.drawPath(path);
        // Clipping to the rounded path makes the accent strip follow the card's left corners.
        p.setClipPath(path);
        p.fillRect(QRect(0, 0, 5, height()), AppTheme::colour(m_accent));
    }

private:
    QRgb m_accent;
};
} // namespace

NotificationToast::NotificationToast(const AppNotification &notification, double timeScale, QWidget *parent)
    : QWidget(parent), m_notification(notification)
{
    setObjectName(QStringLiteral("notificationToast_") + notification.id());
    m_card = new ToastCard(accentFor(notification.priority()), this);
    m_card->setObjectName(QStringLiteral("toastCard"));
    auto *row = new QHBoxLayout(m_card);
    row->setContentsMargins(18, 12, 12, 12);
    row->setSpacing(10);
    const QString symbol = symbolFor(notification.priority());
    if (!symbol.isEmpty()) {
        auto *sym = new QLabel(symbol, m_card);
        sym->setObjectName(QStringLiteral("toastSymbol"));
        sym->setFont(AppFonts::font(AppTypography::body, 18, 400));
        row->addWidget(sym, 0, Qt::AlignTop);
    }
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto *title = new QLabel(notification.title(), m_card);
    title->setObjectName(QStringLiteral("toastTitle"));
    title->setFont(AppFonts::font(AppTypography::body, 14, 600));
    title->setProperty("tone", QStringLiteral("title"));
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    if (notification.persistent()) {
        auto *close = new QToolButton(m_card);
        close->setObjectName(QStringLiteral("toastClose"));
        close->setToolTip(QStringLiteral("Dismiss"));
        close->setCursor(Qt::PointingHandCursor);
        close->setAutoRaise(true);
        close->setFixedSize(22, 22);
        close->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
        close->setIcon(AppIcons::icon(AppIcons::close, AppTheme::faded(AppTheme::isDark()), 16));
        connect(close, &QToolButton::clicked, this, &NotificationToast::dismiss);
        titleRow->addWidget(close, 0, Qt::AlignTop);
    }
    text->addLayout(titleRow);
    auto *message = new QLabel(m_card);
    AppFonts::setBodyText(message, notification.message());
    message->setObjectName(QStringLiteral("toastMessage"));
    message->setFont(AppFonts::font(AppTypography::body, 13, 400));
    message->setProperty("tone", QStringLiteral("label"));
    message->setWordWrap(true);
    text->addWidget(message);
    row->addLayout(text, 1);

    // The effect starts at zero opacity, so the card is invisible before the first animation
    // frame.
    m_fade = new QGraphicsOpacityEffect(m_card);
    m_fade->setOpacity(0.0);
    m_card->setGraphicsEffect(m_fade);

    m_controller.setDuration(kAnimationMs);
    m_controller.setStartValue(0.0);
    m_controller.setEndValue(1.0);
    m_controller.setEasingCurve(QEasingCurve::OutCubic);
    // The controller's value is already eased with OutCubic, and opacity eases it again with
    // OutQuad. updateGeometry makes the layout ask for a new height, since heightForWidth depends
    // on the progress.
    connect(&m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toDouble();
        m_fade->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(m_progress));
        updateGeometry();
    });
    // finished also fires at the end of the entry run; only the backward run started by dismiss
    // reports dismissal.
    connect(&m_controller, &QAbstractAnimation::finished, this, [this] {
        if (m_dismissing)
            Q_EMIT dismissed(m_notification.id());
    });
    // The fixed vertical policy makes the layout use the toast's hint height, which grows with
    // progress.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_controller.start();

    m_timer.setSingleShot(true);
    // Each timeout either waits the next chunk of a long lifetime or, when none is left,
    // dismisses.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_remainingMs > 0)
            armTimer(m_remainingMs);
        else
            dismiss();
    });
    if (!notification.persistent()) {
        m_hasTimer = true;
        // Example: normal priority is 4000 ms, and a time scale of 0.5 gives 2000 ms.
        armTimer(static_cast<qint64>(static_cast<double>(lifetime(notification.priority()).count()) * timeScale));
    }
}

std::chrono::milliseconds NotificationToast::lifetime(NotificationPriority priority)
{
    using namespace std::chrono;
    switch (priority) {
    case NotificationPriority::low:
        return seconds(3);
    case NotificationPriority::normal:
        return seconds(4);
    case NotificationPriority::high:
        return seconds(6);
    case NotificationPriority::critical:
        // Critical is 365 days, which is longer than one timer interval can hold; armTimer splits
        // it into steps.
        return seconds(31'536'000);
    }
    return seconds(4);
}

void NotificationToast::armTimer(qint64 remainingMs)
{
    // A year does not fit one timer interval; wait in steps instead.
    constexpr qint64 maxStep = std::numeric_limits<int>::max() / 2;
    const qint64 step = qMin(remainingMs, maxStep);
    m_remainingMs = remainingMs - step;
    // A negative remainder is clamped to zero, so the timer fires at once.
    m_timer.start(static_cast<int>(qMax<qint64>(step, 0)));
}

void NotificationToast::dismiss()
{
    // Later calls are ignored, so a timeout and the close button firing together dismiss only
    // once.
    if (m_dismissing)
        return;
    m_dismissing = true;
    m_timer.stop();
    m_controller.stop();
    // The animation runs backward from the current point, so a toast still growing in shrinks from
    // its present size instead of jumping to full size.
    m_controller.setDirection(QAbstractAnimation::Backward);
    // The start time is the stored progress multiplied by the animation length.
    m_controller.setCurrentTime(static_cast<int>(m_progress * kAnimationMs));
    m_controller.start();
}

int NotificationToast::fullHeight(int w) const
{
    // The card is at least 100 pixels wide, and 8 pixels below it separate it from the next toast.
    // Example: width 480 gives a card width of 448.
    const int cardWidth = qMax(100, w - 2 * kMargin);
    const int h = m_card->hasHeightForWidth() ? m_card->heightForWidth(cardWidth) : m_card->sizeHint().height();
    return h + 8;
}

int NotificationToast::heightForWidth(int w) const
{
    // Example: a full height of 88 at progress 0.5 gives 44, and at 0 the toast takes no space.
    return static_cast<int>(fullHeight(w) * m_progress);
}

QSize NotificationToast::sizeHint() const
{
    // Before the first layout the width is 0, so the hint assumes 480.
    const int w = width() > 0 ? width() : 480;
    return {w, heightForWidth(w)};
}

void NotificationToast::resizeEvent(QResizeEvent *)
{
    // The card keeps its full height and is revealed from the top as the toast grows upwards.
    m_card->setGeometry(kMargin, 0, width() - 2 * kMargin, fullHeight(width()) - 8);
}

// ---------------------------------------------------------------------------------------------

NotificationToastOverlay::NotificationToastOverlay(AppContext &context, QWidget *child, QWidget *parent)
    : QWidget(parent), m_context(context), m_child(child)
{
    setObjectName(QStringLiteral("notificationToastOverlay"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("toastColumn"));
    // The column paints no background of its own, so the content behind it shows between the
    // cards.
    m_column->setAttribute(Qt::WA_NoSystemBackground);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 8);
    m_columnLayout->setSpacing(0);
    m_column->installEventFilter(this);
    // The column stays hidden until the first toast arrives.
    m_column->hide();
    m_subscription = connect(
        &context.notifications(), &NotificationService::toastStream, this, &NotificationToastOverlay::onToast);
}

NotificationToastOverlay::~NotificationToastOverlay()
{
    // The subscription to the service is cut as the overlay goes, so the service cannot call
    // onToast on an overlay being destroyed.
    disconnect(m_subscription);
}

void NotificationToastOverlay::onToast(const AppNotification &notification)
{
    auto *toast = new NotificationToast(notification, m_context.toastTimeScale(), m_column);
    connect(toast, &NotificationToast::dismissed, this, &NotificationToastOverlay::remove);
    m_toasts.append(toast);
    m_columnLayout->addWidget(toast);
    m_column->show();
    // Raising keeps the column above the wrapped content widget.
    m_column->raise();
    // Placed with the window's notices, below them (BottomStack).
    BottomStack::of(window())->add(m_column, BottomStack::Layer::toasts, [this](int bottom) {
        // Each toast calls add again, and the stack only updates the existing member. The placer
        // takes the column height from its layout for the overlay width, falling back to the size
        // hint.
        const int h = m_columnLayout->totalHeightForWidth(width());
        const int height = h > 0 ? h : m_columnLayout->sizeHint().height();
        // The stack's bottom is in window coordinates; it is mapped into the overlay's coordinates
        // to place the column.
        const int y = mapFrom(window(), QPoint(0, bottom)).y() - height;
        m_column->setGeometry(0, y, width(), height);
        // The top is returned in window coordinates, which is what the stack compares.
        return m_column->mapTo(window(), QPoint(0, 0)).y();
    });
}

void NotificationToastOverlay::remove(const QString &id)
{
    // Only the first toast with the matching id is removed.
    for (qsizetype i = 0; i < m_toasts.size(); ++i) {
        if (m_toasts[i]->notification().id() == id) {
            NotificationToast *toast = m_toasts.takeAt(i);
            m_columnLayout->removeWidget(toast);
            toast->hide();
            toast->deleteLater();
            break;
        }
    }
    // Hiding the empty column also makes the stack skip it.
    if (m_toasts.isEmpty())
        m_column->hide();
    placeColumn();
}

void NotificationToastOverlay::placeColumn()
{
    // With no toasts left there is nothing of the overlay's to place, and the hidden column is
    // skipped anyway.
    if (m_toasts.isEmpty())
        return;
    BottomStack::of(window())->relayout();
}

void NotificationToastOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeColumn();
}

bool NotificationToastOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // A toast growing or shrinking asks its layout again; keep the column anchored to the bottom.
    if (watched == m_column && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &NotificationToastOverlay::placeColumn, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}
