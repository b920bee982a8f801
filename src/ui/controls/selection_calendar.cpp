/*
 * A month calendar that paints each day cell itself. setChosen points it at a caller-owned set of
 * dates plus today's date, and paintCell reads that set on every repaint. Cells outside the shown
 * month are filled with the card colour and left empty. Chosen days get a navy-to-light-blue
 * filled circle with bold white numbers, today gets a ring, and the focused selected date gets a
 * dotted square. Dates beyond the minimum or maximum are drawn faded.
 */
#include "ui/controls/selection_calendar.h"

#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"
#include "ui/documents/item_paint_kit.h"

#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QTextCharFormat>

#include <algorithm>

SelectionCalendar::SelectionCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("filterCalendarMonth"));
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setGridVisible(false);
    // A fixed English (United States) locale keeps the header's short day names independent of the
    // system locale.
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QTextCharFormat header;
    header.setFont(AppFonts::font(AppTypography::label, 11, 600));
    setHeaderTextFormat(header);
    // Weekends look like weekdays.
    QTextCharFormat plain;
    // The weekend colour is taken from the theme once, here at construction.
    plain.setForeground(ItemPaintKit::textColour(AppTheme::isDark()));
    setWeekdayTextFormat(Qt::Saturday, plain);
    setWeekdayTextFormat(Qt::Sunday, plain);
}

void SelectionCalendar::setChosen(const QSet<QDate> *chosen, const QDate &today)
{
    // Only the pointer is stored, so the set must stay alive while the calendar paints. Later
    // edits to it show after refresh.
    m_chosen = chosen;
    m_today = today;
    updateCells();
}

void SelectionCalendar::paintCell(QPainter *painter, const QRect &rect, QDate date) const
{
    const bool dark = AppTheme::isDark();
    painter->save();
    painter->fillRect(rect, ItemPaintKit::cardColour(dark));
    if (date.month() != monthShown() || date.year() != yearShown()) {
        painter->restore();
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    // The circle's diameter is the smaller cell side minus 6, centred in the cell; a 40×30 cell
    // gives a 24 px circle.
    const qreal d = std::min(rect.width(), rect.height()) - 6;
    const QRectF circle(rect.center().x() - d / 2 + 0.5, rect.center().y() - d / 2 + 0.5, d, d);
    // With no set supplied, no day counts as chosen.
    const bool chosen = m_chosen && m_chosen->contains(date);
    const bool outOfRange = date < minimumDate() || date > maximumDate();
    if (chosen) {
        QLinearGradient g(circle.topLeft(), circle.bottomRight());
        g.setColorAt(0, QColor::fromRgba(AppPalette::navy));
        g.setColorAt(1, QColor::fromRgba(AppPalette::lightBlue));
        painter->setPen(Qt::NoPen);
        painter->setBrush(g);
        painter->drawEllipse(circle);
    } else if (date == m_today) {
        painter->setPen(QPen(QColor::fromRgba(AppPalette::lightBlue), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(circle);
    }
    // The outline marks the keyboard cursor and appears only while the calendar has focus.
    if (date == selectedDate() && hasFocus()) {
        painter->setPen(QPen(QColor::fromRgba(AppPalette::lightBlue), 2, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
    }
    painter->setFont(
        chosen ? AppFonts::font(AppTypography::body, 12, 700) : AppFonts::font(AppTypography::body, 12, 400));
    QColor text = chosen ? QColor(Qt::white) : ItemPaintKit::textColour(dark);
    // Dates outside the allowed range keep their colour at 30% alpha; a chosen one stays white but
    // faint.
    if (outOfRange)
        text.setAlphaF(0.3);
    painter->setPen(text);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}
