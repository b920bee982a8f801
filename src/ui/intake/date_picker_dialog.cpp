#include "ui/intake/date_picker_dialog.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/controls/dialog_backdrop.h"
#include "ui/documents/item_paint_kit.h"
#include "ui/findings/filter_calendar_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QToolButton *chevron(AppIcons::Glyph glyph, const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setToolTip(text);
    button->setIcon(AppIcons::icon(glyph, AppTheme::brand(AppTheme::isDark()), 22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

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

    auto *header = new QHBoxLayout;
    m_previous
        = chevron(AppIcons::chevronLeft, QStringLiteral("calendarPrevious"), QStringLiteral("Previous month"), this);
    header->addWidget(m_previous);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("calendarTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(AppFonts::font(AppTypography::body, 14, 700));
    header->addWidget(m_title, 1);
    m_next = chevron(AppIcons::chevronRight, QStringLiteral("calendarNext"), QStringLiteral("Next month"), this);
    header->addWidget(m_next);
    column->addLayout(header);

    m_calendar = new SelectionCalendar(this);
    m_calendar->setObjectName(QStringLiteral("confirmDateCalendar"));
    m_calendar->setAccessibleName(QStringLiteral("Date"));
    m_calendar->setMinimumDate(first);
    m_calendar->setMaximumDate(last);
    m_calendar->setSelectedDate(selected);
    m_calendar->setCurrentPage(selected.year(), selected.month());
    m_calendar->setMinimumSize(300, 250);
    m_chosen = {m_calendar->selectedDate()};
    m_calendar->setChosen(&m_chosen, today);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        m_chosen = {m_calendar->selectedDate()};
        m_calendar->refresh();
    });
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this] { syncHeader(); });
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    connect(m_previous, &QToolButton::clicked, m_calendar, &QCalendarWidget::showPreviousMonth);
    connect(m_next, &QToolButton::clicked, m_calendar, &QCalendarWidget::showNextMonth);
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

    setTabOrder(m_previous, m_next);
    setTabOrder(m_next, m_calendar);
    setTabOrder(m_calendar, cancel);
    setTabOrder(cancel, ok);
    syncHeader();
    m_calendar->setFocus();
    DialogBackdrop::attach(this);
}

QDate DatePickerDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

QString DatePickerDialog::monthTitle() const
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(QDate(m_calendar->yearShown(), m_calendar->monthShown(), 1), QStringLiteral("MMMM yyyy"));
}

void DatePickerDialog::syncHeader()
{
    m_title->setText(monthTitle());
    const QDate shown(m_calendar->yearShown(), m_calendar->monthShown(), 1);
    m_previous->setEnabled(shown > m_calendar->minimumDate());
    m_next->setEnabled(shown.addMonths(1) <= m_calendar->maximumDate());
}
