#include "ui/findings/flag_filter_bar.h"

#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "models/flag_type_table.h"
#include "ui/findings/flag_type_style.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace {
constexpr int kSpacing = 10;
/// The search field's width before the controls leave its line.
constexpr int kSearchWidthOnOneLine = 200;

/// The type menu's entries: label and type text (none for "All Types"): every type an audit
/// writes, under the chart's short name so that the closed menu shows it whole.
const QList<QPair<QString, QString>> &typeEntries()
{
    static const QList<QPair<QString, QString>> entries = [] {
        QList<QPair<QString, QString>> e {{QStringLiteral("All Types"), QString()}};
        for (const QString &type : FlagTypeTable::writtenByAudit())
            e.append({FlagTypeTable::find(type).chartLabel.replace(QLatin1Char('\n'), QLatin1Char(' ')), type});
        return e;
    }();
    return entries;
}
} // namespace

FlagFilterBar::FlagFilterBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("flagSearchBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("flagSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search findings..."));
    m_search->setAccessibleName(QStringLiteral("Search findings"));
    m_search->setClearButtonEnabled(true);
    // Room for the placeholder on the narrowest window.
    m_search->setMinimumWidth(170);
    m_search->addAction(new QAction(m_search), QLineEdit::LeadingPosition);
    // The text alone: cursor moves and selections search nothing.
    connect(m_search, &QLineEdit::textChanged, this, &FlagFilterBar::searchChanged);

    m_dateButton = new QPushButton(QStringLiteral("Filter by Date"), this);
    m_dateButton->setObjectName(QStringLiteral("dateFilterButton"));
    m_dateButton->setProperty("variant", QStringLiteral("outlined"));
    m_dateButton->setProperty("highlighted", false);
    m_dateButton->setCursor(Qt::PointingHandCursor);
    m_dateButton->setAutoDefault(true);
    connect(m_dateButton, &QPushButton::clicked, this, &FlagFilterBar::dateFilterRequested);

    m_sortMenu = new QComboBox(this);
    m_sortMenu->setObjectName(QStringLiteral("sortMenu"));
    m_sortMenu->setAccessibleName(QStringLiteral("Sort"));
    m_sortMenu->addItem(QStringLiteral("Sort: Date"), QStringLiteral("Date"));
    m_sortMenu->addItem(QStringLiteral("Sort: Type"), QStringLiteral("Type"));
    connect(m_sortMenu, &QComboBox::activated, this,
        [this](int index) { Q_EMIT sortChosen(m_sortMenu->itemData(index).toString()); });

    m_typeMenu = new QComboBox(this);
    m_typeMenu->setObjectName(QStringLiteral("typeMenu"));
    m_typeMenu->setAccessibleName(QStringLiteral("Filter by type"));
    m_typeMenu->setPlaceholderText(QStringLiteral("Filter: All"));
    // Sized to the longest short label ("Double Charge"), not the longest title: "Patient Share
    // Mismatch" would widen the row past what a window with the summary panel has.
    m_typeMenu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_typeMenu->setMinimumContentsLength(14);
    for (const auto &[label, type] : typeEntries())
        m_typeMenu->addItem(label, type);
    m_typeMenu->setCurrentIndex(-1);
    connect(m_typeMenu, &QComboBox::activated, this,
        [this](int index) { Q_EMIT typeChosen(m_typeMenu->itemData(index).toString()); });

    // Tab follows the reading order in both arrangements.
    setTabOrder(m_search, m_dateButton);
    setTabOrder(m_dateButton, m_sortMenu);
    setTabOrder(m_sortMenu, m_typeMenu);
    applyTheme(AppTheme::isDark());
}

QString FlagFilterBar::searchText() const
{
    return m_search->text();
}

int FlagFilterBar::oneLineWidth() const
{
    int width = kSearchWidthOnOneLine;
    for (const QWidget *control :
        {static_cast<QWidget *>(m_dateButton), static_cast<QWidget *>(m_sortMenu), static_cast<QWidget *>(m_typeMenu)})
        width += kSpacing + control->sizeHint().width();
    return width;
}

