/*
 * Builds the My items page inside one scroll area and passes the user's choices on as signals. The
 * page holds the header chips, upload summary panel, date summary bar, focus bar, no-results
 * label, the upload card (list mode only) and the file view. setItems, setSearchText and
 * setItemsFocus each rerun refreshNoResults, which picks a message from the search, the
 * date-filter flag and the focus flag. setFilter stores its flag without refreshing, so the
 * message shows that change on the next of those calls.
 */
#include "ui/documents/my_items_section.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "services/app/walkthrough_steps.h"
#include "ui/documents/date_range_summary_bar.h"
#include "ui/documents/empty_state_card.h"
#include "ui/documents/file_item_list_model.h"
#include "ui/documents/item_paint_kit.h"
#include "ui/documents/list_upload_card.h"
#include "ui/intake/upload_summary_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Returns a header chip's whole style sheet, read for the theme in force when called. Each variant
// keeps border plus padding at 8 by 14 pixels: 1+7 and 1+13 normally, 2+6 and 2+12 when focused or
// highlighted. This way a chip never changes size on focus. A highlighted chip's border is navy in
// light theme and light blue in dark.
QString chipStyle(bool highlighted)
{
    const bool dark = AppTheme::isDark();
    const QString navy = QColor::fromRgba(AppPalette::navy).name();
    const QString text = dark ? QStringLiteral("#FFFFFF") : navy;
    if (highlighted)
        return QStringLiteral(
            "QPushButton{background:rgba(107,167,242,0.18);color:%1;border:2px solid %2;border-radius:10px;"
            "padding:6px 12px;font-weight:600;}"
            "QPushButton:focus{border:2px solid #6BA7F2;}")
            .arg(text, dark ? QStringLiteral("#6BA7F2") : navy);
    return QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:10px;padding:7px 13px;}"
                          "QPushButton:hover{background:rgba(107,167,242,0.10);}"
                          "QPushButton:focus{border:2px solid #6BA7F2;padding:6px 12px;}")
        .arg(ItemPaintKit::cardColour(dark).name(), text, ItemPaintKit::borderColour(dark).name(QColor::HexArgb));
}

// autoDefault is off so that the chip never becomes a dialog's default button.
QPushButton *chip(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFonts::font(AppTypography::body, 13, 500));
    button->setStyleSheet(chipStyle(false));
    button->setAutoDefault(false);
    return button;
}

} // namespace

// An entry with an empty key stands for a separator. showSortMenu tests the key, not the label.
QList<std::pair<QString, QString>> MyItemsSection::sortMenuEntries()
{
    return {
        {QStringLiteral("Upload Date (Newest First)"), QStringLiteral("upload_date_desc")},
        {QStringLiteral("Upload Date (Oldest First)"), QStringLiteral("upload_date_asc")},
        {QString(), QString()},
        {QStringLiteral("Service Date (Newest First)"), QStringLiteral("service_date_desc")},
        {QStringLiteral("Service Date (Oldest First)"), QStringLiteral("service_date_asc")},
    };
}

