/*
 * Builds the collapsible left navigation column and its entries. Each NavItem is a painted button
 * whose background tint animates toward a target chosen from its selected and hover state. A click
 * on any NavItem is re-emitted by the Sidebar as routeSelected. Sidebar::collapse and
 * Sidebar::expand set two flags, and applyState turns those flags into visibility, margins and a
 * width animation. That animation writes the sidebarWidth property, which fixes the frame's width
 * on each frame. refreshLogo repaints the theme-dependent pixmaps and runs again on every palette
 * change.
 */
#include "ui/shell/sidebar.h"

#include "base/debug_log.h"
#include "design_system/app_curves_tokens.h"
#include "design_system/app_fonts.h"
#include "design_system/app_logo.h"
#include "design_system/app_text_colour_tokens.h"
#include "design_system/app_theme.h"
#include "services/app/walkthrough_steps.h"
#include "ui/controls/enter_activates_buttons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Makes a borderless 32×32 header button with a 22 px icon. The glyph is kept as an int in the
// "glyph" property next to the icon.
QToolButton *chevronButton(AppIcons::Glyph glyph, const QString &tooltip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(32, 32);
    button->setProperty("glyph", static_cast<int>(glyph));
    button->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:8px;background:transparent;}"
                                         "QToolButton:hover{background:rgba(107,167,242,0.15);}"));
    return button;
}

// Makes a 1 px high frame marked with the "divider" role. It sits between the header, the entries
// and the footer.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("role", QStringLiteral("divider"));
    line->setFixedHeight(1);
    return line;
}
} // namespace

// The hover tracker calls animateTo on every hover change, whatever the new value, so the tint
// always heads for the current targetTint.
NavItem::NavItem(AppIcons::Glyph icon, QString label, QString routeKey, QWidget *parent)
    : QAbstractButton(parent),
      m_icon(icon),
      m_label(std::move(label)),
      m_routeKey(std::move(routeKey)),
      m_hover(new HoverTracker(this, [this](bool) { animateTo(); }))
{
    setObjectName(QStringLiteral("navItem_") + m_routeKey);
    setText(m_label);
    setAccessibleName(m_label);
    setFocusPolicy(Qt::StrongFocus);
    // A tap, Space (the button's own handling) and Enter choose the entry.
    EnterActivatesButtons::install(this);
    // The signal is emitted on every click, including a click on the entry that is already
    // selected.
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT routeSelected(m_routeKey); });
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(48);
    m_tintAnimation.setDuration(150);
    m_tintAnimation.setEasingCurve(AppCurves::defaultCurve());
    // The animation only produces values. Each value is copied into m_tint and a repaint is
    // requested, so paintEvent always draws the current step.
    connect(&m_tintAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_tint = v.toDouble();
        update();
    });
}

// Selection wins over hover. A selected entry aims for 0.18 whether hovered or not, a hovered
// unselected entry aims for 0.08, and any other entry aims for 0.
double NavItem::targetTint() const
{
    return m_selected ? 0.18 : (m_hover->isHovered() ? 0.08 : 0.0);
}

void NavItem::animateTo()
{
    // Stopping first and starting from the current m_tint means an interrupted fade continues from
    // the shade on screen instead of jumping.
    m_tintAnimation.stop();
    m_tintAnimation.setStartValue(m_tint);
    m_tintAnimation.setEndValue(targetTint());
    m_tintAnimation.start();
    update();
}

void NavItem::setSelected(bool selected)
{
    // Returns early on an unchanged value, so repeated calls from setCurrentRoute do not restart a
    // running fade.
    if (m_selected == selected)
        return;
    m_selected = selected;
    animateTo();
}

void NavItem::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    // The label is not drawn while collapsed, so the tooltip carries it then and is cleared when
    // the label is drawn again.
    setToolTip(collapsed ? m_label : QString());
    update();
}

void NavItem::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // Repaints so the focus ring drawn in paintEvent appears.
    update();
}

void NavItem::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    // Repaints so the focus ring disappears.
    update();
}

