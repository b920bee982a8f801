/*
 * Builds the bell's drop-down panel from the notification service: a header with the unread count
 * and Clear All, a scroll area of notifications grouped by age into collapsible sections, and a
 * silent-mode switch. Every change signal from the service schedules one deferred rebuild. The
 * rebuild throws away all sections and rows and creates them again, and sectionExpanded keeps each
 * section's open state by title across rebuilds. A tap on an unread row marks it read through the
 * service, which leads back to that rebuild. The panel resizes itself to its content, up to its
 * maximum height, after each rebuild and on every frame of a section's animation.
 */
#include "ui/notifications/notification_dropdown.h"

#include "design_system/app_curves_tokens.h"
#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"
#include "services/app/notification_service.h"
#include "ui/controls/content_button.h"
#include "ui/controls/enter_activates_buttons.h"
#include "ui/controls/toggle_switch.h"
#include "ui/shell/app_context.h"
#include "ui/shell/topbar.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// The badge's colours swap with the theme, read once when the label is made, so a later theme
// change does not recolour an existing pill.
QLabel *pill(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(AppFonts::font(AppTypography::label, 11, 700));
    const bool dark = AppTheme::isDark();
    label->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:9px;padding:1px 8px;}")
                             .arg(AppTheme::colour(dark ? AppPalette::lightBlue : AppPalette::navy).name(),
                                 AppTheme::colour(dark ? AppPalette::navy : AppPalette::white).name()));
    label->setFixedHeight(18);
    return label;
}

// The fixed size keeps layouts from stretching or squeezing the icon.
QLabel *iconLabel(AppIcons::Glyph glyph, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(glyph, colour, size, 2.0));
    label->setFixedSize(size, size);
    return label;
}

/// The group header's arrow, turned to point up while the group is expanded.
class SectionArrow : public QWidget {
public:
    // Starting at 180 when expanded shows an open section's arrow already turned, with no
    // animation on creation.
    SectionArrow(bool expanded, QWidget *parent) : QWidget(parent), m_angle(expanded ? 180.0 : 0.0)
    {
        setFixedSize(24, 24);
        m_turn.setDuration(250);
        m_turn.setEasingCurve(AppCurves::defaultCurve());
        QObject::connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_angle = v.toDouble();
            update();
        });
    }
    void setExpanded(bool expanded)
    {
        // Stopping and restarting from the current angle lets a second toggle during a turn
        // reverse smoothly from where the arrow is.
        m_turn.stop();
        m_turn.setStartValue(m_angle);
        m_turn.setEndValue(expanded ? 180.0 : 0.0);
        m_turn.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Rotating about the centre turns the icon in place inside the 24-pixel square.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(m_angle);
        AppIcons::paint(p, AppIcons::expandMore, QRectF(-12, -12, 24, 24), AppTheme::faded(AppTheme::isDark()), 22);
    }

private:
    double m_angle;
    QVariantAnimation m_turn;
};

} // namespace

// ---------------------------------------------------------------------------------------------

NotificationItem::NotificationItem(const AppNotification &notification, bool isDark, bool showDivider,
    std::optional<AppIcons::Glyph> icon, const QColor &iconColour, const QString &timeText, QWidget *parent)
    : QAbstractButton(parent),
      m_notification(notification),
      m_isDark(isDark),
      m_showDivider(showDivider),
      m_hover(new HoverTracker(this))
{
    // The notification id in the object name lets a given row be found by id.
    setObjectName(QStringLiteral("notificationRow_") + notification.id());
    setAccessibleName(notification.title());
    setAccessibleDescription(notification.message() + QStringLiteral(", ") + timeText
        + (notification.read() ? QString() : QStringLiteral(", unread")));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    EnterActivatesButtons::install(this);
    // Clicks on read rows emit nothing, so they never reach the service.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_notification.read())
            Q_EMIT tapped(m_notification.id());
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 10, 14, 10);
    column->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    if (icon)
        first->addWidget(iconLabel(*icon, iconColour, 18, this));
    auto *title = new QLabel(notification.title(), this);
    title->setObjectName(QStringLiteral("notificationTitle"));
    title->setFont(AppFonts::font(AppTypography::body, 14, notification.read() ? 500 : 700));
    title->setProperty("tone", QStringLiteral("title"));
    // The Ignored horizontal policy lets a long title shrink, so it cannot widen the row or push
    // the time label out.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(title, 1);
    auto *time = new QLabel(timeText, this);
    time->setObjectName(QStringLiteral("notificationTime"));
    time->setFont(AppFonts::font(AppTypography::label, 11, 500));
    time->setProperty("tone", QStringLiteral("muted"));
    first->addWidget(time);
    column->addLayout(first);
    auto *message = new QLabel(this);
    AppFonts::setBodyText(message, notification.message());
    message->setObjectName(QStringLiteral("notificationMessage"));
    message->setWordWrap(true);
    message->setFont(AppFonts::font(AppTypography::body, 13, 400));
    message->setProperty("tone", QStringLiteral("label"));
    column->addWidget(message);
    // Only high and critical priority add a coloured line under the message; other priorities show
    // none.
    if (notification.priority() == NotificationPriority::high
        || notification.priority() == NotificationPriority::critical) {
        const bool high = notification.priority() == NotificationPriority::high;
        auto *line = new QLabel(high ? QStringLiteral("⚡ High Priority") : QStringLiteral("🔥 Critical"), this);
        line->setObjectName(QStringLiteral("notificationPriority"));
        line->setFont(AppFonts::font(AppTypography::label, 11, 600));
        line->setStyleSheet(QStringLiteral("color:%1;")
                                .arg(high ? QStringLiteral("#FFB300") : AppTheme::colour(AppPalette::errorRed).name()));
        column->addWidget(line);
    }
}

void NotificationItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool unread = !m_notification.read();
    const bool lit = m_hover->isHovered() || hasFocus();
    // Tint levels: hovered or focused 0.12, unread alone 0.05, both 0.15, neither none.
    double tint = lit ? 0.12 : (unread ? 0.05 : 0.0);
    if (lit && unread)
        tint = 0.15;
    if (tint > 0)
        p.fillRect(rect(), AppTheme::colour(AppPalette::withOpacity(AppPalette::lightBlue, tint)));
    // Unread rows also get a 3-pixel accent strip along the left edge.
    if (unread)
        p.fillRect(QRect(0, 0, 3, height()), AppTheme::colour(m_isDark ? AppPalette::lightBlue : AppPalette::navy));
    // The divider is the bottom pixel row, inset 16 pixels from each side.
    if (m_showDivider)
        p.fillRect(QRect(16, height() - 1, width() - 32, 1),
            AppTheme::colour(m_isDark ? AppPalette::withOpacity(AppPalette::white, 0.08)
                                      : AppPalette::withOpacity(AppPalette::darkGrey, 0.08)));
}

// ---------------------------------------------------------------------------------------------

NotificationDropdown::NotificationDropdown(AppContext &context, QWidget *parent)
    : QFrame(parent), m_context(context), m_isDark(AppTheme::isDark())
{
    setObjectName(QStringLiteral("notificationDropdown"));
    // Today and Yesterday start open and the two older groups closed; any other title counts as
    // closed.
    sectionExpanded = {{QStringLiteral("Today"), true}, {QStringLiteral("Yesterday"), true},
        {QStringLiteral("Last 7 Days"), false}, {QStringLiteral("Older"), false}};
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(28);
    shadow->setOffset(0, 8);
    // The shadow is stronger on the dark theme.
    shadow->setColor(QColor(0, 0, 0, m_isDark ? 140 : 50));
    setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(18, 10, 10, 10);
    header->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Notifications"), this);
    title->setFont(AppFonts::font(AppTypography::title, 16, 700));
    title->setProperty("tone", QStringLiteral("headline"));
    header->addWidget(title);
    m_unreadPill = pill(QString(), this, QStringLiteral("notificationUnreadPill"));
    header->addWidget(m_unreadPill);
    header->addStretch(1);
    auto *clearAll = new QPushButton(QStringLiteral("Clear All"), this);
    clearAll->setObjectName(QStringLiteral("notificationClearAll"));
    clearAll->setProperty("variant", QStringLiteral("text"));
    clearAll->setCursor(Qt::PointingHandCursor);
    clearAll->setFont(AppFonts::font(AppTypography::label));
    // Clear All only asks the service; the panel refreshes when the service reports the change.
    connect(clearAll, &QPushButton::clicked, this, [this] { m_context.notifications().clearAll(); });
    header->addWidget(clearAll);
    column->addLayout(header);

    auto *line = new QFrame(this);
    line->setProperty("role", QStringLiteral("divider"));
    column->addWidget(line);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("notificationScroll"));
    // A resizable widget makes the body follow the scroll area's width, and with the horizontal
    // bar off the rows wrap instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(scroll);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 4, 0, 4);
    m_bodyLayout->setSpacing(0);
    scroll->setWidget(m_body);
    m_scroll = scroll;
    column->addWidget(scroll, 1);

    auto *line2 = new QFrame(this);
    line2->setProperty("role", QStringLiteral("divider"));
    column->addWidget(line2);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(18, 8, 18, 6);
    footer->setSpacing(8);
    footer->addWidget(iconLabel(AppIcons::notificationsOff, AppTheme::faded(m_isDark), 18, this));
    auto *silent = new QLabel(QStringLiteral("Silent Mode"), this);
    silent->setFont(AppFonts::font(AppTypography::body, 13, 500));
    silent->setProperty("tone", QStringLiteral("body"));
    footer->addWidget(silent);
    footer->addStretch(1);
    auto *toggle = new ToggleSwitch(this);
    toggle->setObjectName(QStringLiteral("silentModeSwitch"));
    toggle->setChecked(m_context.notifications().silentMode());
    // The switch flips the service's state instead of setting it to the switch's value, so rebuild
    // must sync the switch with its signals blocked, or the sync would flip the service back.
    connect(toggle, &ToggleSwitch::toggled, this, [this](bool) { m_context.notifications().toggleSilentMode(); });
    m_silentSwitch = toggle;
    footer->addWidget(toggle);
    column->addLayout(footer);

    // Each change from the service, including ones this panel causes, goes through the deferred
    // rebuild.
    connect(&m_context.notifications(), &NotificationService::changed, this, &NotificationDropdown::scheduleRebuild);
    rebuild();
}

