/*
 * Draws and drives one collapsible finding card: a painted header button, a delete button, and a
 * body built on first opening inside a clipping widget whose height follows a 0-to-1 animation
 * value. setExpanded builds the body and starts or jumps the animation; each animation value feeds
 * layoutParts and preferredHeight and emits heightChanged so the card's container can resize it.
 * For EOB flag types the card starts an asynchronous comparison on first show unless
 * setKnownEobStatus already supplied a result, and refreshComparison keeps the spinner and menu in
 * step with the loading flag and status. Colours are read from AppTheme at paint time, and
 * legible() shifts accent colours until they contrast with the tinted card background. Deletion,
 * comparison, previews and bill editing are delegated through FlagCardHooks.
 */
#include "ui/findings/flag_card.h"

#include "base/debug_log.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/controls/circular_progress.h"
#include "ui/controls/enter_activates_buttons.h"
#include "ui/findings/flag_details.h"
#include "ui/viewer/file_preview_thumbnail.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace {
// Inset used for the header icon, the body's left and right margins and the gap below the opened
// body; layoutParts, bodyHeight and preferredHeight all rely on the same value.
constexpr int kMargin = 12;

// Replaces whatever alpha rgb carried with `alpha`, which is expected in the range 0 to 1.
QColor withAlpha(QRgb rgb, double alpha)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

// Relative luminance from 0 (black) to 1 (white), using the sRGB linearisation curve and channel
// weights; alpha plays no part.
double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Contrast ratio, independent of argument order, from 1 for equal luminance up to 21: white
// against black gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The card's own background: the theme's card colour under the type's tint.
QColor cardBackground(QRgb accent, bool dark)
{
    const QColor card = QColor::fromRgba(AppTheme::current().cardColour);
    const QColor tint = QColor::fromRgba(accent);
    // Each channel is mixed linearly with the same 0.14 / 0.07 weights FlagCard::paintEvent uses
    // for its tint overlay, so legible() tests against the colour actually painted. Dark-theme
    // example: card red 0.1 under tint red 1.0 gives 0.1 * 0.86 + 1.0 * 0.14 = 0.226. The result
    // is opaque.
    const double a = dark ? 0.14 : 0.07;
    return QColor::fromRgbF(float(card.redF() * (1 - a) + tint.redF() * a),
        float(card.greenF() * (1 - a) + tint.greenF() * a), float(card.blueF() * (1 - a) + tint.blueF() * a));
}

/// `colour` made lighter on a dark background or darker on a light one until it stands out by
/// `ratio`: some type colours (navy, pale yellow) vanish on one of the themes.
QColor legible(QColor colour, const QColor &background, double ratio)
{
    // Backgrounds with luminance below 0.2 count as dark, so the colour is lightened; otherwise it
    // is darkened.
    const bool lighten = luminance(background) < 0.2;
    // Each pass moves HSL lightness by 0.05, clamped to 0..1, so 20 passes can cover the whole
    // range. The loop stops as soon as the ratio is met and otherwise returns the last colour
    // tried. Hue and saturation are kept.
    for (int step = 0; step < 20 && contrast(colour, background) < ratio; ++step) {
        float h = 0;
        float sat = 0;
        float l = 0;
        colour.getHslF(&h, &sat, &l);
        l = lighten ? std::min(1.0f, l + 0.05f) : std::max(0.0f, l - 0.05f);
        colour = QColor::fromHslF(h, sat, l);
    }
    return colour;
}

