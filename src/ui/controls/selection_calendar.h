#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QSet>

/// The month calendar drawing chosen days as filled circles and today as a ring; days of the
/// neighbouring months are left blank.
class SelectionCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit SelectionCalendar(QWidget *parent = nullptr);
    void setChosen(const QSet<QDate> *chosen, const QDate &today);
    /// Draws the days again (the chosen set changed).
    void refresh() { updateCells(); }

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;

private:
    const QSet<QDate> *m_chosen = nullptr;
    QDate m_today;
};
