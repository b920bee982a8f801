#pragma once

#include <QString>
#include <QWidget>

class QCalendarWidget;
class QLabel;
class QToolButton;

/// The row above a month calendar: a chevron back, the month's name ("April 2024") and a chevron
/// forward. The chevrons page the calendar by a month and are disabled at the ends of its date
/// range; the name follows the page shown.
class CalendarMonthHeader : public QWidget {
    Q_OBJECT
public:
    CalendarMonthHeader(QCalendarWidget *calendar, QWidget *parent);

    QString monthTitle() const;
    /// Pages by whole months (negative: back); stops at the range's ends.
    void pageBy(int months);
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }

private:
    void sync();

    QCalendarWidget *m_calendar;
    QLabel *m_title;
    QToolButton *m_previous;
    QToolButton *m_next;
};