/// The card's header: everything but the delete button; toggled by click, Space or Enter. It keeps
/// its open state as the button's checked state, and tells assistive technology that it is a
/// button that expands (see CardHeaderAccessible), not a check box.
class CardHeader : public QAbstractButton {
public:
    // The style and bill line are stored because paintEvent redraws from them on every repaint;
    // the accessible name and description carry the same title, bill line and severity that are
    // painted.
    CardHeader(const FlagTypeStyle &info, QString billLine, QWidget *parent)
        : QAbstractButton(parent), m_info(info), m_billLine(std::move(billLine))
    {
        // Checkable so the open state lives in isChecked(): a click toggles it before clicked
        // reaches FlagCard::_toggleExpand, and FlagCard::setExpanded sets it directly.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        EnterActivatesButtons::install(this);
        setAccessibleName(info.title + QStringLiteral(", ") + m_billLine);
        setAccessibleDescription(QStringLiteral("Severity: ") + info.severity);
        // Every toggle, whether from a click or from setExpanded, posts a state-change event with
        // only the expanded flag set, so assistive technology re-reads
        // CardHeaderAccessible::state().
        connect(this, &QAbstractButton::toggled, this, [this] {
            QAccessible::State changed;
            changed.expanded = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = AppTheme::isDark();
        const QColor accent = QColor::fromRgba(m_info.cardColour);
        const QColor text = dark ? QColor(Qt::white) : QColor::fromRgba(AppPalette::navy);
        const QColor faded = AppTheme::faded(dark);
        // The focus ring is inset by 2 px so the 2 px pen stays inside the widget.
        if (hasFocus()) {
            p.setPen(QPen(withAlpha(AppPalette::lightBlue, 0.9), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
        }
        // Icon in a tinted circle.
        const QRectF iconBox(kMargin + 2, (height() - 40) / 2.0, 40, 40);
        // The 40 px circle is centred vertically: at the 76 px collapsed height it starts at y =
        // 18, and at x = kMargin + 2 = 14.
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_info.cardColour, dark ? 0.25 : 0.15));
        p.drawEllipse(iconBox);
        // The icon colour is tested against the same blended background the card paints and needs
        // a ratio of 3; the severity text below needs 4.5.
        const QColor background = cardBackground(m_info.cardColour, dark);
        AppIcons::paint(p, m_info.icon, iconBox, legible(accent, background, 3.0), 22);

        // Text starts 12 px after the icon, at x = 66, and stops before a 28 px chevron column
        // plus 8 px of padding.
        const qreal left = iconBox.right() + 12;
        const qreal chevronW = 28;
        const qreal right = width() - chevronW - 8;
        QFont titleFont = AppFonts::font(AppTypography::body, 15, QFont::Bold);
        QFont badgeFont = AppFonts::font(AppTypography::body, 11, QFont::DemiBold);
        QFont smallFont = AppFonts::font(AppTypography::body, 12.5, QFont::Normal);
        // Severity badge at the far right of the title line.
        const QFontMetricsF bm(badgeFont);
        // The badge is the severity's text width plus 8 px on each side, right-aligned at `right`.
        // The title rectangle ends 8 px before it, so a long title is elided rather than drawn
        // under the badge.
        const qreal badgeW = bm.horizontalAdvance(m_info.severity) + 16;
        const QRectF badge(right - badgeW, 14, badgeW, 20);
        p.setBrush(withAlpha(m_info.cardColour, dark ? 0.3 : 0.16));
        p.drawRoundedRect(badge, 10, 10);
        p.setFont(badgeFont);
        // The starting colour is the accent lightened or darkened to suit the theme; legible()
        // then pushes it further if it is still below 4.5.
        p.setPen(legible(dark ? accent.lighter(140) : accent.darker(115), background, 4.5));
        p.drawText(badge, Qt::AlignCenter, m_info.severity);

        p.setFont(titleFont);
        p.setPen(text);
        const QRectF titleRect(left, 10, badge.left() - left - 8, 26);
        p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(titleFont).elidedText(m_info.title, Qt::ElideRight, titleRect.width()));

        AppIcons::paint(p, AppIcons::receipt, QRectF(left - 2, 40, 18, 22), faded, 15);
        p.setFont(smallFont);
        p.setPen(faded);
        const QRectF billRect(left + 20, 40, right - left - 20, 22);
        p.drawText(billRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(smallFont).elidedText(m_billLine, Qt::ElideRight, billRect.width()));

        // The chevron follows isChecked(), so it flips as soon as the toggle happens, not when the
        // animation ends.
        AppIcons::paint(p, isChecked() ? FlagGlyphs::expandLess : AppIcons::expandMore,
            QRectF(width() - chevronW - 4, 0, chevronW, height()), faded, 24);
    }

private:
    FlagTypeStyle m_info;
    QString m_billLine;
};

/// A card header as a screen reader meets it: a push button, expandable, expanded while the card
/// is open.
class CardHeaderAccessible : public QAccessibleWidget {
public:
    // Fixed to the Button role; state() then strips the checked semantics so only collapsed or
    // expanded is reported.
    explicit CardHeaderAccessible(QWidget *header) : QAccessibleWidget(header, QAccessible::Button) { }