void NotificationDropdown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::colour(m_isDark ? AppPalette::withOpacity(AppPalette::white, 0.08)
                                            : AppPalette::withOpacity(AppPalette::navy, 0.08)),
        1));
    p.setBrush(AppTheme::colour(m_isDark ? AppPalette::surfaceBlack : AppPalette::white));
    // The half-pixel inset puts the 1-pixel border on whole pixels inside the widget's rect.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

QSize NotificationDropdown::sizeHint() const
{
    const QSize chrome = QFrame::sizeHint();
    // The scroll area's own hint is swapped for the body's full height, so the hint grows with the
    // content. Example: chrome 300, scroll hint 100 and body 420 give 622.
    const int h = chrome.height() - m_scroll->sizeHint().height() + m_body->sizeHint().height() + 2;
    return {kWidth, h};
}

QString NotificationDropdown::unreadPillText() const
{
    // isVisibleTo(this) gives the pill's state even while the panel itself is hidden.
    return m_unreadPill->isVisibleTo(this) ? m_unreadPill->text() : QString();
}

QList<NotificationItem *> NotificationDropdown::rows() const
{
    // Rows are found at any depth inside the sections; rows that rebuild removes are unparented
    // first, so they no longer count.
    return m_body->findChildren<NotificationItem *>();
}

