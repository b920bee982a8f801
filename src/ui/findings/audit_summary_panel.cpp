/*
 * Builds the post-audit summary card and runs its two animations and its auto-dismiss timer. The
 * card is a child QFrame placed by hand in placeCard, which reads the slide animation's offset and
 * the card's size hints. The slide, the body's collapse animation, resizes and the card's own
 * layout requests all end in placeCard. Button actions go to the optional callbacks in Inputs and
 * do nothing when a callback is empty. The dismiss timer starts on first show, stops while the
 * hover tracker reports the mouse on the panel, and restarts when it leaves.
 */
#include "ui/findings/audit_summary_panel.h"

#include "base/display_format.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/findings/flag_distribution_chart.h"
#include "ui/findings/flag_type_style.h"
#include "ui/findings/metric_card.h"
#include "ui/findings/summary_insight_card.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// The hover callback restarts the timer only when it has an interval. With autoDismissMs 0 the
// timer is never started, so the panel stays until Dismiss is pressed.
AuditSummaryPanel::AuditSummaryPanel(Inputs inputs, int autoDismissMs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_hover(new HoverTracker(this, [this](bool hovered) {
          // The mouse resting on the panel holds it; leaving starts the wait again.
          if (hovered)
              m_dismissTimer.stop();
          else if (m_dismissTimer.interval() > 0)
              m_dismissTimer.start();
      }))
{
    setObjectName(QStringLiteral("auditSummaryPanel"));
    setAccessibleName(QStringLiteral("Audit Summary"));
    // The fixed width equals the slide's start offset, so at that offset the card sits wholly past
    // the panel's right edge.
    setFixedWidth(panelWidth);
    setAttribute(Qt::WA_Hover);
    // The theme is read once here. The stylesheets and icon colours built from it are set during
    // construction only.
    const bool dark = AppTheme::isDark();

    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("auditSummaryCard"));
    m_card->setStyleSheet(
        QStringLiteral("#auditSummaryCard{background:%1;border-radius:16px;border:1px solid %2;}")
            .arg(QColor::fromRgba(AppTheme::current().cardColour).name(),
                dark ? QStringLiteral("rgba(255,255,255,0.10)") : QStringLiteral("rgba(31,50,79,0.10)")));
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header band.
    auto *band = new QFrame(m_card);
    band->setObjectName(QStringLiteral("summaryHeader"));
    band->setStyleSheet(
        QStringLiteral("#summaryHeader{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #43A047,"
                       "stop:1 #2E7D32);border-top-left-radius:16px;border-top-right-radius:16px;}"
                       "#summaryHeader QLabel{color:white;background:transparent;}"
                       "#summaryHeader QToolButton{background:transparent;border:none;border-radius:6px;}"
                       "#summaryHeader QToolButton:hover,#summaryHeader QToolButton:focus"
                       "{background:rgba(255,255,255,0.22);}"));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 14, 10, 14);
    bandRow->setSpacing(10);
    auto *check = new QLabel(band);
    check->setPixmap(AppIcons::pixmap(AppIcons::checkCircle, Qt::white, 28, devicePixelRatioF()));
    bandRow->addWidget(check);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("Audit Summary"), band);
    title->setFont(AppFonts::font(AppTypography::body, 16, QFont::Bold));
    auto *subtitle = new QLabel(QStringLiteral("Overview of your latest audit results"), band);
    subtitle->setFont(AppFonts::font(AppTypography::body, 12, QFont::Normal));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    bandRow->addLayout(titles, 1);
    m_collapseButton = new QToolButton(band);
    m_collapseButton->setObjectName(QStringLiteral("collapseButton"));
    m_collapseButton->setIconSize(QSize(22, 22));
    m_collapseButton->setCursor(Qt::PointingHandCursor);
    // Each click flips the state through setCollapsed, which animates the body's height.
    connect(m_collapseButton, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
    bandRow->addWidget(m_collapseButton);
    auto *close = new QToolButton(band);
    close->setObjectName(QStringLiteral("dismissButton"));
    close->setIcon(AppIcons::icon(AppIcons::close, Qt::white, 22));
    close->setIconSize(QSize(22, 22));
    close->setToolTip(QStringLiteral("Dismiss"));
    close->setAccessibleName(QStringLiteral("Dismiss"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_inputs.onDismiss)
            m_inputs.onDismiss();
    });
    bandRow->addWidget(close);
    column->addWidget(band);

    // Body.
    m_body = new QWidget(m_card);
    m_body->setObjectName(QStringLiteral("summaryBody"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(16);
    m_tiles = new QGridLayout;
    m_tiles->setSpacing(10);
    // The tile is kept in m_billsTile so setTotalBills can swap it in grid cell (0,0).
    m_billsTile = makeBillsTile(m_inputs.totalBills);
    m_tiles->addWidget(m_billsTile, 0, 0);
    m_tiles->addWidget(new MetricCard(AppIcons::flag, QStringLiteral("Findings"), QVariant(qint64(m_inputs.totalFlags)),
                           QColor(0xFFE53935), QColor(0xFFC62828), QString(), 100, m_body),
        0, 1);
    // The duration is scaled by 1000 and rounded before formatting, e.g. 2.3456 becomes 2346.
    m_tiles->addWidget(new MetricCard(FlagGlyphs::timer, QStringLiteral("Duration"),
                           QVariant(DisplayFormat::duration(qint64(std::llround(m_inputs.auditDuration * 1000)))),
                           QColor(0xFF78909C), QColor(0xFF546E7A), QString(), 200, m_body),
        1, 0);
    m_tiles->addWidget(
        new MetricCard(FlagGlyphs::ruleFolder, QStringLiteral("Rules Loaded"), QVariant(qint64(m_inputs.rulesLoaded)),
            QColor(0xFF43A047), QColor(0xFF2E7D32), QString(), 300, m_body),
        1, 1);
    body->addLayout(m_tiles);
    m_chart = new FlagDistributionChart(
        m_inputs.flags,
        [this] {
            // A chip clears the type filter; it never narrows the list to its own type.
            if (m_inputs.onFilterByType)
                m_inputs.onFilterByType(QString());
        },
        m_body);
    body->addWidget(m_chart);
    // The insights are worked out once, from the flags given at construction; setTotalBills does
    // not touch them.
    m_insights = new SummaryInsightCard(_generateInsights(m_inputs.flags, m_inputs.auditDuration), m_body);
    body->addWidget(m_insights);
    auto *viewDate = new QPushButton(
        AppIcons::icon(AppIcons::description, Qt::white, 20), QStringLiteral("View Date Summary"), m_body);
    viewDate->setObjectName(QStringLiteral("viewDateSummaryButton"));
    viewDate->setProperty("variant", QStringLiteral("filled"));
    viewDate->setCursor(Qt::PointingHandCursor);
    connect(viewDate, &QPushButton::clicked, this, [this] {
        if (m_inputs.onViewDateSummary)
            m_inputs.onViewDateSummary();
    });
    body->addWidget(viewDate);
    auto *exportButton = new QPushButton(
        AppIcons::icon(FlagGlyphs::download, dark ? QColor(AppPalette::lightBlue) : QColor(AppPalette::navy), 20),
        QStringLiteral("Export Report"), m_body);
    exportButton->setObjectName(QStringLiteral("panelExportButton"));
    exportButton->setProperty("variant", QStringLiteral("outlined"));
    exportButton->setCursor(Qt::PointingHandCursor);
    exportButton->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;border:1.5px solid %1;color:%1;"
                       "border-radius:10px;padding:9px 16px;font-weight:600;}"
                       "QPushButton:hover,QPushButton:focus{background:%2;}")
            .arg(dark ? QStringLiteral("#6BA7F2") : QStringLiteral("#1F324F"),
                dark ? QStringLiteral("rgba(107,167,242,0.15)") : QStringLiteral("rgba(31,50,79,0.08)")));
    connect(exportButton, &QPushButton::clicked, this, [this] {
        if (m_inputs.onExport)
            m_inputs.onExport();
    });
    body->addWidget(exportButton);
    column->addWidget(m_body);
    column->addStretch(1);
    // The card is placed by hand (it slides); its own size changes must reach the panel.
    m_card->installEventFilter(this);

    // The body grows and shrinks over 300 ms.
    m_bodySize.setDuration(300);
    m_bodySize.setEasingCurve(QEasingCurve::InOutCubic);
    // Each step caps the body's height and re-places the card, so the card's height follows the
    // animation.
    connect(&m_bodySize, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_body->setMaximumHeight(v.toInt());
        placeCard();
    });
    // At the end a collapsed body is hidden. An expanded body loses its cap so later content can
    // still grow it.
    connect(&m_bodySize, &QVariantAnimation::finished, this, [this] {
        m_body->setVisible(!m_collapsed);
        if (!m_collapsed)
            m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        placeCard();
    });
    // m_collapsed is already false here, so this only sets the button's icon and tooltip and runs
    // no animation.
    setCollapsed(false);

    // The card slides from 420 px off to the right to 0 over 600 ms.
    m_slide.setDuration(600);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    m_slide.setStartValue(double(panelWidth));
    m_slide.setEndValue(0.0);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this] { placeCard(); });

    // Single shot: the panel dismisses at most once per start. The timeout checks visibility and
    // hover again before dismissing.
    m_dismissTimer.setSingleShot(true);
    m_dismissTimer.setInterval(autoDismissMs);
    connect(&m_dismissTimer, &QTimer::timeout, this, [this] {
        if (isVisible() && !m_hover->isHovered() && m_inputs.onDismiss)
            m_inputs.onDismiss();
    });
}

