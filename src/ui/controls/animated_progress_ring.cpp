/*
 * Draws and animates the audit progress ring. setProgress records the target, picks the stage
 * glyph and starts a 500 ms eased animation from the value drawn now; each animation step stores
 * the drawn value and repaints. A glyph change cross-fades the old and new glyphs over 300 ms, and
 * setRunning starts or stops a looping pulse that sets the halo's opacity. paintEvent reads the
 * current values of all three animations, so only it turns their state into pixels.
 */
#include "ui/controls/animated_progress_ring.h"

#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"
#include "ui/findings/flag_type_style.h"

#include <QConicalGradient>
#include <QPainter>

#include <cmath>

namespace {
/// What the ring's picture depends on; a repaint is asked for only when one of them changed.
struct ProgressRingPainter {
    // The value drawn, not the target; anything above 1 is drawn as a full circle.
    double progress;
    QColor track;
    QColor navy;
    bool operator==(const ProgressRingPainter &) const = default;

    void paint(QPainter &p, const QRectF &circle) const
    {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(track, 8));
        p.drawEllipse(circle);
        // Zero or negative progress draws the track alone.
        if (progress <= 0)
            return;
        // Navy, pink, navy along the arc, which starts at the top and runs clockwise.
        QConicalGradient sweep(circle.center(), 90);
        sweep.setColorAt(0.0, navy);
        sweep.setColorAt(0.5, QColor(0xFFFF6B9D));
        sweep.setColorAt(1.0, navy);
        QPen arc(QBrush(sweep), 8);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        // Qt angles are in sixteenths of a degree; the arc starts at 90° (the top) and a negative
        // span runs clockwise. Example: 0.25 gives a span of -1440, a quarter turn.
        p.drawArc(circle, 90 * 16, -int(std::lround(std::min(progress, 1.0) * 360 * 16)));
    }
};
} // namespace

AnimatedProgressRing::AnimatedProgressRing(QWidget *parent)
    : QWidget(parent), m_icon(stageIcon(0)), m_previousIcon(stageIcon(0))
{
    setObjectName(QStringLiteral("auditProgressRing"));
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Audit progress"));
    m_value.setDuration(500);
    m_value.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_value, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toDouble();
        update();
    });
    m_iconFade.setDuration(300);
    m_iconFade.setStartValue(0.0);
    m_iconFade.setEndValue(1.0);
    connect(&m_iconFade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // One way in 1.5 s, back in 1.5 s.
    m_pulse.setDuration(3000);
    m_pulse.setKeyValueAt(0, 0.0);
    m_pulse.setKeyValueAt(0.5, 1.0);
    m_pulse.setKeyValueAt(1, 0.0);
    m_pulse.setLoopCount(-1);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

AppIcons::Glyph AnimatedProgressRing::stageIcon(double progress)
{
    // Thresholds: below 0.2 search, below 0.6 description, below 0.9 rule, otherwise check circle.
    // Example: 0.75 gives the rule glyph.
    if (progress < 0.2)
        return AppIcons::search;
    if (progress < 0.6)
        return AppIcons::description;
    if (progress < 0.9)
        return FlagGlyphs::rule;
    return AppIcons::checkCircle;
}

QString AnimatedProgressRing::percentText(double progress)
{
    // Rounded to the nearest whole percent: 0.154 gives "15%", 0.157 gives "16%".
    return QString::number(std::lround(progress * 100)) + QLatin1Char('%');
}

void AnimatedProgressRing::setProgress(double progress)
{
    // An exact match skips restarting the animations when the same value arrives again.
    if (progress == m_progress)
        return;
    m_progress = progress;
    setAccessibleDescription(percentText(progress));
    const auto icon = stageIcon(progress);
    if (icon != m_icon) {
        m_previousIcon = m_icon;
        m_icon = icon;
        m_iconFade.stop();
        m_iconFade.start();
    }
    // Starting from m_shown rather than the old target keeps the arc continuous when updates
    // arrive faster than 500 ms apart.
    m_value.stop();
    m_value.setStartValue(m_shown);
    m_value.setEndValue(progress);
    m_value.start();
}

void AnimatedProgressRing::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    if (running)
        m_pulse.start();
    else
        m_pulse.stop();
    update();
}

void AnimatedProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = AppTheme::isDark();
    const QColor navy = dark ? QColor(AppPalette::lightBlue) : QColor(AppPalette::navy);
    const QRectF ringBox = QRectF(10, 10, 120, 120);
    if (m_running) {
        QColor halo = navy;
        // The pulse runs from 0 to 1 and back, so the halo's alpha swings between 0 and 0.3.
        halo.setAlphaF(float(0.3 * m_pulse.currentValue().toDouble()));
        p.setPen(QPen(halo, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    const ProgressRingPainter painter {m_shown, dark ? QColor(0xFF3A3A3A) : QColor(0xFFEEEEEE),
        dark ? QColor(AppPalette::lightBlue) : QColor(AppPalette::navy)};
    painter.paint(p, ringBox.adjusted(4, 4, -4, -4));

    // When no fade is running, the new glyph is drawn fully opaque and the old one is not drawn at
    // all.
    const double fade = m_iconFade.state() == QAbstractAnimation::Running ? m_iconFade.currentValue().toDouble() : 1.0;
    const QRectF iconRect(ringBox.center().x() - 16, ringBox.center().y() - 30, 32, 32);
    if (fade < 1.0) {
        p.setOpacity(1.0 - fade);
        AppIcons::paint(p, m_previousIcon, iconRect, navy, 32);
    }
    p.setOpacity(fade);
    AppIcons::paint(p, m_icon, iconRect, navy, 32);
    p.setOpacity(1.0);
    p.setFont(AppFonts::font(AppTypography::body, 18, QFont::Bold));
    p.setPen(navy);
    p.drawText(
        QRectF(ringBox.left(), ringBox.center().y() + 4, ringBox.width(), 26), Qt::AlignCenter, percentText(m_shown));
}
