/*
 * Builds a header row of two chevron buttons around a month label and drives a QCalendarWidget
 * that it does not own. Clicks go through pageBy, which checks the range and sets the calendar's
 * page. The calendar's currentPageChanged signal calls sync, which refreshes the title and the
 * buttons' enabled state, so the header also follows pages changed elsewhere.
 */
#include "ui/controls/calendar_month_header.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>

namespace {
QToolButton *chevron(AppIcons::Glyph glyph, const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setToolTip(text);
    // The icon colour is taken once, at construction, from the current theme.
    button->setIcon(AppIcons::icon(glyph, AppTheme::brand(AppTheme::isDark()), 22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

CalendarMonthHeader::CalendarMonthHeader(QCalendarWidget *calendar, QWidget *parent)
    : QWidget(parent), m_calendar(calendar)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_previous
        = chevron(AppIcons::chevronLeft, QStringLiteral("calendarPrevious"), QStringLiteral("Previous month"), this);
    connect(m_previous, &QToolButton::clicked, this, [this] { pageBy(-1); });
    row->addWidget(m_previous);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("calendarTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(AppFonts::font(AppTypography::body, 14, 700));
    row->addWidget(m_title, 1);
    m_next = chevron(AppIcons::chevronRight, QStringLiteral("calendarNext"), QStringLiteral("Next month"), this);
    connect(m_next, &QToolButton::clicked, this, [this] { pageBy(1); });
    row->addWidget(m_next);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this] { sync(); });
    // The first sync makes the title and the buttons match the page shown before any change.
    sync();
}

QString CalendarMonthHeader::monthTitle() const
{
    // A fixed English locale keeps the title the same whatever the system language: April 2024
    // always reads "April 2024".
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(QDate(m_calendar->yearShown(), m_calendar->monthShown(), 1), QStringLiteral("MMMM yyyy"));
}

void CalendarMonthHeader::pageBy(int months)
{
    const QDate first = m_calendar->minimumDate();
    const QDate shown = QDate(m_calendar->yearShown(), m_calendar->monthShown(), 1).addMonths(months);
    // The comparison uses first-of-month dates, so a minimum of 15 March still allows paging to
    // March. The upper check lets the 1st of the target month equal the maximum.
    if (shown < QDate(first.year(), first.month(), 1) || shown > m_calendar->maximumDate())
        return;
    m_calendar->setCurrentPage(shown.year(), shown.month());
}

void CalendarMonthHeader::sync()
{
    m_title->setText(monthTitle());
    const QDate shown(m_calendar->yearShown(), m_calendar->monthShown(), 1);
    m_previous->setEnabled(shown > m_calendar->minimumDate());
    m_next->setEnabled(shown.addMonths(1) <= m_calendar->maximumDate());
}