void NavItem::paintEvent(QPaintEvent *)
{
    const bool dark = AppTheme::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // For a 260×48 entry the box runs from x 12 to 248 and from y 3 to 45. The tint, the focus
    // ring and the content all share this box.
    const QRectF box = QRectF(rect()).adjusted(12, 3, -12, -3);
    // Tints at or below 0.001 are skipped, so a faded-out entry draws no background.
    if (m_tint > 0.001) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::colour(AppPalette::withOpacity(AppPalette::lightBlue, m_tint)));
        p.drawRoundedRect(box, 10, 10);
    }
    if (hasFocus()) {
        p.setPen(QPen(AppTheme::colour(AppPalette::lightBlue), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 10, 10);
    }
    const QColor fg = m_selected ? AppTheme::brand(dark) : AppTheme::faded(dark);
    // Collapsed entries draw only a 24 px icon across the whole box and no text.
    if (m_collapsed) {
        AppIcons::paint(p, m_icon, box, fg, 24);
        return;
    }
    const QRectF iconRect(box.left() + 12, box.top(), 24, box.height());
    AppIcons::paint(p, m_icon, iconRect, fg, 22);
    QFont f = AppFonts::font(AppTypography::body, 14, m_selected ? 700 : 500);
    p.setFont(f);
    p.setPen(fg);
    // In the 260 px example the icon spans x 24 to 48 and the text starts at 62 with width 248 −
    // 48 − 24 = 176. The text therefore ends 10 px inside the box, and longer labels are elided on
    // the right.
    const QRectF textRect(iconRect.right() + 14, box.top(), box.right() - iconRect.right() - 24, box.height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(f).elidedText(m_label, Qt::ElideRight, static_cast<int>(textRect.width())));
}

Sidebar::Sidebar(QString currentRoute, QWidget *parent)
    : QFrame(parent), m_currentRoute(std::move(currentRoute)), m_widthAnimation(this, "sidebarWidth")
{
    // The walkthrough key supplies both the object name and the attachment, so the walkthrough can
    // find the sidebar.
    setObjectName(WalkthroughSteps::sidebarKey().label());
    WalkthroughSteps::sidebarKey().attachTo(this);
    setProperty("role", QStringLiteral("surface"));
    // Starts at the expanded width, so the first applyState finds no difference and does not
    // animate.
    setFixedWidth(kExpandedWidth);
    m_widthAnimation.setDuration(kAnimationMs);
    m_widthAnimation.setEasingCurve(AppCurves::defaultCurve());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(72);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 12, 12, 12);
    headerRow->setSpacing(10);
    m_logo = new QLabel(header);
    m_logo->setObjectName(QStringLiteral("sidebarLogo"));
    m_logo->setFixedSize(32, 32);
    m_name = new QLabel(QStringLiteral("Tallywick"), header);
    m_name->setObjectName(QStringLiteral("sidebarProductName"));
    m_name->setFont(AppFonts::font(AppTypography::title, 18, 700));
    m_name->setProperty("tone", QStringLiteral("brand"));
    // An ignored horizontal size policy lets the name shrink while the width animates, instead of
    // holding the header open.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_collapseButton = chevronButton(
        AppIcons::chevronLeft, QStringLiteral("Collapse sidebar"), QStringLiteral("sidebarCollapseButton"), header);
    m_expandButton = chevronButton(
        AppIcons::chevronRight, QStringLiteral("Expand sidebar"), QStringLiteral("sidebarExpandButton"), header);
    headerRow->addWidget(m_logo);
    headerRow->addWidget(m_name, 1);
    headerRow->addWidget(m_collapseButton);
    headerRow->addWidget(m_expandButton);
    column->addWidget(header);
    column->addWidget(divider(this));

    auto *nav = new QWidget(this);
    nav->setMinimumHeight(200);
    auto *navColumn = new QVBoxLayout(nav);
    navColumn->setContentsMargins(0, 12, 0, 12);
    navColumn->setSpacing(4);
    const struct {
        AppIcons::Glyph icon;
        const char *label;
        const char *route;
    } entries[] = {
        {AppIcons::dashboard, "Dashboard", "dashboard"},
        {AppIcons::folder, "My Items", "my_items"},
        {AppIcons::flag, "Findings", "flags"},
        {AppIcons::settings, "Settings", "settings"},
    };
    // One NavItem per table row, in table order. Each is kept in m_items for selection and
    // collapse updates, and its routeSelected is forwarded as the sidebar's own.
    for (const auto &entry : entries) {
        auto *item = new NavItem(entry.icon, QString::fromUtf8(entry.label), QString::fromLatin1(entry.route), nav);
        connect(item, &NavItem::routeSelected, this, &Sidebar::routeSelected);
        navColumn->addWidget(item);
        m_items << item;
    }
    navColumn->addStretch(1);
    column->addWidget(nav, 1);

    column->addWidget(divider(this));
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("sidebarFooter"));
    footer->setFixedHeight(52);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(24, 0, 12, 0);
    footerRow->setSpacing(8);
    m_lockIcon = new QLabel(footer);
    m_lockIcon->setFixedSize(18, 18);
    m_footerText = new QLabel(QStringLiteral("Offline Mode • Secure"), footer);
    m_footerText->setObjectName(QStringLiteral("sidebarFooterText"));
    m_footerText->setFont(AppFonts::font(AppTypography::label));
    // The theme's muted text colour, which follows a change of theme.
    m_footerText->setProperty("tone", QStringLiteral("muted"));
    m_footerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Keeping the text's size while hidden holds its layout slot, so the lock icon stays where it
    // is while the text is shown and hidden.
    QSizePolicy keep = m_footerText->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_footerText->setSizePolicy(keep);
    footerRow->addWidget(m_lockIcon);
    footerRow->addWidget(m_footerText, 1);
    column->addWidget(footer);

    connect(m_collapseButton, &QToolButton::clicked, this, &Sidebar::collapse);
    connect(m_expandButton, &QToolButton::clicked, this, &Sidebar::expand);
    // Selects the entry that matches the initial route. The route names come from the table above.
    setCurrentRoute(m_currentRoute);
    applyState();
    // Runs after every label exists, because it sets pixmaps and icons on m_logo, m_lockIcon and
    // both chevron buttons.
    refreshLogo();
}

