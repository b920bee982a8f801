#pragma once

#include <QDate>
#include <QSet>

#include <functional>

class QDialog;
class QWidget;

/// The date filter calendar (FilterCalendarWidget) in a modal window-wide dialog over a dimmed
/// window. Opens without a nested event loop; "Apply Filter" and "Clear" close it and hand the
/// chosen days (none for "Clear") to `onApply`; closing it otherwise changes nothing.
class FilterCalendarDialog {
public:
    static QDialog *open(QWidget *parent, const QSet<QDate> &initialDates, const QDate &today,
        std::function<void(const QSet<QDate> &)> onApply);
};
