#pragma once

#include <QDate>
#include <QDialog>
#include <QSet>

class CalendarMonthHeader;
class SelectionCalendar;

/// Chooses one date, in the design's calendar (the date filter's month view: chosen day as a
/// filled circle, today as a ring, chevrons around the month's name) with "Cancel" and "OK".
/// A double click or Enter on a day chooses it at once.
class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    DatePickerDialog(
        const QDate &selected, const QDate &today, const QDate &first, const QDate &last, QWidget *parent = nullptr);

    QDate selectedDate() const;
    SelectionCalendar *calendar() const { return m_calendar; }
    QString monthTitle() const;

private:
    SelectionCalendar *m_calendar;
    QSet<QDate> m_chosen;
    CalendarMonthHeader *m_header;
};