void NotificationDropdown::scheduleRebuild()
{
    // Deferred: the change may come from a tap on a row that the rebuild replaces.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

void NotificationDropdown::rebuild()
{
    auto &service = m_context.notifications();
    const int unread = service.unreadCount();
    // The text is set even at zero unread, and the pill is then hidden.
    m_unreadPill->setText(NotificationBell::countText(unread));
    m_unreadPill->setVisible(unread > 0);
    // The blocker keeps this sync from emitting toggled, which would flip silent mode in the
    // service again.
    if (auto *toggle = qobject_cast<ToggleSwitch *>(m_silentSwitch)) {
        const QSignalBlocker block(toggle);
        toggle->setChecked(service.silentMode());
    }

    // Every item goes, including the trailing stretch. Widgets are hidden and unparented at once
    // so they leave the body and rows() immediately. Their deletion is deferred because one of
    // them may be the row whose click led to this rebuild.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const auto list = service.notifications();
    // With no notifications, the body shows a single centred placeholder instead of sections.
    if (list.isEmpty()) {
        auto *empty = new QWidget(m_body);
        empty->setObjectName(QStringLiteral("notificationEmpty"));
        auto *col = new QVBoxLayout(empty);
        col->setContentsMargins(0, 40, 0, 40);
        col->setSpacing(10);
        auto *icon = iconLabel(AppIcons::notificationsNone,
            AppTheme::colour(AppPalette::withOpacity(AppPalette::warmGrey, 0.6)), 48, empty);
        col->addWidget(icon, 0, Qt::AlignHCenter);
        auto *text = new QLabel(QStringLiteral("No notifications"), empty);
        text->setFont(AppFonts::font(AppTypography::body));
        text->setProperty("tone", QStringLiteral("muted"));
        col->addWidget(text, 0, Qt::AlignHCenter);
        m_bodyLayout->addWidget(empty);
    } else {
        // One time value serves both grouping and the time text, so a row's label always matches
        // its section.
        const QDateTime now = m_context.now();
        for (const auto &group : _groupNotificationsByTime(list, now))
            m_bodyLayout->addWidget(_buildCollapsibleSection(group, now));
    }
    // The stretch keeps the sections at the top when the content is shorter than the panel.
    m_bodyLayout->addStretch(1);
    // Shrink-wrap to the content, up to the panel's maximum. Rows added while the panel is open
    // are shown by a queued call of the layout, so the size is taken again once they are.
    auto shrinkWrap = [this] {
        // The panel resizes only while it has a parent; the height is capped at maximumHeight,
        // beyond which the scroll area scrolls.
        if (parentWidget())
            resize(width(), qMin(sizeHint().height(), maximumHeight()));
    };
    // The size is taken once now and once more after the queued layout pass has placed the new
    // rows.
    shrinkWrap();
    QTimer::singleShot(0, this, shrinkWrap);
}

QWidget *NotificationDropdown::_buildCollapsibleSection(const Group &group, const QDateTime &now)
{
    const QString title = group.first;
    // A title missing from sectionExpanded is built collapsed.
    const bool expanded = sectionExpanded.value(title, false);
    auto *section = new QWidget(m_body);
    section->setObjectName(QStringLiteral("notificationSection_") + title);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new ContentButton(section);
    header->setObjectName(QStringLiteral("notificationSectionHeader_") + title);
    // The accessible name carries the count, for example "Today, 3".
    header->setAccessibleName(title + QStringLiteral(", ") + QString::number(group.second.size()));
    // The id selector limits the focus border to this header and not its child labels; the
    // transparent 2-pixel border keeps the size the same when focus colours it.
    header->setStyleSheet(QStringLiteral("#%1{border:2px solid transparent;}#%1:focus{border-color:%2;}")
                              .arg(header->objectName(), AppTheme::colour(AppPalette::lightBlue).name()));
    connect(header, &QAbstractButton::clicked, this, [this, title] { toggleSection(title); });
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 8, 12, 8);
    row->setSpacing(8);
    auto *label = new QLabel(title, header);
    label->setFont(AppFonts::font(AppTypography::label, 13, 700));
    label->setProperty("tone", QStringLiteral("title"));
    row->addWidget(label);
    row->addWidget(pill(QString::number(group.second.size()), header));
    row->addStretch(1);
    auto *arrow = new SectionArrow(expanded, header);
    arrow->setObjectName(QStringLiteral("sectionArrow"));
    row->addWidget(arrow);
    column->addWidget(header);

    auto *rows = new QWidget(section);
    rows->setObjectName(QStringLiteral("notificationSectionRows"));
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    // Every row except the last of its group gets a divider.
    for (qsizetype i = 0; i < group.second.size(); ++i)
        rowsLayout->addWidget(_buildNotificationItem(group.second[i], i + 1 < group.second.size(), now));
    // A collapsed section has both zero maximum height and hidden rows, the same end state that
    // toggleSection's collapse leaves.
    rows->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : 0);
    rows->setVisible(expanded);
    column->addWidget(rows);
    return section;
}

void NotificationDropdown::toggleSection(const QString &title)
{
    // The new state is stored before the section is looked up, so toggling a title with no section
    // now still decides how it opens after the next rebuild.
    const bool expanded = !sectionExpanded.value(title, false);
    sectionExpanded[title] = expanded;
    auto *section = m_body->findChild<QWidget *>(QStringLiteral("notificationSection_") + title);
    if (!section)
        return;
    // The static_cast relies on SectionArrow being the only widget in a section with that object
    // name.
    if (auto *arrow = section->findChild<QWidget *>(QStringLiteral("sectionArrow")))
        static_cast<SectionArrow *>(arrow)->setExpanded(expanded);
    auto *rows = section->findChild<QWidget *>(QStringLiteral("notificationSectionRows"));
    // The target height comes from sizeHint, since an expanding section may be at zero maximum
    // height right now.
    const int full = rows->sizeHint().height();
    auto *anim = new QPropertyAnimation(rows, "maximumHeight", rows);
    anim->setDuration(250);
    anim->setEasingCurve(AppCurves::defaultCurve());
    // Expanding runs from 0 to the full hint height; collapsing runs from the current height, say
    // 180, down to 0.
    anim->setStartValue(expanded ? 0 : rows->height());
    anim->setEndValue(expanded ? full : 0);
    // The rows stay visible during both directions so the height change shows; the finished
    // handler sets the final state.
    rows->setVisible(true);
    // The panel re-fits its height on every frame, so it follows the section as the section grows
    // or shrinks.
    connect(anim, &QVariantAnimation::valueChanged, this, [this] {
        if (parentWidget())
            resize(width(), qMin(sizeHint().height(), maximumHeight()));
    });
    // The handler is parented to rows, so it is dropped if a rebuild deletes the section during
    // the animation.
    connect(anim, &QAbstractAnimation::finished, rows, [rows, expanded] {
        rows->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : 0);
        rows->setVisible(expanded);
    });
    // The animation is a child of rows and deletes itself when it stops.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget *NotificationDropdown::_buildNotificationItem(const AppNotification &n, bool showDivider, const QDateTime &now)
{
    QColor colour;
    // colour is written only on a match; with no icon it stays a default QColor, and the row
    // ignores it.
    const auto icon = iconForTitle(n.title(), &colour);
    auto *row = new NotificationItem(n, m_isDark, showDivider, icon, colour, _formatTimestamp(n.timestamp(), now));
    // Marking read makes the service report a change, which schedules the rebuild that redraws
    // this row as read.
    connect(
        row, &NotificationItem::tapped, this, [this](const QString &id) { m_context.notifications().markAsRead(id); });
    return row;
}