    // Starts from the widget's generic state, drops checkable and checked, and maps isChecked() to
    // expanded.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = false;
        s.checked = false;
        s.expandable = true;
        s.expanded = static_cast<QAbstractButton *>(widget())->isChecked();
        return s;
    }
    // Only the press action is offered. doAction routes it through click(), so it toggles the card
    // exactly as a mouse click does, including the clicked signal FlagCard listens to.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
    }

    static QAccessibleInterface *factory(const QString &className, QObject *object)
    {
        // The header has no meta-object of its own: it is asked for as a QAbstractButton.
        if (className == QLatin1String("QAbstractButton"))
            if (auto *header = dynamic_cast<CardHeader *>(object))
                return new CardHeaderAccessible(header);
        // Any other class, and any QAbstractButton that is not a card header, is left to other
        // factories.
        return nullptr;
    }
};

/// Fixed-size tiles placed left to right, wrapping onto further lines.
class TileFlow : public QWidget {
public:
    // Height-for-width is enabled so layouts ask heightForWidth, and the flow fits more tiles per
    // line as it widens.
    explicit TileFlow(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Reparents the tile and calls updateGeometry so the enclosing layout asks for the height
    // again; the tile is positioned only at the next resize.
    void add(QWidget *tile)
    {
        tile->setParent(this);
        m_tiles.push_back(tile);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    // Measures without moving any tile (apply is false).
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override
    {
        // Preferred width is every tile on one line; preferred height is what four tiles per line,
        // 432 px, would need.
        return {int(m_tiles.size()) * (kTile + kGap), heightForWidth(4 * (kTile + kGap))};
    }

protected:
    // Tiles are positioned only here, using the width the layout actually granted.
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    static constexpr int kTile = 100;
    static constexpr int kGap = 8;
    int place(int width, bool apply) const
    {
        if (m_tiles.isEmpty())
            return 0;
        // Counts the gap after every tile but the last, hence width + kGap: at width 330, (330 +
        // 8) / 108 = 3 per line. At least one per line even when narrower than a tile.
        const int perLine = std::max(1, (width + kGap) / (kTile + kGap));
        for (int i = 0; apply && i < m_tiles.size(); ++i)
            m_tiles[i]->setGeometry((i % perLine) * (kTile + kGap), (i / perLine) * (kTile + kGap), kTile, kTile);
        // Ceiling division: 7 tiles at 3 per line give 3 lines and 3 * 100 + 2 * 8 = 316 px. The
        // empty check above keeps the gap count from going negative.
        const int lines = (int(m_tiles.size()) + perLine - 1) / perLine;
        return lines * kTile + (lines - 1) * kGap;
    }
    QList<QWidget *> m_tiles;
};

/// The opened body's frame in the accent colour.
class BodyFrame : public QWidget {
public:
    BodyFrame(QRgb accent, QWidget *parent) : QWidget(parent), m_accent(accent) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1 px border crisp and inside the widget; the fill alpha
        // follows the theme at paint time.
        p.setPen(QPen(withAlpha(m_accent, 0.45), 1));
        p.setBrush(withAlpha(m_accent, AppTheme::isDark() ? 0.08 : 0.04));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    QRgb m_accent;
};

// `parent` must be non-null because its device pixel ratio is read, so the pixmap is rendered
// sharply on high-density screens. The label is 4 px larger than the glyph, with the glyph
// centred.
QLabel *glyphLabel(AppIcons::Glyph glyph, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(glyph, colour, size, parent->devicePixelRatioF()));
    label->setFixedSize(size + 4, size + 4);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A 1 px-high QFrame tagged with a "divider" role property; nothing here paints it, so its look is
// left to the widget style.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("role", QStringLiteral("divider"));
    line->setFixedHeight(1);
    return line;
}
} // namespace

