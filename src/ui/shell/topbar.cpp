/*
 * Builds the top bar above the dashboard. It holds the search field, a notification bell that
 * pulses while urgent notifications are unread, and a theme button whose sun and moon icons rotate
 * into each other. TopBar subscribes to NotificationService::changed, counts the unread
 * notifications and passes the count and an urgency flag to the bell. A bell click marks
 * everything read and lays a window-sized OverlayLayer over the window, holding the
 * NotificationDropdown. A window event filter keeps the overlay in place on resize. A tap outside
 * the panel, Esc or another bell click goes through _hideDropdown, which deletes the overlay and
 * removes the filter.
 */
#include "ui/shell/topbar.h"

#include "design_system/app_curves_tokens.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "services/app/notification_service.h"
#include "services/app/walkthrough_steps.h"
#include "ui/notifications/notification_dropdown.h"
#include "ui/shell/app_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>

namespace {
void paintRoundBackground(QPainter &p, const QRectF &r, bool hovered)
{
    const bool dark = AppTheme::isDark();
    p.setPen(QPen(AppTheme::colour(dark ? AppPalette::withOpacity(AppPalette::white, 0.12)
                                        : AppPalette::withOpacity(AppPalette::navy, 0.10)),
        1));
    // A hovered control replaces the card fill with a translucent light blue rather than blending
    // the two.
    QRgb fill = dark ? AppPalette::cardBlack : AppPalette::white;
    if (hovered)
        fill = AppPalette::withOpacity(AppPalette::lightBlue, dark ? 0.25 : 0.15);
    p.setBrush(AppTheme::colour(fill));
    // The 1 px inset keeps the 1 px outline inside the widget rectangle.
    p.drawEllipse(r.adjusted(1, 1, -1, -1));
}

/// Ease in-out over each half of the progress, so that the key value at the middle is reached
/// (and left) at rest.
qreal easeInOutEachHalf(qreal progress)
{
    // Each half replays the whole InOutQuad curve. Progress 0.25 maps to 0.25, and 0.5 maps to
    // exactly 0.5, where both halves run at speed zero.
    static const QEasingCurve inOut(QEasingCurve::InOutQuad);
    if (progress < 0.5)
        return inOut.valueForProgress(progress * 2.0) / 2.0;
    return 0.5 + inOut.valueForProgress(progress * 2.0 - 1.0) / 2.0;
}

/// Clicks on the transparent layer close the panel; the panel itself sits above it.
class OverlayLayer : public QWidget {
public:
    OverlayLayer(QWidget *parent, std::function<void()> onTap) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("notificationOverlay"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The press is accepted and not passed on, so it never reaches the widgets under the
        // overlay. Presses on the panel go to the panel, not to this layer.
        event->accept();
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
} // namespace

// ---------------------------------------------------------------------------------------------

NotificationBell::NotificationBell(QWidget *parent)
    : QAbstractButton(parent), m_hover(new HoverTracker(this)), m_pulseController(new QVariantAnimation(this))
{
    // The walkthrough key sets the object name and attaches the bell to the walkthrough step.
    setObjectName(WalkthroughSteps::notificationBellKey().label());
    WalkthroughSteps::notificationBellKey().attachTo(this);
    setToolTip(QStringLiteral("Notifications"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    // Grows to 115 % over one second and shrinks back over the next, easing in and out on each
    // way (one curve over the whole cycle would only slow down at its ends).
    m_pulseController->setDuration(2000);
    m_pulseController->setStartValue(1.0);
    m_pulseController->setKeyValueAt(0.5, 1.15);
    m_pulseController->setEndValue(1.0);
    QEasingCurve eachWay;
    eachWay.setCustomType(easeInOutEachHalf);
    m_pulseController->setEasingCurve(eachWay);
    // A loop count of −1 repeats the pulse until update stops it.
    m_pulseController->setLoopCount(-1);
    connect(m_pulseController, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toDouble();
        // The qualified call is needed because update(int, bool) hides QWidget's own update.
        QWidget::update();
    });
}

void NotificationBell::update(int unreadCount, bool urgent)
{
    m_unreadCount = unreadCount;
    // The pulse is started or stopped only when urgency changes, so repeated urgent updates do not
    // restart it.
    if (urgent != m_urgent) {
        m_urgent = urgent;
        if (urgent) {
            m_pulseController->start();
        } else {
            m_pulseController->stop();
            // Stopping leaves the last animated scale in place, so the icon is reset to its
            // resting size here.
            m_scale = 1.0;
        }
    }
    QWidget::update();
}

bool NotificationBell::isPulsing() const
{
    return m_pulseController->state() == QAbstractAnimation::Running;
}

QString NotificationBell::countText(int count)
{
    // Counts of 99 and below are shown as they are. From 100 on the text is "99+".
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString NotificationBell::badgeText() const
{
    // Counts of zero or below produce no badge.
    return m_unreadCount > 0 ? countText(m_unreadCount) : QString();
}

void NotificationBell::paintEvent(QPaintEvent *)
{
    const bool dark = AppTheme::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 40 px circle with 2 px of room on each side of the fixed 44 px widget.
    const QRectF r(2, 2, 40, 40);
    paintRoundBackground(p, r, m_hover->isHovered());
    p.save();
    p.translate(r.center());
    // The icon is scaled around the circle's centre, so the pulse grows it evenly in every
    // direction.
    p.scale(m_scale, m_scale);
    AppIcons::paint(p, AppIcons::notifications, QRectF(-12, -12, 24, 24), AppTheme::brand(dark), 22);
    p.restore();
    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        QFont f = AppFonts::font(AppTypography::label, 10, 700);
        const QFontMetrics fm(f);
        // The pill is at least 18 px wide and 5 px wider than the text on each side. A radius of 9
        // on an 18 px height gives fully round ends. The pill sits at the top right corner.
        const double w = qMax(18.0, fm.horizontalAdvance(badge) + 10.0);
        const QRectF pill(width() - w, 0, w, 18);
        // The outline in the surface colour separates the red badge from the bell circle beneath
        // it.
        p.setPen(QPen(AppTheme::colour(dark ? AppPalette::surfaceBlack : AppPalette::offWhite), 1.5));
        p.setBrush(AppTheme::colour(AppPalette::errorRed));
        p.drawRoundedRect(pill, 9, 9);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, badge);
    }
}

// ---------------------------------------------------------------------------------------------

ThemeToggleButton::ThemeToggleButton(bool isDarkMode, QWidget *parent)
    : QAbstractButton(parent), m_dark(isDarkMode), m_hover(new HoverTracker(this))
{
    // The constructor sets the object name, tooltip and cursor, fixes the size at 44×44 and sets
    // up the turn animation, which runs from 0 to 1 over 300 ms.
    setObjectName(QStringLiteral("themeToggleButton"));
    setToolTip(QStringLiteral("Toggle theme"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    m_turn.setDuration(300);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(1.0);
    m_turn.setEasingCurve(AppCurves::defaultCurve());
    // Each animation step only requests a repaint, and paintEvent reads the current value itself.
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ThemeToggleButton::setDarkMode(bool isDarkMode)
{
    if (isDarkMode == m_dark)
        return;
    m_dark = isDarkMode;
    // Restarts from 0, so a theme change during a turn starts a fresh turn.
    m_turn.stop();
    m_turn.start();
}

void ThemeToggleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(2, 2, 40, 40);
    paintRoundBackground(p, r, m_hover->isHovered());
    // When not turning, t is 1. The old icon's opacity is then 0, so draw skips it and only the
    // new icon is painted upright.
    const double t = isTurning() ? m_turn.currentValue().toDouble() : 1.0;
    auto draw = [&](bool darkIcon, double opacity, double degrees) {
        if (opacity <= 0.0)
            return;
        p.save();
        p.setOpacity(opacity);
        p.translate(r.center());
        p.rotate(degrees);
        const QColor colour = darkIcon ? AppTheme::colour(AppPalette::gold) : AppTheme::colour(AppPalette::navy);
        AppIcons::paint(p, darkIcon ? AppIcons::lightMode : AppIcons::darkMode, QRectF(-12, -12, 24, 24), colour, 22);
        p.restore();
    };
    // Sun in the dark theme, moon in the light one; the old icon turns away as the new turns in.
    draw(!m_dark, 1.0 - t, 90.0 * t);
    draw(m_dark, t, -90.0 * (1.0 - t));
}

// ---------------------------------------------------------------------------------------------

TopBar::TopBar(AppContext &context, bool isDarkMode, bool showSearch, QWidget *parent)
    : QFrame(parent), m_context(context), m_isDark(isDarkMode), m_showSearch(showSearch)
{
    // The constructor lays out the search field, the bell and the theme button, and subscribes to
    // notification changes.
    setObjectName(QStringLiteral("topBar"));
    setProperty("role", QStringLiteral("surface"));
    setFixedHeight(72);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(12);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("topBarSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setFont(AppFonts::font(AppTypography::body));
    m_search->setMinimumHeight(42);
    // Room for the clear button, so long queries do not run under it.
    m_search->setTextMargins(0, 0, 24, 0);
    m_search->addAction(
        AppIcons::icon(AppIcons::search, AppTheme::colour(AppPalette::warmGrey), 20), QLineEdit::LeadingPosition);
    // The clear button is a child of the field. eventFilter positions it inside the field's right
    // edge on each resize, and it is shown only while there is text.
    m_clear = new QToolButton(m_search);
    m_clear->setObjectName(QStringLiteral("topBarSearchClear"));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear->setAutoRaise(true);
    m_clear->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    m_clear->setIcon(AppIcons::icon(AppIcons::clear, AppTheme::colour(AppPalette::warmGrey), 18));
    m_clear->setFixedSize(28, 28);
    m_clear->hide();
    m_search->installEventFilter(this);
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, this, &TopBar::_onSearchChanged);
    row->addWidget(m_search, 1);
    // The spacer takes the field's stretch when search is hidden, so the bell and theme button
    // stay at the right.
    m_searchSpacer = new QWidget(this);
    row->addWidget(m_searchSpacer, 1);

    m_bell = new NotificationBell(this);
    m_bell->setAccessibleName(QStringLiteral("Notifications"));
    connect(m_bell, &QAbstractButton::clicked, this, &TopBar::_toggleDropdown);
    row->addWidget(m_bell);
    m_themeButton = new ThemeToggleButton(isDarkMode, this);
    m_themeButton->setAccessibleName(QStringLiteral("Switch theme"));
    // A tap on the theme button is passed on as profilePressed. The dark flag changes only through
    // setDarkMode.
    connect(m_themeButton, &QAbstractButton::clicked, this, &TopBar::profilePressed);
    row->addWidget(m_themeButton);

    // The connection is kept so the destructor can cut it explicitly.
    m_changedConnection
        = connect(&m_context.notifications(), &NotificationService::changed, this, &TopBar::_onNotificationChange);
    setShowSearch(showSearch);
    // Fills the bell's badge and pulse from the current unread notifications before any change
    // arrives.
    _onNotificationChange();
}

TopBar::~TopBar()
{
    // The overlay is a child of the window, not of this bar, so it has to be removed here rather
    // than left to the bar's own child cleanup.
    disconnect(m_changedConnection);
    _hideDropdown();
}

NotificationDropdown *TopBar::dropdown() const
{
    return m_dropdown;
}

void TopBar::setShowSearch(bool showSearch)
{
    m_showSearch = showSearch;
    m_search->setVisible(showSearch);
    m_searchSpacer->setVisible(!showSearch);
}

void TopBar::setDarkMode(bool isDarkMode)
{
    if (isDarkMode == m_isDark)
        return;
    m_isDark = isDarkMode;
    m_themeButton->setDarkMode(isDarkMode);
    // An open panel is torn down and built again, so the new NotificationDropdown is created under
    // the new theme.
    if (m_isDropdownOpen)
        _rebuildOverlay();
}

void TopBar::_onNotificationChange()
{
    bool urgent = false;
    const auto unread = m_context.notifications().unreadNotifications();
    // Urgency holds when at least one unread notification is high or critical, and the scan stops
    // at the first such notification.
    for (const auto &n : unread) {
        if (n.priority() == NotificationPriority::high || n.priority() == NotificationPriority::critical) {
            urgent = true;
            break;
        }
    }
    m_bell->update(static_cast<int>(unread.size()), urgent);
}

void TopBar::_onSearchChanged()
{
    m_clear->setVisible(!m_search->text().isEmpty());
}

void TopBar::_toggleDropdown()
{
    if (m_isDropdownOpen)
        _hideDropdown();
    else
        _showDropdownPanel();
}

void TopBar::_showDropdownPanel()
{
    // The early return keeps a second call from marking everything read again or stacking a second
    // overlay.
    if (m_isDropdownOpen)
        return;
    m_isDropdownOpen = true;
    // Marked read before the panel is first drawn, so it opens with nothing unread.
    m_context.notifications().markAllAsRead();
    openOverlay();
}

void TopBar::openOverlay()
{
    QWidget *win = window();
    // Parented to the window, the layer covers the whole window rather than only this bar.
    auto *layer = new OverlayLayer(win, [this] { _hideDropdown(); });
    m_overlayEntry = layer;
    // Esc closes the panel wherever the keyboard focus is in the window.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), layer);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { _hideDropdown(); });
    m_dropdown = new NotificationDropdown(m_context, layer);
    // Window resizes are caught in eventFilter so placeOverlay can run again.
    win->installEventFilter(this);
    // Placed before show, so the panel first appears at its final position.
    placeOverlay();
    layer->show();
    layer->raise();
}

void TopBar::placeOverlay()
{
    // Does nothing once the overlay has been deleted, which clears the QPointer.
    if (!m_overlayEntry)
        return;
    QWidget *win = window();
    m_overlayEntry->setGeometry(win->rect());
    const QPoint below = mapTo(win, QPoint(0, height()));
    const int panelWidth = qMin(NotificationDropdown::kWidth, win->width() - 16);
    const int maxHeight = qMin(NotificationDropdown::kMaxHeight, win->height() - below.y() - 8);
    m_dropdown->setFixedWidth(panelWidth);
    m_dropdown->setMaximumHeight(qMax(120, maxHeight));
    const int h = qMin(m_dropdown->sizeHint().height(), m_dropdown->maximumHeight());
    // The panel is right-aligned 8 px from the window edge and sits just below the bar. It is at
    // most kWidth wide and fits within 16 px of the window width. Its height stops 8 px above the
    // window bottom but is never less than 120, and it takes the panel's hinted height when that
    // is smaller.
    m_dropdown->setGeometry(win->width() - panelWidth - 8, below.y(), panelWidth, h);
}

void TopBar::_hideDropdown()
{
    if (!m_isDropdownOpen)
        return;
    // The overlay is hidden at once and deleted later. This can run inside the layer's own press
    // handler or its Esc shortcut.
    if (m_overlayEntry) {
        m_overlayEntry->hide();
        m_overlayEntry->deleteLater();
    }
    m_overlayEntry = nullptr;
    m_dropdown = nullptr;
    if (QWidget *win = window())
        win->removeEventFilter(this);
    m_isDropdownOpen = false;
}

void TopBar::_rebuildOverlay()
{
    _hideDropdown();
    // The flag is set again so the open state stays consistent. Unlike _showDropdownPanel, this
    // path does not mark notifications read.
    m_isDropdownOpen = true;
    openOverlay();
}

bool TopBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::Resize) {
        // Places the clear button 8 px inside the field's right edge and centres it vertically.
        // For a 42 px field and a 28 px button its top is at (42 − 28) / 2 = 7.
        m_clear->move(m_search->width() - m_clear->width() - 8, (m_search->height() - m_clear->height()) / 2);
    } else if (m_isDropdownOpen && watched == window() && event->type() == QEvent::Resize) {
        placeOverlay();
    }
    // Every event is passed on, so the filter only observes resizes and never consumes them.
    return QFrame::eventFilter(watched, event);
}

void TopBar::changeEvent(QEvent *event)
{
    // The leading search icon is the field's first action, added in the constructor. It is redrawn
    // in the theme's muted colour. The m_search check skips palette changes that arrive before the
    // field exists.
    if (event->type() == QEvent::PaletteChange && m_search) {
        const QColor muted = AppTheme::colour(AppPalette::warmGrey);
        const auto actions = m_search->actions();
        if (!actions.isEmpty())
            actions.first()->setIcon(AppIcons::icon(AppIcons::search, muted, 20));
    }
    QFrame::changeEvent(event);
}
