/*
 * Lays out and paints the insight card: a title row, then one word-wrapped line per insight, with
 * a height that follows the width. A clock started on the first show drives everything. A 16 ms
 * timer only asks for repaints until the animation is over, and paintEvent works out each line's
 * state from the elapsed time alone. The card fades in over 800 ms after a 600 ms wait; line i
 * slides 20 px in from the right over 400 + 100·i ms, counted from the same start.
 */
#include "ui/findings/summary_insight_card.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/findings/flag_type_style.h"

#include <QEasingCurve>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int kPad = 16;
constexpr int kTitle = 30;
constexpr int kTextIndent = 18;
constexpr int kCardDelayMs = 600;
constexpr int kCardFadeMs = 800;

QFont lineFont()
{
    return AppFonts::font(AppTypography::body, 13, QFont::Normal);
}
} // namespace

SummaryInsightCard::SummaryInsightCard(const QStringList &insights, QWidget *parent)
    : QWidget(parent), m_insights(insights)
{
    setObjectName(QStringLiteral("summaryInsights"));
    setAccessibleName(QStringLiteral("Summary Insights"));
    setAccessibleDescription(insights.join(QLatin1Char('\n')));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        // The frames stop after the card and its lines are done. With 5 lines: 600 + max(800, 400
        // + 500) = 1500 ms.
        const qint64 end = kCardDelayMs + std::max<qint64>(kCardFadeMs, 400 + 100 * m_insights.size());
        if (m_clock.elapsed() > end)
            m_frames.stop();
        update();
    });
    if (insights.isEmpty())
        hide();
}

int SummaryInsightCard::lineHeight(const QString &text, int width) const
{
    const QFontMetrics fm(lineFont());
    // The wrap width is the card width less both pads and the bullet indent, never below 40 px.
    // The 10000 px height only leaves room for any wrap; 8 px is added per line as spacing.
    return fm.boundingRect(QRect(0, 0, std::max(40, width - 2 * kPad - kTextIndent), 10000), Qt::TextWordWrap, text)
               .height()
        + 8;
}

int SummaryInsightCard::heightForWidth(int width) const
{
    if (m_insights.isEmpty())
        return 0;
    int h = kPad + kTitle;
    for (const QString &line : m_insights)
        h += lineHeight(line, width);
    // The bottom pad is 4 px less than the top pad.
    return h + kPad - 4;
}

void SummaryInsightCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The clock starts only once, so showing the card again does not replay the animation.
    if (!m_clock.isValid()) {
        m_clock.start();
        m_frames.start();
    }
}

void SummaryInsightCard::paintEvent(QPaintEvent *)
{
    if (m_insights.isEmpty())
        return;
    const qint64 t = m_clock.isValid() ? m_clock.elapsed() : 0;
    const QEasingCurve ease(QEasingCurve::OutCubic);
    // Before 600 ms nothing is painted; at 1000 ms the card's opacity is 0.5.
    const double cardOpacity = std::clamp(double(t - kCardDelayMs) / kCardFadeMs, 0.0, 1.0);
    if (cardOpacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(cardOpacity);
    const bool dark = AppTheme::isDark();
    const QColor text = dark ? QColor::fromRgba(0xE6FFFFFF) : QColor(AppPalette::darkGrey);
    const QColor accent = dark ? QColor(AppPalette::gold) : QColor(0xFFFFA000);
    p.setPen(QPen(dark ? QColor(255, 255, 255, 30) : QColor(31, 50, 79, 25), 1));
    p.setBrush(dark ? QColor(255, 255, 255, 10) : QColor(0xFFFFF8E1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    AppIcons::paint(p, FlagGlyphs::lightbulb, QRectF(kPad - 2, kPad - 4, 24, 24), accent, 20);
    p.setPen(dark ? QColor(Qt::white) : QColor(AppPalette::navy));
    p.setFont(AppFonts::font(AppTypography::body, 14, QFont::Bold));
    p.drawText(QRectF(kPad + 26, kPad - 4, width() - 2 * kPad, 24), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Summary Insights"));
    int y = kPad + kTitle;
    p.setFont(lineFont());
    for (int i = 0; i < m_insights.size(); ++i) {
        const QString &line = m_insights.at(i);
        // The same height function as heightForWidth keeps the drawn lines within the size the
        // layout gave.
        const int h = lineHeight(line, width());
        const double duration = 400 + 100 * i;
        const double u = ease.valueForProgress(std::clamp(double(t - kCardDelayMs) / duration, 0.0, 1.0));
        const double dx = 20 * (1 - u);
        p.setOpacity(cardOpacity * u);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QPointF(kPad + 4 + dx, y + 9), 3, 3);
        p.setPen(text);
        p.drawText(QRectF(kPad + kTextIndent + dx, y, width() - 2 * kPad - kTextIndent, h), Qt::TextWordWrap, line);
        y += h;
    }
}