FlagCard::FlagCard(FlagsLocalData flag, std::function<void()> onDelete, FlagCardHooks hooks, QWidget *parent)
    : QFrame(parent),
      m_flag(std::move(flag)),
      m_info(FlagTypeStyle::forType(m_flag.flagType)),
      m_onDelete(std::move(onDelete)),
      m_hooks(std::move(hooks))
{
    // The accessibility factory is installed once per process, however many cards are made, and
    // before any header can be queried.
    static std::once_flag accessibleHeaders;
    std::call_once(accessibleHeaders, [] { QAccessible::installFactory(&CardHeaderAccessible::factory); });
    // The bill line is computed once from the flag's JSON details. It is shared by the card's
    // accessible name and the header's accessible name and painting.
    const QString billLine = FlagDetails::billLine(FlagDetails::_getDetails(m_flag.detailsJson), m_flag.billId);
    setAccessibleName(m_info.title + QStringLiteral(", ") + billLine);
    // The card itself takes no focus; the header and delete button are its tab stops (see
    // focusChain).
    setFocusPolicy(Qt::NoFocus);
    m_header = new CardHeader(m_info, billLine, this);
    // Connected to clicked, not toggled, so the setChecked call inside setExpanded does not
    // re-enter _toggleExpand.
    connect(m_header, &QAbstractButton::clicked, this, &FlagCard::_toggleExpand);
    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("deleteFlagButton"));
    m_delete->setIcon(AppIcons::icon(FlagGlyphs::deleteBin, QColor(0xFFE53935), 22));
    m_delete->setIconSize(QSize(22, 22));
    m_delete->setToolTip(QStringLiteral("Delete finding"));
    m_delete->setAccessibleName(QStringLiteral("Delete finding"));
    m_delete->setAutoRaise(true);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setFocusPolicy(Qt::StrongFocus);
    connect(m_delete, &QToolButton::clicked, this, &FlagCard::_handleDelete);
    // Holds the body. layoutParts sizes it to the revealed height, so the full-height body inside
    // is cropped. It stays hidden until the first opening.
    m_bodyClip = new QWidget(this);
    m_bodyClip->hide();

    // The value runs from 0 (closed) to 1 (open). preferredHeight and layoutParts read
    // currentValue directly, so it alone decides how much of the body shows.
    m_expandAnimation.setDuration(300);
    m_expandAnimation.setEasingCurve(QEasingCurve::InOutCubic);
    m_expandAnimation.setStartValue(0.0);
    m_expandAnimation.setEndValue(1.0);
    // Every frame re-lays out the parts and emits heightChanged so the container can resize the
    // card.
    connect(&m_expandAnimation, &QVariantAnimation::valueChanged, this, [this] {
        layoutParts();
        Q_EMIT heightChanged();
    });
    // The clip is hidden only after a closing run ends, so the body stays visible while it
    // shrinks; a final layout pins the end value.
    connect(&m_expandAnimation, &QVariantAnimation::finished, this, [this] {
        if (!m_isExpanded)
            m_bodyClip->hide();
        layoutParts();
        Q_EMIT heightChanged();
    });
    // Starts at the collapsed height, keeping whatever width the widget already has.
    resize(width(), collapsedHeight);
}

FlagCard::~FlagCard() = default;

QString FlagCard::formatLabel(const QString &key)
{
    return FlagDetails::formatLabel(key);
}

bool FlagCard::isEobType() const
{
    // Only these two exact type strings get the comparison section and the lazy query on show.
    return m_flag.flagType == QLatin1String("EOB_MISMATCH") || m_flag.flagType == QLatin1String("MISSING_EOB");
}

QString FlagCard::comparisonText() const
{
    QString status;
    // A status held by the card, whether loaded, set by setKnownEobStatus or chosen in the menu,
    // wins over the one in the details JSON. The JSON value is used only when it is a string.
    if (m_eobMatchStatus) {
        status = *m_eobMatchStatus;
    } else if (const auto details = FlagDetails::_getDetails(m_flag.detailsJson);
               details && details->contains("eobMatchStatus") && (*details)["eobMatchStatus"].is_string()) {
        status = QString::fromStdString((*details)["eobMatchStatus"].get<std::string>());
    }
    // Anything except exactly "Match" shows as "Doesn't Match", including "Error", "No EOB Found"
    // and an empty status, so the menu's two items always cover the result.
    return status == QLatin1String("Match") ? QStringLiteral("Match") : QStringLiteral("Doesn't Match");
}

