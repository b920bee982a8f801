#pragma once

#include "ui/controls/hover_tracker.h"

#include "design_system/app_icons.h"
#include "models/app_notification.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QMap>
#include <QPair>

#include <optional>

class AppContext;
class QLabel;
class QVBoxLayout;

/// One row of the notification panel; tinted while hovered or focused and, more faintly, while
/// unread. A tap, Enter or Space on an unread row asks to mark it read.
class NotificationItem : public QAbstractButton {
    Q_OBJECT
public:
    NotificationItem(const AppNotification &notification, bool isDark, bool showDivider,
        std::optional<AppIcons::Glyph> icon, const QColor &iconColour, const QString &timeText,
        QWidget *parent = nullptr);

    const AppNotification &notification() const { return m_notification; }
    bool isHovered() const { return m_hover->isHovered(); }

Q_SIGNALS:
    void tapped(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppNotification m_notification;
    bool m_isDark;
    bool m_showDivider;
    HoverTracker *m_hover;
};

/// The panel that drops down from the bell: notifications grouped by age, silent-mode switch.
class NotificationDropdown : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kMaxHeight = 600;

    using Group = QPair<QString, QList<AppNotification>>;

    explicit NotificationDropdown(AppContext &context, QWidget *parent = nullptr);

    /// Groups in the fixed order "Today", "Yesterday", "Last 7 Days", "Older"; empty groups left out.
    static QList<Group> _groupNotificationsByTime(const QList<AppNotification> &notifications, const QDateTime &now);
    static QString _formatTimestamp(const QDateTime &timestamp, const QDateTime &now);
    /// The row icon chosen from the title, or none.
    static std::optional<AppIcons::Glyph> iconForTitle(const QString &title, QColor *colour = nullptr);

    QMap<QString, bool> sectionExpanded;

    /// The header's unread pill text (empty when nothing is unread).
    QString unreadPillText() const;
    QList<NotificationItem *> rows() const;
    void toggleSection(const QString &title);
    /// As tall as its content, so the panel only scrolls beyond its maximum height.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void scheduleRebuild();
    QWidget *_buildCollapsibleSection(const Group &group, const QDateTime &now);
    QWidget *_buildNotificationItem(const AppNotification &n, bool showDivider, const QDateTime &now);

    AppContext &m_context;
    bool m_isDark;
    QLabel *m_unreadPill = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_scroll = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_silentSwitch = nullptr;
    bool m_rebuildPending = false;
};
