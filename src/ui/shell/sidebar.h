/*
 * Declares the navigation entry button and the sidebar that owns and arranges them. Sidebar
 * exposes an int sidebarWidth property so that its QPropertyAnimation can drive the width between
 * kCollapsedWidth and kExpandedWidth. Each NavItem reports clicks through routeSelected, and the
 * sidebar forwards them unchanged.
 */
#pragma once

#include "ui/controls/hover_tracker.h"

#include "design_system/app_icons.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>

class QLabel;
class QToolButton;

/// One navigation entry of the sidebar: icon and label, tinted when selected or hovered. A button
/// for keyboards and screen readers (Tab, Enter/Space).
class NavItem : public QAbstractButton {
    Q_OBJECT
public:
    NavItem(AppIcons::Glyph icon, QString label, QString routeKey, QWidget *parent = nullptr);

    const QString &routeKey() const { return m_routeKey; }
    const QString &label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hover->isHovered(); }
    void setSelected(bool selected);
    void setCollapsed(bool collapsed);
    // The height is fixed at 48 in the constructor. The hinted width of 200 is used only by
    // layouts that ask for it.
    QSize sizeHint() const override { return {200, 48}; }

Q_SIGNALS:
    void routeSelected(const QString &routeKey);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void animateTo();
    double targetTint() const;

    AppIcons::Glyph m_icon;
    QString m_label;
    QString m_routeKey;
    bool m_selected = false;
    bool m_collapsed = false;
    // Reports hover changes and drives the tint through animateTo.
    HoverTracker *m_hover;
    // The opacity of the light-blue background currently painted, between 0 and 0.18.
    double m_tint = 0.0;
    QVariantAnimation m_tintAnimation;
};

/// The navigation column on the left of the dashboard; collapses to icons only.
class Sidebar : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int sidebarWidth READ sidebarWidth WRITE setSidebarWidth)
public:
    static constexpr int kExpandedWidth = 260;
    static constexpr int kCollapsedWidth = 80;
    // Used for both the sidebar width change and the NavItem tint fade.
    static constexpr int kAnimationMs = 150;
    // The delay after expand before the footer text is shown again.
    static constexpr int kLabelLagMs = 50;

    explicit Sidebar(QString currentRoute, QWidget *parent = nullptr);

    void setCurrentRoute(const QString &route);
    const QString &currentRoute() const { return m_currentRoute; }
    bool isCollapsed() const { return m_isCollapsed; }
    bool showLabels() const { return m_showLabels; }
    // Reads the live width, so an animation started mid-way begins from the width actually shown.
    int sidebarWidth() const { return width(); }
    void setSidebarWidth(int width);
    QList<NavItem *> navItems() const { return m_items; }

    void collapse();
    void expand();

Q_SIGNALS:
    /// onRouteSelected: a tap on an entry, also on the one already selected.
    void routeSelected(const QString &routeKey);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyState();
    void refreshLogo();

    QString m_currentRoute;
    bool m_isCollapsed = false;
    // False from collapse until kLabelLagMs after expand, and read by applyState for the footer
    // text only.
    bool m_showLabels = true;
    QList<NavItem *> m_items;
    QLabel *m_logo = nullptr;
    QLabel *m_name = nullptr;
    QToolButton *m_collapseButton = nullptr;
    QToolButton *m_expandButton = nullptr;
    QLabel *m_lockIcon = nullptr;
    QLabel *m_footerText = nullptr;
    // Animates the sidebarWidth property of this sidebar.
    QPropertyAnimation m_widthAnimation;
};
