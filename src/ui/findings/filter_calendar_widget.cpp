/*
 * Keeps the set of chosen days and lets the user toggle days by click or key, then emits applied
 * with the set. Days run from 1 January two years before today's year to 31 December two years
 * after. SelectionCalendar reads m_selectedDates through a pointer, so each change must be
 * followed by refresh to repaint. CalendarMonthHeader does the paging and supplies the month
 * title.
 */
#include "ui/findings/filter_calendar_widget.h"

#include "ui/controls/calendar_month_header.h"

#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"
#include "ui/documents/item_paint_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

FilterCalendarWidget::FilterCalendarWidget(const QSet<QDate> &initialDates, const QDate &today, QWidget *parent)
    : QWidget(parent),
      m_focusedDay(today),
      m_firstDay(today.year() - 2, 1, 1),
      m_lastDay(today.year() + 2, 12, 31),
      m_selectedDates(initialDates)
{
    setObjectName(QStringLiteral("filterCalendarWidget"));
    setAccessibleName(QStringLiteral("Filter by Date"));
    setFixedWidth(320);
    setAttribute(Qt::WA_StyledBackground);
    const bool dark = AppTheme::isDark();
    setStyleSheet(
        QStringLiteral("#filterCalendarWidget{background:%1;border:1px solid %2;border-radius:12px;}")
            .arg(ItemPaintKit::cardColour(dark).name(), ItemPaintKit::borderColour(dark).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    m_calendar = new SelectionCalendar(this);
    m_calendar->setMinimumDate(m_firstDay);
    m_calendar->setMaximumDate(m_lastDay);
    m_calendar->setSelectedDate(today);
    m_calendar->setCurrentPage(today.year(), today.month());
    // The calendar holds the address of m_selectedDates; this widget owns the set and outlives its
    // child calendar.
    m_calendar->setChosen(&m_selectedDates, today);
    m_calendar->setMinimumHeight(250);
    connect(m_calendar, &QCalendarWidget::clicked, this, &FilterCalendarWidget::_onDaySelected);
    m_header = new CalendarMonthHeader(m_calendar, this);
    // The month grid is named after the month it shows.
    m_calendar->setAccessibleName(monthTitle());
    // Paging moves the focused day to the 1st of the month now shown.
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        m_focusedDay = QDate(year, month, 1);
        m_calendar->setAccessibleName(monthTitle());
    });
    // Filtering the grid's internal table lets Space, Return and Enter toggle a day too.
    if (auto *table = m_calendar->findChild<QTableView *>())
        table->installEventFilter(this);
    column->addWidget(m_header);
    column->addWidget(m_calendar);
    // Reading order: the month's chevrons before its days.
    setTabOrder(m_header->previousButton(), m_header->nextButton());
    setTabOrder(m_header->nextButton(), m_calendar);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *apply = new QPushButton(QStringLiteral("Apply Filter"), this);
    apply->setObjectName(QStringLiteral("calendarApply"));
    apply->setProperty("variant", QStringLiteral("filled"));
    connect(apply, &QPushButton::clicked, this, &FilterCalendarWidget::_applyFilter);
    auto *clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("calendarClear"));
    clear->setAccessibleName(QStringLiteral("Clear"));
    clear->setProperty("variant", QStringLiteral("text"));
    connect(clear, &QPushButton::clicked, this, &FilterCalendarWidget::_clearFilter);
    buttons->addWidget(apply, 1);
    buttons->addWidget(clear, 1);
    column->addLayout(buttons);
}

QString FilterCalendarWidget::monthTitle() const
{
    return m_header->monthTitle();
}

void FilterCalendarWidget::pageBy(int months)
{
    m_header->pageBy(months);
}

// Invalid days and days outside the range are ignored. remove returns false for a day not in the
// set, and that day is then added, so each call toggles one day.
void FilterCalendarWidget::_onDaySelected(const QDate &day)
{
    if (!day.isValid() || day < m_firstDay || day > m_lastDay)
        return;
    m_focusedDay = day;
    if (!m_selectedDates.remove(day))
        m_selectedDates.insert(day);
    m_calendar->refresh();
}

void FilterCalendarWidget::_applyFilter()
{
    Q_EMIT applied(m_selectedDates);
}

// Clearing also emits an empty set, so the caller drops the date filter.
void FilterCalendarWidget::_clearFilter()
{
    m_selectedDates.clear();
    m_calendar->refresh();
    Q_EMIT applied(QSet<QDate>());
}

bool FilterCalendarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            _onDaySelected(m_calendar->selectedDate());
            // Returning true consumes the key, so the table's own handling of it does not run.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