MyItemsSection::MyItemsSection(
    FileItemsView::Mode mode, ThumbnailLoader &thumbnails, std::function<QDateTime()> clock, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("my_items"));
    const bool dark = AppTheme::isDark();
    const QColor accent = AppTheme::brand(dark);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("myItemsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->verticalScrollBar()->setSingleStep(40);
    // Not a Tab stop itself: the page follows the focus from one control to the next.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(m_scroll);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("myItemsPage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    auto *headline = new QLabel(QStringLiteral("My items"), page);
    headline->setObjectName(QStringLiteral("sectionHeading"));
    AppFonts::apply(headline, AppTypography::headline, "headline");
    header->addWidget(headline);
    header->addStretch(1);
    // The toggle's text, icon and accessible name show the current mode; a click only asks the
    // owner to switch.
    m_toggle = chip(QStringLiteral("viewToggle"), page);
    const bool grid = mode == FileItemsView::Mode::grid;
    m_toggle->setText(grid ? QStringLiteral("Grid") : QStringLiteral("List"));
    m_toggle->setIcon(AppIcons::icon(grid ? AppIcons::gridView : AppIcons::viewList, accent, 18));
    m_toggle->setAccessibleName(grid ? QStringLiteral("View: Grid") : QStringLiteral("View: List"));
    connect(m_toggle, &QPushButton::clicked, this, &MyItemsSection::toggleViewRequested);
    header->addWidget(m_toggle);
    header->addSpacing(8);
    m_filterButton = chip(QStringLiteral("dateFilterButton"), page);
    m_filterButton->setText(QStringLiteral("Filter by Date"));
    m_filterButton->setIcon(AppIcons::icon(AppIcons::calendarToday, accent, 18));
    WalkthroughSteps::dateFilterKey().attachTo(m_filterButton);
    connect(m_filterButton, &QPushButton::clicked, this, &MyItemsSection::dateFilterRequested);
    header->addWidget(m_filterButton);
    header->addSpacing(8);
    m_sortButton = chip(QStringLiteral("sortButton"), page);
    // Right-to-left layout puts the drop-down arrow after the sort label.
    m_sortButton->setLayoutDirection(Qt::RightToLeft);
    m_sortButton->setIcon(AppIcons::icon(AppIcons::arrowDropDown, accent, 20));
    connect(m_sortButton, &QPushButton::clicked, this, &MyItemsSection::showSortMenu);
    header->addWidget(m_sortButton);
    column->addLayout(header);

    m_panel = new UploadSummaryPanel(page);
    connect(m_panel, &UploadSummaryPanel::clearAllRequested, this, &MyItemsSection::clearAllBatchesRequested);
    connect(m_panel, &UploadSummaryPanel::cancelRequested, this, &MyItemsSection::cancelBatchRequested);
    connect(m_panel, &UploadSummaryPanel::batchTapped, this, &MyItemsSection::batchTapped);
    column->addWidget(m_panel);

    m_bar = new DateRangeSummaryBar(page);
    connect(m_bar, &DateRangeSummaryBar::clearRequested, this, &MyItemsSection::clearDateFilterRequested);
    column->addWidget(m_bar);

    // The focus bar stays hidden until setItemsFocus is given a label.
    m_focusBar = new QWidget(page);
    m_focusBar->setObjectName(QStringLiteral("itemsFocusBar"));
    auto *focusRow = new QHBoxLayout(m_focusBar);
    focusRow->setContentsMargins(0, 0, 0, 0);
    focusRow->setSpacing(8);
    m_focusLabel = new QLabel(m_focusBar);
    m_focusLabel->setObjectName(QStringLiteral("itemsFocusLabel"));
    AppFonts::apply(m_focusLabel, AppTypography::body, "body");
    m_focusLabel->setFont(AppFonts::font(AppTypography::body, 14, 600));
    focusRow->addWidget(m_focusLabel);
    auto *showAll = chip(QStringLiteral("clearFocusButton"), m_focusBar);
    showAll->setText(QStringLiteral("Show all"));
    showAll->setIcon(AppIcons::icon(AppIcons::close, accent, 16));
    showAll->setAccessibleName(QStringLiteral("Show all documents"));
    connect(showAll, &QPushButton::clicked, this, &MyItemsSection::clearFocusRequested);
    focusRow->addWidget(showAll);
    focusRow->addStretch(1);
    m_focusBar->hide();
    column->addWidget(m_focusBar);

    // The label stays hidden until refreshNoResults finds text for it.
    m_noResults = new QLabel(page);
    m_noResults->setObjectName(QStringLiteral("noResultsLabel"));
    m_noResults->setWordWrap(true);
    m_noResults->setAlignment(Qt::AlignCenter);
    m_noResults->setProperty("tone", QStringLiteral("muted"));
    m_noResults->setFont(AppFonts::font(AppTypography::body, 15, 500));
    m_noResults->setContentsMargins(0, 12, 0, 12);
    m_noResults->hide();
    column->addWidget(m_noResults);

    // Only list mode gets this card. In grid mode m_listCard stays null, and setDragPosition
    // checks both it and the view's upload tile.
    if (!grid) {
        m_listCard = new ListUploadCard(page);
        connect(m_listCard, &QAbstractButton::clicked, this, &MyItemsSection::uploadRequested);
        column->addWidget(m_listCard);
    }
    m_view = new FileItemsView(mode, thumbnails, std::move(clock), page);
    WalkthroughSteps::fileCardKey().attachTo(m_view);
    if (grid) {
        // The grid's cells carry their own half-spacing; line the cards up with the header.
        column->setContentsMargins(24, 24, 24, 24);
        header->setContentsMargins(8, 0, 8, 0);
    }
    connect(m_view, &FileItemsView::uploadRequested, this, &MyItemsSection::uploadRequested);
    connect(m_view, &FileItemsView::itemActivated, this, &MyItemsSection::itemTapped);
    connect(m_view, &FileItemsView::copyLinkRequested, this, &MyItemsSection::copyLinkRequested);
    connect(m_view, &FileItemsView::deleteRequested, this, &MyItemsSection::deleteRequested);
    connect(m_view, &FileItemsView::kindChangeRequested, this, &MyItemsSection::kindChangeRequested);
    connect(m_view, &FileItemsView::editRequested, this, &MyItemsSection::editRequested);
    // The rect arrives in the view's coordinates and is mapped onto the scrolled page. Its centre
    // is made visible with a vertical margin of half its height plus 8, so for a 100-pixel rect
    // the margin is 58, and it comes into view with 8 pixels to spare above and below.
    connect(m_view, &FileItemsView::revealRequested, this, [this](const QRect &rect) {
        const QRect onPage(m_view->mapTo(m_scroll->widget(), rect.topLeft()), rect.size());
        m_scroll->ensureVisible(onPage.center().x(), onPage.center().y(), 0, onPage.height() / 2 + 8);
    });
    column->addWidget(m_view);
    // The trailing stretch keeps a short page's content at the top.
    column->addStretch(1);
    m_scroll->setWidget(page);

    // Tab goes from the view toggle to the date filter and then to the sort chip.
    setTabOrder(m_toggle, m_filterButton);
    setTabOrder(m_filterButton, m_sortButton);
}

