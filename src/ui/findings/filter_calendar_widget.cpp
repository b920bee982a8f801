#include "ui/findings/filter_calendar_widget.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/documents/item_paint_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

SelectionCalendar::SelectionCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("filterCalendarMonth"));
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setGridVisible(false);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QTextCharFormat header;
    header.setFont(AppFonts::font(AppTypography::label, 11, 600));
    setHeaderTextFormat(header);
    // Weekends look like weekdays.
    QTextCharFormat plain;
    plain.setForeground(ItemPaintKit::textColour(AppTheme::isDark()));
    setWeekdayTextFormat(Qt::Saturday, plain);
    setWeekdayTextFormat(Qt::Sunday, plain);
}

void SelectionCalendar::setChosen(const QSet<QDate> *chosen, const QDate &today)
{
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
    const qreal d = std::min(rect.width(), rect.height()) - 6;
    const QRectF circle(rect.center().x() - d / 2 + 0.5, rect.center().y() - d / 2 + 0.5, d, d);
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
    if (date == selectedDate() && hasFocus()) {
        painter->setPen(QPen(QColor::fromRgba(AppPalette::lightBlue), 2, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
    }
    painter->setFont(
        chosen ? AppFonts::font(AppTypography::body, 12, 700) : AppFonts::font(AppTypography::body, 12, 400));
    QColor text = chosen ? QColor(Qt::white) : ItemPaintKit::textColour(dark);
    if (outOfRange)
        text.setAlphaF(0.3);
    painter->setPen(text);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

// ---------------------------------------------------------------------------------------------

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

    auto *header = new QHBoxLayout;
    const QColor accent = AppTheme::brand(dark);
    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("calendarPrevious"));
    m_previous->setAccessibleName(QStringLiteral("Previous month"));
    m_previous->setToolTip(QStringLiteral("Previous month"));
    m_previous->setIcon(AppIcons::icon(AppIcons::chevronLeft, accent, 22));
    m_previous->setAutoRaise(true);
    connect(m_previous, &QToolButton::clicked, this, [this] { pageBy(-1); });
    header->addWidget(m_previous);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("calendarTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(AppFonts::font(AppTypography::body, 14, 700));
    header->addWidget(m_title, 1);
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("calendarNext"));
    m_next->setAccessibleName(QStringLiteral("Next month"));
    m_next->setToolTip(QStringLiteral("Next month"));
    m_next->setIcon(AppIcons::icon(AppIcons::chevronRight, accent, 22));
    m_next->setAutoRaise(true);
    connect(m_next, &QToolButton::clicked, this, [this] { pageBy(1); });
    header->addWidget(m_next);
    column->addLayout(header);

    m_calendar = new SelectionCalendar(this);
    m_calendar->setMinimumDate(m_firstDay);
    m_calendar->setMaximumDate(m_lastDay);
    m_calendar->setSelectedDate(today);
    m_calendar->setCurrentPage(today.year(), today.month());
    m_calendar->setChosen(&m_selectedDates, today);
    m_calendar->setMinimumHeight(250);
    connect(m_calendar, &QCalendarWidget::clicked, this, &FilterCalendarWidget::_onDaySelected);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        m_focusedDay = QDate(year, month, 1);
        syncHeader();
    });
    if (auto *table = m_calendar->findChild<QTableView *>())
        table->installEventFilter(this);
    column->addWidget(m_calendar);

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
    syncHeader();
}

QString FilterCalendarWidget::monthTitle() const
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(QDate(m_calendar->yearShown(), m_calendar->monthShown(), 1), QStringLiteral("MMMM yyyy"));
}

void FilterCalendarWidget::syncHeader()
{
    m_title->setText(monthTitle());
    const QDate shown(m_calendar->yearShown(), m_calendar->monthShown(), 1);
    m_previous->setEnabled(shown > m_firstDay);
    m_next->setEnabled(shown.addMonths(1) <= m_lastDay);
    m_calendar->setAccessibleName(monthTitle());
}

void FilterCalendarWidget::pageBy(int months)
{
    const QDate shown = QDate(m_calendar->yearShown(), m_calendar->monthShown(), 1).addMonths(months);
    if (shown < QDate(m_firstDay.year(), m_firstDay.month(), 1) || shown > m_lastDay)
        return;
    m_calendar->setCurrentPage(shown.year(), shown.month());
}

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
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