// A count of 0 shows the text "No bills uploaded" instead of a number; 5 shows 5.
MetricCard *AuditSummaryPanel::makeBillsTile(int totalBills)
{
    const QVariant value
        = totalBills == 0 ? QVariant(QStringLiteral("No bills uploaded")) : QVariant(qint64(totalBills));
    return new MetricCard(AppIcons::receipt, QStringLiteral("Total Bills"), value, QColor(0xFF6BA7F2),
        QColor(0xFF3F7FD0), QString(), 0, m_body);
}

// An unchanged count returns early and keeps the tile as it is.
void AuditSummaryPanel::setTotalBills(int totalBills)
{
    if (totalBills == m_inputs.totalBills)
        return;
    m_inputs.totalBills = totalBills;
    auto *tile = makeBillsTile(totalBills);
    // The new tile takes the old one's grid cell. The old one is deleted later rather than at
    // once.
    m_tiles->replaceWidget(m_billsTile, tile);
    m_billsTile->deleteLater();
    m_billsTile = tile;
    // A child added after its parent is shown stays hidden until shown, so a visible panel must
    // show the new tile itself.
    if (isVisible())
        tile->show();
}

// Counts the flags by flagType and adds one line per type whose count is above 0. DUPLICATE and
// DUPLICATE_SUSPECT share one line: two of the first and one of the second give "3 duplicate
// pair(s) detected." The duration line is always last, so an empty flag list still yields one
// line.
QStringList AuditSummaryPanel::_generateInsights(const std::vector<FlagsLocalData> &flags, double auditDuration)
{
    QHash<QString, int> counts;
    for (const auto &f : flags)
        ++counts[f.flagType];
    // A type with no flags reads as 0, so its line is skipped.
    const auto n = [&](const char *type) { return counts.value(QLatin1String(type)); };
    QStringList lines;
    const auto add = [&](int count, const char *text) {
        if (count > 0)
            lines << QString::number(count) + QLatin1String(text);
    };
    add(n("MISSING_EOB"), " bill(s) have missing EOBs within the 3-day window.");
    add(n("DUPLICATE") + n("DUPLICATE_SUSPECT"), " duplicate pair(s) detected.");
    add(n("DOUBLE_CHARGE"), " potential double charge(s) detected.");
    add(n("EOB_MISMATCH"), " bill(s) show EOB mismatches.");
    add(n("AMOUNT_MISMATCH"), " bill(s) show amount mismatches with EOBs.");
    add(n("UNBUNDLING_SUSPECT"), " unbundling violation(s) found.");
    add(n("PATIENT_SHARE_MISMATCH"), " bill(s) ask more than the EOB says you owe.");
    add(n("DENIED_SERVICE"), " service(s) denied by your insurer: you can appeal.");
    add(n("SERVICE_NOT_ON_EOB"), " billed service(s) missing from the EOB: the claim may not have been filed.");
    lines << QStringLiteral("The audit took ") + DisplayFormat::duration(qint64(std::llround(auditDuration * 1000)))
            + QLatin1Char('.');
    return lines;
}