// The message depends only on the focus flag, so it can be refreshed before the label text is set.
// With no label, the old text stays in the hidden bar.
void MyItemsSection::setItemsFocus(const std::optional<QString> &label)
{
    m_focusBar->setVisible(label.has_value());
    m_focused = label.has_value();
    refreshNoResults();
    if (label) {
        m_focusLabel->setText(QStringLiteral("Showing: ") + *label);
        m_focusLabel->setAccessibleName(QStringLiteral("Showing: ") + *label);
    }
}

void MyItemsSection::setItems(const QList<FileItem> &items)
{
    // The view is given the items first, because refreshNoResults reads its model.
    m_view->setItems(items);
    refreshNoResults();
}

void MyItemsSection::setSearchText(const QString &text)
{
    // Trimming makes a search of only spaces count as no search, so no search message appears for
    // it.
    m_search = text.trimmed();
    refreshNoResults();
}

// Search takes precedence over the date filter, and the filter over the focus. An empty result
// means the label hides. For example, "tax" with a date filter gives "No documents match “tax”.
// Try another word or clear the date filter."
QString MyItemsSection::noResultsText(const QString &search, bool filtered, bool focused)
{
    if (!search.isEmpty())
        return QStringLiteral("No documents match \u201C") + search + QStringLiteral("\u201D.")
            + (filtered ? QStringLiteral(" Try another word or clear the date filter.")
                        : QStringLiteral(" Try another word or clear the search."));
    if (filtered)
        return QStringLiteral("No documents were uploaded on the chosen days.");
    if (focused)
        return QStringLiteral("No documents behind this figure.");
    return {};
}

void MyItemsSection::refreshNoResults()
{
    // Shown only when the model holds no items and some search, filter or focus explains it. With
    // none of these, the section shows no message even when it is empty.
    const bool empty = m_view->itemsModel()->items().isEmpty();
    const QString text = empty ? noResultsText(m_search, m_filtered, m_focused) : QString();
    m_noResults->setText(text);
    // The accessible name follows the shown text, so a screen reader reads the same message.
    m_noResults->setAccessibleName(text);
    m_noResults->setVisible(!text.isEmpty());
}

void MyItemsSection::setSortLabel(const QString &label)
{
    m_sortButton->setText(label);
    m_sortButton->setAccessibleName(QStringLiteral("Sort: ") + label);
}

void MyItemsSection::styleFilterChip(bool active)
{
    // The whole style sheet is replaced, not merged, so the chip fully switches between its two
    // looks.
    m_filterButton->setStyleSheet(chipStyle(active));
}

void MyItemsSection::setFilter(bool active, std::optional<QDate> start, std::optional<QDate> end)
{
    styleFilterChip(active);
    m_filtered = active;
    m_filterButton->setAccessibleName(
        active ? QStringLiteral("Filter by Date (active)") : QStringLiteral("Filter by Date"));
    // The range is passed to the bar as given, including any missing end.
    m_bar->setRange(start, end);
}

void MyItemsSection::setBatches(const QList<std::shared_ptr<UploadBatch>> &batches)
{
    m_panel->setBatches(batches);
}

void MyItemsSection::setDragPosition(std::optional<QPoint> globalPos)
{
    // A target counts as hovered only if it exists, is visible, and the point falls inside its own
    // rect. With no point, every target is cleared.
    const auto over = [&](QWidget *w) {
        return w && globalPos && w->isVisible() && w->rect().contains(w->mapFromGlobal(*globalPos));
    };
    if (auto *tile = m_view->uploadTile())
        tile->setDragging(over(tile));
    if (m_listCard)
        m_listCard->setDragging(over(m_listCard));
}

void MyItemsSection::showSortMenu()
{
    // WA_DeleteOnClose frees the menu once it closes, so each click builds a fresh one.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("sortMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto &[label, key] : sortMenuEntries()) {
        if (key.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        // Structured bindings cannot be captured in C++17, and the entry list is a temporary, so
        // the key is copied into the lambda.
        menu->addAction(label, this, [this, key = key] { Q_EMIT sortChosen(key); });
    }
    // popup(), not exec(): no nested event loop.
    menu->popup(m_sortButton->mapToGlobal(QPoint(0, m_sortButton->height())));
}