QList<QWidget *> FlagCard::focusChain() const
{
    // The header and delete button always come first. Body controls follow only while the card is
    // open and only if they accept Tab focus, in findChildren order.
    QList<QWidget *> chain {m_header, m_delete};
    if (m_body && m_isExpanded) {
        for (auto *w : m_body->findChildren<QWidget *>()) {
            if (w->focusPolicy() & Qt::TabFocus)
                chain << w;
        }
    }
    return chain;
}

void FlagCard::setExpanded(bool expanded, bool animate)
{
    // Returns early when the card is already in the requested state. The exception is a
    // non-animated call while an animation runs: that call goes on and jumps the animation to its
    // end state.
    if (expanded == m_isExpanded && (animate || m_expandAnimation.state() != QAbstractAnimation::Running))
        return;
    m_isExpanded = expanded;
    // Keeps the header's checked state, chevron and accessible expanded state in step even when
    // the call does not come from a click.
    m_header->setChecked(expanded);
    if (expanded) {
        // The body is built only on the first opening. It is shown before animating so the clip
        // grows with content in it.
        buildBody();
        m_bodyClip->show();
    }
    // Any running animation is stopped before its direction is changed.
    m_expandAnimation.stop();
    if (animate) {
        m_expandAnimation.setDirection(expanded ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        m_expandAnimation.start();
    } else {
        // Without animation the value is set straight to 1 or 0 by moving to the end or start
        // time. The layout and heightChanged that the animation would have produced then happen
        // once.
        m_expandAnimation.setCurrentTime(expanded ? m_expandAnimation.duration() : 0);
        if (!expanded)
            m_bodyClip->hide();
        layoutParts();
        Q_EMIT heightChanged();
    }
    // Emitted on both paths, at the start of an animation rather than at its end.
    Q_EMIT expandedChanged(expanded);
}

void FlagCard::_toggleExpand()
{
    setExpanded(!m_isExpanded, true);
}

void FlagCard::_handleDelete()
{
    const QString text = QStringLiteral("Are you sure you want to delete this \"") + m_info.title
        + QStringLiteral("\" finding?\n\nThis action cannot be undone.");
    // The delete goes ahead even when the card was scrolled away meanwhile: the answer needs
    // nothing of the card.
    auto done = [onDelete = m_onDelete](bool confirmed) {
        if (confirmed && onDelete)
            onDelete();
    };
    // A confirm hook, when set, replaces the standard dialog. Either way the answer arrives later
    // through `done`.
    if (m_hooks.confirm)
        m_hooks.confirm(this, QStringLiteral("Delete Finding"), text, done);
    else
        FlagCardHooks::confirmWithDialog(this, QStringLiteral("Delete Finding"), text, done);
}

void FlagCard::setKnownEobStatus(const QString &status)
{
    // Marking the query as started stops the first show from running it. Loading is cleared, and
    // refreshComparison changes nothing until the body exists.
    m_eobStarted = true;
    m_eobMatchStatus = status;
    m_isLoadingEobStatus = false;
    refreshComparison();
}

void FlagCard::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Runs at most once per card, because m_eobStarted is set before the coroutine starts. A card
    // that is never shown never queries.
    if (!m_eobStarted && isEobType()) {
        m_eobStarted = true;
        _loadEobMatchStatus(); // runs on by itself; guarded after its wait
    }
}

QCoro::Task<void> FlagCard::_loadEobMatchStatus()
{
    // Guards the card across the await, since the card may be destroyed while the comparison runs.
    QPointer<FlagCard> self = this;
    // The spinner shows before the wait only if the body already exists; otherwise buildBody reads
    // the flag later.
    m_isLoadingEobStatus = true;
    refreshComparison();
    QString status;
    try {
        // A missing hook is turned into an exception so it ends in the same "Error" status as a
        // failed query.
        if (!m_hooks.compareEob)
            throw std::runtime_error("no comparison");
        auto task = m_hooks.compareEob(m_flag.billId);
        status = co_await std::move(task);
    } catch (...) {
        status = QStringLiteral("Error");
    }
    // After the await, no member may be touched unless self is still set.
    if (!self)
        co_return;
    m_eobMatchStatus = status;
    m_isLoadingEobStatus = false;
    refreshComparison();
    // Emitted with the raw status, not the menu text, so listeners can tell "Error" from a real
    // mismatch.
    Q_EMIT eobStatusChanged(status);
}