// The button's icon, tooltip and accessible name are refreshed on every call. The height animation
// runs only when the state really changes.
void AuditSummaryPanel::setCollapsed(bool collapsed)
{
    const bool changed = collapsed != m_collapsed;
    m_collapsed = collapsed;
    const QString tip = collapsed ? QStringLiteral("Expand") : QStringLiteral("Collapse");
    m_collapseButton->setToolTip(tip);
    m_collapseButton->setAccessibleName(tip);
    m_collapseButton->setIcon(
        AppIcons::icon(collapsed ? FlagGlyphs::unfoldMore : FlagGlyphs::unfoldLess, Qt::white, 22));
    if (!changed)
        return;
    // The full height is measured from the body's size hint. Collapsing animates from it to 0,
    // e.g. 300 to 0, and expanding goes from 0 to it.
    const int full = m_body->sizeHint().height();
    // The body must be visible while it animates. When collapsing, the finished handler hides it
    // again.
    m_body->setVisible(true);
    m_bodySize.stop();
    m_bodySize.setStartValue(collapsed ? full : 0);
    m_bodySize.setEndValue(collapsed ? 0 : full);
    m_bodySize.start();
}

// m_appeared limits the slide and the timer start to the first show; later hide and show cycles do
// not replay them.
void AuditSummaryPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    m_slide.start();
    // The timer is not started while the mouse is already on the panel; the hover callback starts
    // it when the mouse leaves.
    if (!m_hover->isHovered() && m_dismissTimer.interval() > 0)
        m_dismissTimer.start();
}

// The card is in no layout, so its own layout requests would not resize the panel. The re-placing
// is queued to the event loop rather than run inside the filter, and the event is still passed on.
bool AuditSummaryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_card && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { placeCard(); });
    return QWidget::eventFilter(watched, event);
}

void AuditSummaryPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

// Before the first show the offset is panelWidth, keeping the card out of sight. During the slide
// it is the animation's value, and afterwards it is 0.
void AuditSummaryPanel::placeCard()
{
    const int offset = m_slide.state() == QAbstractAnimation::Running ? int(m_slide.currentValue().toDouble())
                                                                      : (m_appeared ? 0 : panelWidth);
    // The larger of the two size hints is used. The panel's minimum height is set to match,
    // because otherwise nothing would reserve room for the hand-placed card.
    const int h = std::max(m_card->minimumSizeHint().height(), m_card->sizeHint().height());
    m_card->setGeometry(offset, 0, width(), h);
    setMinimumHeight(h);
}
