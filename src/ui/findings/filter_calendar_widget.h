#pragma once

#include "ui/controls/selection_calendar.h"

#include <QDate>
#include <QSet>
#include <QWidget>

class CalendarMonthHeader;

/// The date filter: a month calendar in which each tap chooses or unchooses one day, and the
/// buttons "Apply Filter" and "Clear". It never closes itself; the dashboard closes its dialog.
class FilterCalendarWidget : public QWidget {
    Q_OBJECT
public:
    FilterCalendarWidget(const QSet<QDate> &initialDates, const QDate &today, QWidget *parent = nullptr);

    const QSet<QDate> &selectedDates() const { return m_selectedDates; }
    QDate focusedDay() const { return m_focusedDay; }
    QDate firstDay() const { return m_firstDay; }
    QDate lastDay() const { return m_lastDay; }
    SelectionCalendar *calendar() const { return m_calendar; }
    QString monthTitle() const;

    /// Toggles one day, as a tap on it does.
    void _onDaySelected(const QDate &day);
    void _applyFilter();
    void _clearFilter();
    /// Pages by whole months (negative: back); stops at the range's ends.
    void pageBy(int months);

Q_SIGNALS:
    /// onApply: the chosen days ("Apply Filter"), or none ("Clear").
    void applied(const QSet<QDate> &days);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDate m_focusedDay;
    QDate m_firstDay;
    QDate m_lastDay;
    QSet<QDate> m_selectedDates;
    SelectionCalendar *m_calendar;
    CalendarMonthHeader *m_header;
};