void Sidebar::setSidebarWidth(int width)
{
    // The animation calls this through the sidebarWidth property on each step. A fixed width makes
    // the layout follow the animated value exactly.
    setFixedWidth(width);
}

void Sidebar::setCurrentRoute(const QString &route)
{
    m_currentRoute = route;
    // Exactly one entry is selected when the route matches a table route. An unknown route leaves
    // every entry unselected.
    for (auto *item : m_items)
        item->setSelected(item->routeKey() == route);
}

void Sidebar::collapse()
{
    m_isCollapsed = true;
    // The footer text is hidden at once on collapse. Only expand brings it back, and only after a
    // delay.
    m_showLabels = false;
    applyState();
}

void Sidebar::expand()
{
    m_isCollapsed = false;
    applyState();
    // The footer text follows only once the widening has begun.
    QTimer::singleShot(kLabelLagMs, this, [this] {
        // A collapse during the 50 ms wait leaves m_isCollapsed true, so the late timer does
        // nothing and the text stays hidden.
        if (!m_isCollapsed) {
            m_showLabels = true;
            applyState();
        }
    });
}

void Sidebar::applyState()
{
    // The width reads only m_isCollapsed. m_showLabels affects only the footer text.
    const int target = m_isCollapsed ? kCollapsedWidth : kExpandedWidth;
    DebugLog::write(QStringLiteral("Sidebar width = ") + QString::number(target));
    m_name->setVisible(!m_isCollapsed);
    m_collapseButton->setVisible(!m_isCollapsed);
    m_expandButton->setVisible(m_isCollapsed);
    m_footerText->setVisible(!m_isCollapsed && m_showLabels);
    // A collapsed header holds the logo (32), the expand button (32), spacing 2 and margins 6 + 6,
    // which is 78 px. That fits inside the 80 px collapsed width.
    if (auto *row = qobject_cast<QHBoxLayout *>(m_logo->parentWidget()->layout())) {
        row->setContentsMargins(m_isCollapsed ? 6 : 18, 12, m_isCollapsed ? 6 : 12, 12);
        row->setSpacing(m_isCollapsed ? 2 : 10);
    }
    if (auto *footerRow = m_lockIcon->parentWidget()->layout())
        footerRow->setContentsMargins(m_isCollapsed ? 31 : 24, 0, 12, 0);
    for (auto *item : m_items)
        item->setCollapsed(m_isCollapsed);
    // Without a width difference nothing is animated, as for the second applyState from expand.
    // When there is a difference, stopping and restarting from the current width lets a reversal
    // part-way turn around smoothly.
    if (width() != target) {
        m_widthAnimation.stop();
        m_widthAnimation.setStartValue(width());
        m_widthAnimation.setEndValue(target);
        m_widthAnimation.start();
    }
}

void Sidebar::refreshLogo()
{
    const bool dark = AppTheme::isDark();
    const QColor brand = AppTheme::brand(dark);
    const QPixmap logo = AppLogo::mark(brand, 32, 2.0);
    // AppLogo::mark can return a null pixmap. The receipt glyph is drawn instead, and the
    // "fallback" property records which of the two is shown.
    if (!logo.isNull()) {
        m_logo->setPixmap(logo);
        m_logo->setProperty("fallback", false);
    } else {
        m_logo->setPixmap(AppIcons::pixmap(AppIcons::receipt, brand, 30, 2.0));
        m_logo->setProperty("fallback", true);
    }
    // The lock and chevron colours depend on the theme, so they are redrawn here along with the
    // logo.
    m_lockIcon->setPixmap(
        AppIcons::pixmap(AppIcons::lock, AppTheme::colour(AppTextColourTokens::forTheme(dark).muted), 18, 2.0));
    m_collapseButton->setIcon(AppIcons::icon(AppIcons::chevronLeft, AppTheme::faded(dark), 22));
    m_expandButton->setIcon(AppIcons::icon(AppIcons::chevronRight, AppTheme::faded(dark), 22));
}

void Sidebar::changeEvent(QEvent *event)
{
    // The m_logo check skips palette changes that arrive before the constructor has created the
    // labels.
    if (event->type() == QEvent::PaletteChange && m_logo)
        refreshLogo();
    QFrame::changeEvent(event);
}
