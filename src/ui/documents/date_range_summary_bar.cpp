/*
 * A band, hidden by default, that describes an upload date filter. setRange turns an optional
 * start and end into a sentence with the static text. It puts that sentence on the label and the
 * accessible name, and shows the band only when the sentence is non-empty. The Clear click is
 * forwarded as clearRequested. paintEvent draws a soft shadow and a navy-to-deep-blue rounded band
 * behind the white label and button.
 */
#include "ui/documents/date_range_summary_bar.h"

#include "base/display_format.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_palette_tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPushButton>

DateRangeSummaryBar::DateRangeSummaryBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dateRangeSummaryBar"));
    // The fixed 56 px includes the 4 px at the bottom that paintEvent leaves for the shadow.
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 6, 10, 10);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("dateRangeSummaryText"));
    m_label->setFont(AppFonts::font(AppTypography::body, 14, 500));
    m_label->setStyleSheet(QStringLiteral("QLabel{color:white;background:transparent;}"));
    row->addWidget(m_label, 1);
    m_clear = new QPushButton(AppIcons::icon(AppIcons::close, Qt::white, 18), QStringLiteral("Clear"), this);
    m_clear->setObjectName(QStringLiteral("dateRangeSummaryClear"));
    m_clear->setAccessibleName(QStringLiteral("Clear date filter"));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setStyleSheet(QStringLiteral("QPushButton{color:white;background:transparent;border:none;padding:6px 10px;"
                                          "border-radius:8px;font-weight:600;}"
                                          "QPushButton:hover,QPushButton:focus{background:rgba(255,255,255,0.18);}"));
    connect(m_clear, &QPushButton::clicked, this, &DateRangeSummaryBar::clearRequested);
    row->addWidget(m_clear);
    // Starts hidden, so the bar takes no space until setRange receives a day.
    setVisible(false);
}

QString DateRangeSummaryBar::formatDay(const QDate &day)
{
    return DisplayFormat::date(day);
}

QString DateRangeSummaryBar::text(std::optional<QDate> start, std::optional<QDate> end)
{
    if (!start && !end)
        return {};
    // One missing end, or equal ends, gives the single-day wording. Start only gives "on start",
    // end only gives "on end", and two different days give "from start – end". The order of the
    // two days is not checked.
    if (!start || !end || *start == *end)
        return QStringLiteral("Showing files uploaded on ") + formatDay(start ? *start : *end);
    return QStringLiteral("Showing files uploaded from ") + formatDay(*start) + QStringLiteral(" – ") + formatDay(*end);
}

QString DateRangeSummaryBar::currentText() const
{
    return m_label->text();
}

void DateRangeSummaryBar::setRange(std::optional<QDate> start, std::optional<QDate> end)
{
    const QString t = text(start, end);
    m_label->setText(t);
    setAccessibleName(t);
    // An empty sentence hides the band.
    setVisible(!t.isEmpty());
}

void DateRangeSummaryBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The band stops 4 px above the bottom; the shadow is the same shape shifted 2 px down in
    // black at alpha 30.
    const QRectF band = QRectF(rect()).adjusted(0, 0, 0, -4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawRoundedRect(band.translated(0, 2), 12, 12);
    QLinearGradient g(band.topLeft(), band.bottomRight());
    g.setColorAt(0, QColor::fromRgba(AppPalette::navy));
    // Into deepBlue, not lightBlue: the white "Clear" at this end stays readable.
    g.setColorAt(1, QColor::fromRgba(AppPalette::deepBlue));
    p.setBrush(g);
    p.drawRoundedRect(band, 12, 12);
}