void FlagCard::refreshComparison()
{
    // Nothing to update before buildBody has made the menu; buildBody calls this again once it
    // has.
    if (!m_comparison)
        return;
    // m_spinner is set whenever m_comparison is, because buildBody makes both together.
    m_spinner->setVisible(m_isLoadingEobStatus);
    m_comparison->setVisible(!m_isLoadingEobStatus);
    // Blocks the menu's currentTextChanged handler. Otherwise a programmatic update would
    // overwrite m_eobMatchStatus with the menu text, for example "Error" with "Doesn't Match", and
    // emit eobStatusChanged a second time.
    const QSignalBlocker block(m_comparison);
    m_comparison->setCurrentText(comparisonText());
}

void FlagCard::buildBody()
{
    // Built once. Later openings reuse it, so its colours and text are those computed at the first
    // opening.
    if (m_body)
        return;
    const QColor accent = QColor::fromRgba(m_info.cardColour);
    const bool dark = AppTheme::isDark();
    const QColor background = cardBackground(m_info.cardColour, dark);
    // On dark themes a navy type colour is swapped for light blue before legible() raises it to a
    // ratio of 3. Headings then need 4.5.
    const QColor iconColour = legible(
        dark && m_info.cardColour == AppPalette::navy ? QColor(AppPalette::lightBlue) : accent, background, 3.0);
    const QColor whyColour = legible(iconColour, background, 4.5);
    m_body = new BodyFrame(m_info.cardColour, m_bodyClip);
    m_body->setObjectName(QStringLiteral("flagCardBody"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);

    auto *whyRow = new QHBoxLayout;
    whyRow->setSpacing(6);
    whyRow->addWidget(glyphLabel(FlagGlyphs::help, iconColour, 18, m_body));
    auto *why = new QLabel(QStringLiteral("Why?"), m_body);
    why->setFont(AppFonts::font(AppTypography::body, 14, QFont::Bold));
    why->setStyleSheet(QStringLiteral("color:%1;").arg(whyColour.name()));
    whyRow->addWidget(why);
    whyRow->addStretch(1);
    column->addLayout(whyRow);
    // Plain text, word-wrapped and selectable by mouse: text from the type style or details is
    // never parsed as rich text.
    const auto plainText = [this](const QString &text, const char *name) {
        auto *label = new QLabel(text, m_body);
        label->setObjectName(QLatin1String(name));
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        AppFonts::apply(label, AppTypography::body, "body");
        return label;
    };
    if (!m_info.why.isEmpty()) {
        QLabel *explanation = plainText(m_info.why, "flagWhy");
        explanation->setAccessibleName(QStringLiteral("Why?"));
        column->addWidget(explanation);
    }

    // The details JSON is parsed again here. With none, only the explanation, the advice, the edit
    // row and the comparison can appear.
    const auto details = FlagDetails::_getDetails(m_flag.detailsJson);
    if (details) {
        for (const auto &row : FlagDetails::_buildDetailItems(*details)) {
            auto *line = new QHBoxLayout;
            line->setSpacing(10);
            auto *icon = glyphLabel(row.icon, iconColour, 16, m_body);
            // The icon is aligned to the top so it stays beside the label when the value wraps
            // over several lines.
            line->addWidget(icon, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto *label = new QLabel(row.label, m_body);
            label->setObjectName(QStringLiteral("detailLabel"));
            AppFonts::apply(label, AppTypography::body, "muted");
            label->setFont(AppFonts::font(AppTypography::body, 11.5, QFont::Normal));
            auto *value = new QLabel(row.value, m_body);
            value->setObjectName(QStringLiteral("detailValue"));
            value->setWordWrap(true);
            value->setTextFormat(Qt::PlainText);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // The value's accessible name is its label, so a screen reader announces the label
            // with the value.
            value->setAccessibleName(row.label.trimmed());
            AppFonts::apply(value, AppTypography::body, "body");
            texts->addWidget(label);
            texts->addWidget(value);
            line->addLayout(texts, 1);
            column->addLayout(line);
        }
        if (FlagDetails::hasRelatedFiles(*details)) {
            column->addWidget(divider(m_body));
            auto *filesRow = new QHBoxLayout;
            filesRow->setSpacing(6);
            filesRow->addWidget(glyphLabel(FlagGlyphs::image, iconColour, 16, m_body));
            auto *title = new QLabel(QStringLiteral("Related files"), m_body);
            title->setFont(AppFonts::font(AppTypography::body, 13, QFont::DemiBold));
            filesRow->addWidget(title);
            filesRow->addStretch(1);
            column->addLayout(filesRow);
            const QStringList paths = FlagDetails::relatedFilePaths(*details);
            // The heading follows hasRelatedFiles, but the tile flow is added only when some paths
            // actually come back.
            if (!paths.isEmpty()) {
                auto *flow = new TileFlow(m_body);
                flow->setObjectName(QStringLiteral("relatedFiles"));
                for (const QString &path : paths) {
                    auto *tile = new FilePreviewThumbnail(path, iconColour, flow);
                    // Every tile opens the preview at the first file.
                    connect(tile, &QAbstractButton::clicked, this, [this, paths] {
                        if (m_hooks.openPreview)
                            m_hooks.openPreview(paths, QStringLiteral("Related Files"), window());
                    });
                    flow->add(tile);
                }
                column->addWidget(flow);
            }
        }
    }
    // With no details an empty JSON object is passed, so whatToDo is still consulted. An empty
    // result leaves out the whole section.
    const QString advice
        = FlagDetails::whatToDo(m_flag.flagType, m_info.whatToDo, details.value_or(nlohmann::ordered_json::object()));
    if (!advice.isEmpty()) {
        column->addWidget(divider(m_body));
        auto *todoRow = new QHBoxLayout;
        todoRow->setSpacing(6);
        todoRow->addWidget(glyphLabel(FlagGlyphs::taskAlt, iconColour, 18, m_body));
        auto *todo = new QLabel(QStringLiteral("What to do"), m_body);
        todo->setFont(AppFonts::font(AppTypography::body, 14, QFont::Bold));
        todo->setStyleSheet(QStringLiteral("color:%1;").arg(whyColour.name()));
        todoRow->addWidget(todo);
        todoRow->addStretch(1);
        column->addLayout(todoRow);
        QLabel *adviceLabel = plainText(advice, "flagWhatToDo");
        adviceLabel->setAccessibleName(QStringLiteral("What to do"));
        column->addWidget(adviceLabel);
    }
    if (m_hooks.editDocument) {
        // A finding often comes from a misread field: the bill can be corrected from here, and
        // the next audit reads the correction.
        column->addWidget(divider(m_body));
        auto *editRow = new QHBoxLayout;
        editRow->setSpacing(10);
        auto *edit = new QPushButton(QStringLiteral("Edit bill details…"), m_body);
        edit->setObjectName(QStringLiteral("editBillDetails"));
        edit->setAccessibleName(QStringLiteral("Edit bill details"));
        edit->setAccessibleDescription(QStringLiteral("Correct what was read from this bill; the next audit uses it"));
        edit->setProperty("variant", QStringLiteral("text"));
        edit->setCursor(Qt::PointingHandCursor);
        editRow->addWidget(edit);
        auto *saved = new QLabel(m_body);
        saved->setObjectName(QStringLiteral("editBillSaved"));
        saved->setWordWrap(true);
        AppFonts::apply(saved, AppTypography::body, "muted");
        saved->hide();
        editRow->addWidget(saved, 1);
        column->addLayout(editRow);
        // The label is held through a QPointer because the edit hook answers later. The reply is
        // ignored when nothing was stored or the label is gone.
        connect(edit, &QPushButton::clicked, this, [this, saved = QPointer<QLabel>(saved)] {
            m_hooks.editDocument(m_flag.billId, window(), [saved](bool stored) {
                if (!saved || !stored)
                    return;
                saved->setText(QStringLiteral("Details saved. Run the audit again to see the findings they give."));
                saved->show();
            });
        });
    }
    // The spinner and menu share one row, and refreshComparison shows exactly one of them
    // depending on whether a load is in progress.
    if (isEobType()) {
        column->addWidget(divider(m_body));
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(glyphLabel(FlagGlyphs::compareArrows, iconColour, 16, m_body));
        auto *title = new QLabel(QStringLiteral("EOB comparison"), m_body);
        title->setFont(AppFonts::font(AppTypography::body, 13, QFont::DemiBold));
        line->addWidget(title);
        line->addStretch(1);
        auto *spinner = new CircularProgress(m_body);
        spinner->setFixedSize(22, 22);
        m_spinner = spinner;
        line->addWidget(spinner);
        m_comparison = new QComboBox(m_body);
        m_comparison->setObjectName(QStringLiteral("eobComparisonMenu"));
        m_comparison->setAccessibleName(QStringLiteral("EOB Comparison"));
        m_comparison->addItems({QStringLiteral("Match"), QStringLiteral("Doesn't Match")});
        m_comparison->setStyleSheet(QStringLiteral("QComboBox{color:%1;font-weight:bold;}").arg(iconColour.name()));
        connect(m_comparison, &QComboBox::currentTextChanged, this, [this](const QString &text) {
            // Only this card's display changes; nothing is stored.
            m_eobMatchStatus = text;
            Q_EMIT eobStatusChanged(text);
        });
        line->addWidget(m_comparison);
        column->addLayout(line);
        refreshComparison();
    }
    // Lays out once now so the clip and body have geometry before the first animation frame.
    layoutParts();
}

int FlagCard::bodyHeight(int width) const
{
    if (!m_body)
        return 0;
    // Body width is the card width less both margins, never below 100.
    const int w = std::max(100, width - 2 * kMargin);
    const int h = m_body->hasHeightForWidth() ? m_body->heightForWidth(w) : -1;
    // Uses height-for-width when the body offers it and gives a positive value; otherwise the size
    // hint's height.
    return h > 0 ? h : m_body->sizeHint().height();
}

int FlagCard::preferredHeight(int width) const
{
    const double reveal = m_expandAnimation.currentValue().toDouble();
    // A closed card, or one whose body was never built, is exactly collapsedHeight.
    if (!m_body || reveal <= 0)
        return collapsedHeight;
    // Adds the revealed share of the body plus the bottom margin: at reveal 0.5 with a 200 px
    // body, 76 + lround(0.5 * 212) = 182.
    return collapsedHeight + int(std::lround(reveal * (bodyHeight(width) + kMargin)));
}

void FlagCard::layoutParts()
{
    const int w = width();
    // The header spans all but the right 48 px. The 36 px delete button sits there, vertically
    // centred at y = (76 - 36) / 2 = 20.
    m_header->setGeometry(0, 0, w - 48, collapsedHeight);
    m_delete->setGeometry(w - 48, (collapsedHeight - 36) / 2, 36, 36);
    if (m_body) {
        const int bh = bodyHeight(w);
        const double reveal = m_expandAnimation.currentValue().toDouble();
        // The clip's height follows the animation while the body inside keeps its full height at
        // the clip's origin, so opening reveals it from the top down.
        m_bodyClip->setGeometry(kMargin, collapsedHeight, w - 2 * kMargin, int(std::lround(reveal * bh)));
        m_body->setGeometry(0, 0, w - 2 * kMargin, bh);
    }
}

void FlagCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Runs after the base handler so the header, delete button and body widths follow the new card
    // width.
    layoutParts();
}

void FlagCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Colours are read from AppTheme at paint time, so a repaint is enough when the palette or
    // style changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void FlagCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = AppTheme::isDark();
    const AppThemeTokens tokens = AppTheme::current();
    // The bottom inset leaves room for the shadow's downward offset: 3 px when closed, 4 px when
    // open.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, m_isExpanded ? -4 : -3);
    // The shadow deepens while the card is open.
    p.setPen(Qt::NoPen);
    // Shadow alpha is 70 in the dark theme whether open or not; in the light theme it is 34 when
    // open and 18 when closed.
    p.setBrush(QColor(0, 0, 0, dark ? 70 : (m_isExpanded ? 34 : 18)));
    p.drawRoundedRect(box.translated(0, m_isExpanded ? 3 : 1.5), 12, 12);
    // The opaque card colour is painted first, then the type tint over it at 0.14 or 0.07 alpha.
    // Together they give the colour cardBackground computes; the tint pass also draws the border.
    p.setBrush(QColor::fromRgba(tokens.cardColour));
    p.drawRoundedRect(box, 12, 12);
    p.setBrush(withAlpha(m_info.cardColour, dark ? 0.14 : 0.07));
    p.setPen(QPen(withAlpha(m_info.cardColour, dark ? 0.45 : 0.3), 1));
    p.drawRoundedRect(box, 12, 12);
}