std::optional<AppIcons::Glyph> NotificationDropdown::iconForTitle(const QString &title, QColor *colour)
{
    const QString lower = title.toLower();
    auto set = [colour](QColor c) {
        if (colour)
            *colour = c;
    };
    // The checks are case-insensitive substring matches in a fixed order, and the first match
    // wins: "Duplicate double charge" gets the copy icon, not the error icon.
    if (lower.contains(QStringLiteral("missing eob"))) {
        set(QColor(0xFFFF9800));
        return AppIcons::warningAmber;
    }
    if (lower.contains(QStringLiteral("duplicate"))) {
        set(QColor(0xFF2196F3));
        return AppIcons::contentCopy;
    }
    if (lower.contains(QStringLiteral("double charge"))) {
        set(AppTheme::colour(AppPalette::errorRed));
        return AppIcons::error;
    }
    return std::nullopt;
}

QList<NotificationDropdown::Group> NotificationDropdown::_groupNotificationsByTime(
    const QList<AppNotification> &notifications, const QDateTime &now)
{
    const QDate today = now.date();
    const QDateTime todayStart(today, QTime(0, 0));
    // Example, with now on a Thursday: Wednesday's start is Yesterday, Tuesday through the
    // previous Friday fall under Last 7 Days, and the previous Thursday (exactly seven days) is
    // Older.
    const QDateTime yesterday = todayStart.addSecs(-24 * 3600);
    const QDateTime weekStart = todayStart.addSecs(-7 * 24 * 3600);
    static const QStringList order = {
        QStringLiteral("Today"), QStringLiteral("Yesterday"), QStringLiteral("Last 7 Days"), QStringLiteral("Older")};
    QMap<QString, QList<AppNotification>> groups;
    for (const auto &n : notifications) {
        const QDateTime local = n.timestamp().toLocalTime();
        const QDateTime day(local.date(), QTime(0, 0));
        QString key;
        // Each timestamp is reduced to the start of its local day before comparing, and days after
        // today also land in Today; each group keeps the input order.
        if (day >= todayStart)
            key = order[0];
        else if (day == yesterday)
            key = order[1];
        else if (day > weekStart)
            key = order[2];
        else
            key = order[3];
        groups[key].append(n);
    }
    QList<Group> result;
    for (const QString &key : order) {
        if (groups.contains(key))
            result.append({key, groups.value(key)});
    }
    return result;
}

QString NotificationDropdown::_formatTimestamp(const QDateTime &timestamp, const QDateTime &now)
{
    // A timestamp after now gives a negative count, so it also reads "Just now".
    const qint64 seconds = timestamp.secsTo(now);
    // Examples: 90 s gives "1m ago", 7200 s "2h ago" and 90000 s "1d ago"; counts round down.
    if (seconds < 60)
        return QStringLiteral("Just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("m ago");
    if (seconds < 24 * 3600)
        return QString::number(seconds / 3600) + QStringLiteral("h ago");
    if (seconds < 7 * 24 * 3600)
        return QString::number(seconds / (24 * 3600)) + QStringLiteral("d ago");
    const QDate d = timestamp.toLocalTime().date();
    // Older timestamps show the local month and day with no year and no leading zeros, for example
    // "3/14".
    return QString::number(d.month()) + QLatin1Char('/') + QString::number(d.day());
}
