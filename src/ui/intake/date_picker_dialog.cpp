/*
 * Builds a modal dialog for choosing one date. A SelectionCalendar is limited to the range
 * first..last and opens on the given date, under a month header and above Cancel and OK buttons.
 * The calendar draws its highlight from the set m_chosen, which it reads through a pointer, so
 * every selection change replaces that set's one date and asks the calendar to repaint. OK, or
 * activating a day, accepts the dialog, and the caller then reads selectedDate().
 */
#include "ui/intake/date_picker_dialog.h"

#include "design_system/app_theme.h"
#include "ui/controls/calendar_month_header.h"
#include "ui/controls/dialog_backdrop.h"
#include "ui/controls/selection_calendar.h"
#include "ui/documents/item_paint_kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

DatePickerDialog::DatePickerDialog(
    const QDate &selected, const QDate &today, const QDate &first, const QDate &last, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("confirmDatePicker"));
    setWindowTitle(QStringLiteral("Select date"));
    setAccessibleName(QStringLiteral("Select date"));
    setModal(true);
    setAttribute(Qt::WA_StyledBackground);
    const bool dark = AppTheme::isDark();
    setStyleSheet(QStringLiteral("#confirmDatePicker{background:%1;}").arg(ItemPaintKit::cardColour(dark).name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    m_calendar = new SelectionCalendar(this);
    m_calendar->setObjectName(QStringLiteral("confirmDateCalendar"));
    m_calendar->setAccessibleName(QStringLiteral("Date"));
    // The range is set before the selection so that the calendar has its limits when the given
    // date arrives.
    m_calendar->setMinimumDate(first);
    m_calendar->setMaximumDate(last);
    m_calendar->setSelectedDate(selected);
    m_calendar->setCurrentPage(selected.year(), selected.month());
    m_calendar->setMinimumSize(300, 250);
    // Seeded from the calendar rather than from `selected`, so the highlighted day is the date the
    // calendar actually holds after applying its range.
    m_chosen = {m_calendar->selectedDate()};
    // The calendar keeps a pointer to the dialog's own set, so the set is changed in place below
    // and never swapped for another object.
    m_calendar->setChosen(&m_chosen, today);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        m_chosen = {m_calendar->selectedDate()};
        // The calendar cannot see a change made through its pointer, so it must be told to
        // repaint.
        m_calendar->refresh();
    });
    // Activation (a double click or Enter on a day) skips the OK button.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    m_header = new CalendarMonthHeader(m_calendar, this);
    column->addWidget(m_header);
    column->addWidget(m_calendar, 1);

    // Cancel first, as in every dialog of the program.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("datePickerCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("datePickerOk"));
    ok->setProperty("variant", QStringLiteral("filled"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    column->addLayout(buttons);

    // Keyboard order runs previous month, next month, days, Cancel, OK.
    setTabOrder(m_header->previousButton(), m_header->nextButton());
    setTabOrder(m_header->nextButton(), m_calendar);
    setTabOrder(m_calendar, cancel);
    setTabOrder(cancel, ok);
    // Focus starts on the days so that the arrow keys move the selection at once.
    m_calendar->setFocus();
    DialogBackdrop::attach(this);
}

// This reads the calendar itself; m_chosen holds the same date because every selection change
// rewrites it.
QDate DatePickerDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

QString DatePickerDialog::monthTitle() const
{
    return m_header->monthTitle();
}
