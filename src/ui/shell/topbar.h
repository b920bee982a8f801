#pragma once

#include "ui/controls/hover_tracker.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QVariantAnimation>

class AppContext;
class NotificationDropdown;
class QLineEdit;
class QToolButton;

/// The round bell with the unread badge; pulses while an urgent notification is unread.
class NotificationBell : public QAbstractButton {
    Q_OBJECT
public:
    explicit NotificationBell(QWidget *parent = nullptr);

    /// Updates the badge and starts or stops the pulse.
    void update(int unreadCount, bool urgent);
    int unreadCount() const { return m_unreadCount; }
    bool isPulsing() const;
    double iconScale() const { return m_scale; }
    /// The badge text: empty without unread notifications, "99+" from 100 on.
    QString badgeText() const;
    static QString countText(int count);
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_unreadCount = 0;
    bool m_urgent = false;
    HoverTracker *m_hover;
    double m_scale = 1.0;
    QVariantAnimation *m_pulseController;
};

/// The round theme button: a sun in the dark theme, a moon in the light one; the icons turn
/// into each other when the theme changes.
class ThemeToggleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ThemeToggleButton(bool isDarkMode, QWidget *parent = nullptr);
    void setDarkMode(bool isDarkMode);
    bool isDarkMode() const { return m_dark; }
    bool isTurning() const { return m_turn.state() == QAbstractAnimation::Running; }
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_dark;
    HoverTracker *m_hover;
    QVariantAnimation m_turn;
};

/// The band above the dashboard's content: search (My items only), the bell with its panel, and
/// the theme button.
class TopBar : public QFrame {
    Q_OBJECT
public:
    TopBar(AppContext &context, bool isDarkMode, bool showSearch, QWidget *parent = nullptr);
    ~TopBar() override;

    /// The search text holder shared with the dashboard.
    QLineEdit *searchField() const { return m_search; }
    void setShowSearch(bool showSearch);
    bool showSearch() const { return m_showSearch; }
    /// A new dark-theme flag: turns the theme icon and redraws an open panel in the new theme.
    void setDarkMode(bool isDarkMode);

    NotificationBell *bell() const { return m_bell; }
    ThemeToggleButton *themeButton() const { return m_themeButton; }
    QToolButton *clearButton() const { return m_clear; }
    bool isDropdownOpen() const { return m_isDropdownOpen; }
    NotificationDropdown *dropdown() const;

    void _toggleDropdown();
    void _showDropdownPanel();
    void _hideDropdown();

Q_SIGNALS:
    /// onProfilePressed: the theme button was tapped.
    void profilePressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _rebuildOverlay();
    void _onNotificationChange();
    void _onSearchChanged();
    /// Lays the overlay with the notification panel over the window, below the bell.
    void openOverlay();
    void placeOverlay();

    AppContext &m_context;
    bool m_isDark;
    bool m_showSearch;
    bool m_isDropdownOpen = false;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QWidget *m_searchSpacer = nullptr;
    NotificationBell *m_bell = nullptr;
    ThemeToggleButton *m_themeButton = nullptr;
    QPointer<QWidget> m_overlayEntry;
    QPointer<NotificationDropdown> m_dropdown;
    QMetaObject::Connection m_changedConnection;
};