QList<QRect> FlagFilterBar::arrangement(int width) const
{
    const QList<QWidget *> controls {m_dateButton, m_sortMenu, m_typeMenu};
    QList<QRect> places;
    if (width >= oneLineWidth()) {
        int height = m_search->sizeHint().height();
        int controlsWidth = 0;
        for (const QWidget *control : controls) {
            height = std::max(height, control->sizeHint().height());
            controlsWidth += kSpacing + control->sizeHint().width();
        }
        places << QRect(0, 0, width - controlsWidth, height);
        int x = width - controlsWidth;
        for (const QWidget *control : controls) {
            const QSize hint = control->sizeHint();
            places << QRect(x + kSpacing, (height - hint.height()) / 2, hint.width(), hint.height());
            x += kSpacing + hint.width();
        }
        places << QRect(0, 0, width, height);
        return places;
    }
    // The search field on a line of its own; the controls fill the lines under it in order.
    places << QRect(0, 0, width, m_search->sizeHint().height());
    int top = places.first().bottom() + 1 + kSpacing;
    int x = 0;
    int lineHeight = 0;
    QList<QRect> line;
    const auto endLine = [&] {
        for (QRect &r : line)
            r.moveTop(top + (lineHeight - r.height()) / 2);
        places << line;
        line.clear();
        top += lineHeight + kSpacing;
        x = 0;
        lineHeight = 0;
    };
    for (const QWidget *control : controls) {
        const QSize hint = control->sizeHint();
        const int w = std::min(hint.width(), width);
        if (x > 0 && x + w > width)
            endLine();
        line << QRect(x, 0, w, hint.height());
        lineHeight = std::max(lineHeight, hint.height());
        x += w + kSpacing;
    }
    endLine();
    places << QRect(0, 0, width, top - kSpacing);
    return places;
}

QSize FlagFilterBar::sizeHint() const
{
    const int width = oneLineWidth();
    return {width, heightForWidth(width)};
}

QSize FlagFilterBar::minimumSizeHint() const
{
    int width = m_search->minimumWidth();
    for (const QWidget *control :
        {static_cast<QWidget *>(m_dateButton), static_cast<QWidget *>(m_sortMenu), static_cast<QWidget *>(m_typeMenu)})
        width = std::max(width, control->sizeHint().width());
    return {width, heightForWidth(width)};
}

int FlagFilterBar::heightForWidth(int width) const
{
    return arrangement(width).constLast().height();
}

void FlagFilterBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QList<QRect> places = arrangement(width());
    const QList<QWidget *> parts {m_search, m_dateButton, m_sortMenu, m_typeMenu};
    for (int i = 0; i < parts.size(); ++i)
        parts[i]->setGeometry(places[i]);
    m_oneLine = places[1].top() < places[0].bottom();
    // Lines were added or removed: the view gives the row its new height.
    if (places.constLast().height() != height())
        updateGeometry();
}

void FlagFilterBar::showState(bool dated, const QString &sortBy, const std::optional<QString> &flagType)
{
    m_dateButton->setText(dated ? QStringLiteral("Date Filter") : QStringLiteral("Filter by Date"));
    if (m_dateButton->property("highlighted").toBool() != dated) {
        m_dateButton->setProperty("highlighted", dated);
        m_dateButton->style()->unpolish(m_dateButton);
        m_dateButton->style()->polish(m_dateButton);
    }
    m_sortMenu->setCurrentIndex(sortBy == QLatin1String("Type") ? 1 : 0);
    int typeIndex = -1;
    for (int i = 1; i < m_typeMenu->count(); ++i)
        if (flagType && m_typeMenu->itemData(i).toString() == *flagType)
            typeIndex = i;
    // A type the menu does not list is shown by its title in the placeholder.
    m_typeMenu->setPlaceholderText(flagType && typeIndex < 0
            ? QStringLiteral("Filter: ") + FlagTypeStyle::forType(*flagType).title
            : QStringLiteral("Filter: All"));
    m_typeMenu->setCurrentIndex(typeIndex);
}

void FlagFilterBar::applyTheme(bool dark)
{
    m_search->actions().constFirst()->setIcon(AppIcons::icon(AppIcons::search, AppTheme::faded(dark), 18));
    m_dateButton->setIcon(AppIcons::icon(FlagGlyphs::calendar, AppTheme::brand(dark), 18));
    // The menu's label is a choice in force ("Filter: All"), not a hint: it is drawn like the
    // sort menu's text, not in the faded placeholder colour.
    QPalette palette = m_typeMenu->palette();
    const QColor text = AppTheme::palette(dark).color(QPalette::Active, QPalette::ButtonText);
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::PlaceholderText, text);
    m_typeMenu->setPalette(palette);
}
