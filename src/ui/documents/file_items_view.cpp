/*
 * Shows documents either as a wrapping grid of cards or as a single column of rows, inside a page
 * that does the scrolling. FileItemsView owns a FileItemListModel and keeps its grid size in step
 * with its width. It reports a height for each width so the page can size it, and hands wheel
 * events and scroll requests up to that page. FileItemDelegate paints each visible row through
 * FileCard or FileListRow, using the hover row and part the view records on mouse moves, and turns
 * clicks and tooltips on those parts into the view's signals. Keys, the context menu and clicks
 * all end as the same signals carrying a FileItem.
 */
#include "ui/documents/file_items_view.h"

#include "design_system/app_theme.h"
#include "services/app/walkthrough_steps.h"
#include "ui/documents/empty_state_card.h"
#include "ui/documents/file_card.h"
#include "ui/documents/file_item_list_model.h"
#include "ui/documents/file_item_texts.h"
#include "ui/documents/file_list_row.h"
#include "ui/documents/thumbnail_loader.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

FileItemsView::FileItemsView(Mode mode, ThumbnailLoader &thumbnails, std::function<QDateTime()> clock, QWidget *parent)
    : QListView(parent), m_mode(mode), m_thumbnails(thumbnails), m_clock(std::move(clock))
{
    setObjectName(mode == Mode::grid ? QStringLiteral("fileGrid") : QStringLiteral("fileList"));
    setAccessibleName(mode == Mode::grid ? QStringLiteral("Files grid") : QStringLiteral("Files list"));
    m_model = new FileItemListModel(this);
    m_model->setLeadingTile(mode == Mode::grid);
    setModel(m_model);
    setItemDelegate(new FileItemDelegate(this));
    setViewMode(QListView::ListMode);
    setFlow(mode == Mode::grid ? QListView::LeftToRight : QListView::TopToBottom);
    setWrapping(mode == Mode::grid);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    // Every cell has the grid size, because the delegate's sizeHint returns gridSize(), so uniform
    // sizes let the view skip measuring each row.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Both scroll bars stay off: the view is as tall as its rows, so there is nothing to scroll
    // inside it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A fixed vertical policy with height-for-width makes the layout ask heightForWidth() for the
    // height instead of stretching the view.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFrameShape(QFrame::NoFrame);
    // Tracking moves without a button held feeds mouseMoveEvent, which keeps the hover row and
    // part that the delegate paints.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;outline:none;}"));
    if (mode == Mode::list)
        setSpacing(0);

    // A finished thumbnail marks its item changed in the model, which repaints that row.
    connect(&m_thumbnails, &ThumbnailLoader::thumbnailChanged, m_model, &FileItemListModel::itemChanged);
    // Each reset rebuilds the grid's upload tile, since the index widget of row 0 goes with the
    // old rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, &FileItemsView::placeTile);
    // The page lays the view out again whenever its height changes with the rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { updateGeometry(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { updateGeometry(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { updateGeometry(); });
    // Activating the upload tile emits nothing here, because itemAt gives no item for it.
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (const FileItem *item = m_model->itemAt(index.row()))
            Q_EMIT itemActivated(*item);
    });
    // The grid size is set before the tile is placed in the first cell.
    updateGrid();
    placeTile();
}

FileItemsView::~FileItemsView() = default;

// Picks the fewest columns that keep each card at most kMaxCardWidth wide, then splits the width
// evenly among them. For a width of 1000: cell is 356, columns are ceil(1000 / 356) = 3, cellWidth
// is 999 / 3 = 333, and the card is 317 wide and lround(317 / 0.75) = 423 tall, so the result is
// 333 x 439. Cells never go below 120 wide, even when that exceeds the width.
QSize FileItemsView::gridCellSize(int width)
{
    const int cell = kMaxCardWidth + kSpacing;
    const int columns = std::max(1, int(std::ceil(double(std::max(1, width)) / cell)));
    // One pixel short of the width: a row that fills it exactly would wrap its last card.
    const int cellWidth = std::max(120, (width - 1) / columns);
    const int cardWidth = cellWidth - kSpacing;
    const int cardHeight = int(std::lround(cardWidth / kCardRatio));
    return {cellWidth, cardHeight + kSpacing};
}

// In the grid, rows fill whole lines of columns, rounded up. With width 1000 the cell is 333 x
// 439, giving 3 columns, so 7 rows take (7 + 2) / 3 = 3 lines, or 1317 pixels. In the list each
// row takes 84 pixels (76 plus 8 spacing). Zero or negative rows give 0.
int FileItemsView::contentHeight(Mode mode, int rows, int width)
{
    if (rows <= 0)
        return 0;
    if (mode == Mode::list)
        return rows * (FileListRow::kHeight + FileListRow::kSpacing);
    const QSize cell = gridCellSize(width);
    const int columns = std::max(1, std::max(1, width) / cell.width());
    return (rows + columns - 1) / columns * cell.height();
}

// The row count comes from the model, so in the grid it includes the leading upload tile's cell.
// The frame margins are taken off the width and added back to the height.
int FileItemsView::heightForWidth(int width) const
{
    const QMargins frame = contentsMargins();
    return contentHeight(m_mode, m_model->rowCount(), width - frame.left() - frame.right()) + frame.top()
        + frame.bottom();
}

QSize FileItemsView::sizeHint() const
{
    // Before the view has a width it assumes 800 pixels, to give the layout a first height.
    const int w = width() > 0 ? width() : 800;
    return {w, heightForWidth(w)};
}

QSize FileItemsView::minimumSizeHint() const
{
    return {200, 0};
}

// QListView's own scrolling does nothing while the view shows all its rows. The cell's rectangle
// is therefore also passed up, moved from viewport to view coordinates by the viewport's offset.
void FileItemsView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QListView::scrollTo(index, hint);
    if (index.isValid())
        Q_EMIT revealRequested(visualRect(index).translated(viewport()->pos()));
}

// Walks up to the nearest QAbstractScrollArea and sends it a copy of the event, positioned in that
// area's viewport. The copy's accepted state is copied back, so an unused wheel still propagates.
// With no such ancestor the event is ignored and goes to the parent as usual.
void FileItemsView::wheelEvent(QWheelEvent *event)
{
    // The page scrolls, not the view: the wheel goes to the scroll area around it.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            QWheelEvent onPage(area->viewport()->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                event->pixelDelta(), event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
                event->inverted(), event->source());
            QCoreApplication::sendEvent(area->viewport(), &onPage);
            event->setAccepted(onPage.isAccepted());
            return;
        }
    }
    event->ignore();
}

void FileItemsView::setItems(const QList<FileItem> &items)
{
    // A new list (another program stored a document, a search) keeps the chosen document chosen
    // when it is still there.
    const FileItem *current = m_model->itemAt(currentIndex().row());
    const QString currentId = current ? current->id() : QString();
    m_model->setItems(items);
    // If the model kept a valid current index through the reset, there is nothing to restore. An
    // empty id means nothing was chosen.
    if (currentId.isEmpty() || currentIndex().isValid())
        return;
    // A row of -1 means the document left the list, which then has no current row.
    const int row = m_model->rowOf(currentId);
    if (row < 0)
        return;
    // Chosen again where it now is, without scrolling the page to it: the page stays put.
    const bool scrolls = hasAutoScroll();
    // With auto-scroll off, setCurrentIndex does not call scrollTo, so no revealRequested is
    // emitted.
    setAutoScroll(false);
    setCurrentIndex(m_model->index(row));
    setAutoScroll(scrolls);
}

// List rows span the viewport width (at least 200) and are 84 pixels tall. updateGeometry runs
// only when the size really changes, since it makes the page lay the view out again, which resizes
// the view and calls this again.
void FileItemsView::updateGrid()
{
    const QSize before = gridSize();
    if (m_mode == Mode::grid)
        setGridSize(gridCellSize(viewport()->width()));
    else
        setGridSize(QSize(std::max(200, viewport()->width()), FileListRow::kHeight + FileListRow::kSpacing));
    if (gridSize() != before)
        updateGeometry();
}

// Called on construction and after each model reset. The tile is a child of the viewport, set as
// the index widget of row 0, and its click becomes uploadRequested. The list has no tile.
void FileItemsView::placeTile()
{
    if (m_mode != Mode::grid)
        return;
    // A reset releases (deletes later) the index widgets: a new tile takes the first cell.
    if (m_tile)
        m_tile->hide();
    m_tile = new EmptyStateCard(viewport());
    WalkthroughSteps::uploadCardKey().attachTo(m_tile);
    connect(m_tile, &QAbstractButton::clicked, this, &FileItemsView::uploadRequested);
    setIndexWidget(m_model->index(0), m_tile);
}

// The base class lays the items out first; the grid size then follows the new viewport width.
void FileItemsView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    updateGrid();
}

// The current row may be the upload tile, which has no FileItem. On the tile, Enter, Return and
// Space request an upload, while Delete and Copy emit nothing and fall through to QListView. Keys
// not handled here go to QListView for moving between rows.
void FileItemsView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const FileItem *item = current.isValid() ? m_model->itemAt(current.row()) : nullptr;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (item) {
            Q_EMIT itemActivated(*item);
            return;
        }
        if (current.isValid() && current.data(FileItemListModel::IsUploadTileRole).toBool()) {
            Q_EMIT uploadRequested();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (item) {
            Q_EMIT deleteRequested(*item);
            return;
        }
        break;
    case Qt::Key_Menu:
        if (current.isValid()) {
            // The keyboard menu opens at the centre of the current cell.
            showMenu(current, viewport()->mapToGlobal(visualRect(current).center()));
            return;
        }
        break;
    default:
        if (item && event->matches(QKeySequence::Copy)) {
            Q_EMIT copyLinkRequested(*item);
            return;
        }
        break;
    }
    QListView::keyPressEvent(event);
}

void FileItemsView::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click uses the cell under the pointer and the menu key uses the current cell. A
    // click on empty space opens nothing.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (index.isValid())
        showMenu(index, event->globalPos());
}

// Null once the last shown menu has closed, since the menu deletes itself on close.
QMenu *FileItemsView::actionsMenu() const
{
    return m_menu.data();
}

void FileItemsView::showMenu(const QModelIndex &index, const QPoint &globalPos)
{
    // The upload tile and any row without a FileItem get no menu.
    const FileItem *found = m_model->itemAt(index.row());
    if (!found)
        return;
    // The item is copied, so each action's lambda keeps its own value after the model changes.
    const FileItem item = *found;
    // popup(), not exec(): no nested event loop.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Open"), this, [this, item] { Q_EMIT itemActivated(item); });
    menu->setObjectName(QStringLiteral("fileActionsMenu"));
    menu->setAccessibleName(FileItemTexts::displayName(item));
    // A batch, whether by flag or by its type, gets only Open and Delete.
    const bool single = !item.isBatch() && item.type() != QLatin1String("batch");
    if (single)
        menu->addAction(QStringLiteral("Copy link"), this, [this, item] { Q_EMIT copyLinkRequested(item); });
    if (single)
        menu->addAction(QStringLiteral("Edit details…"), this, [this, item] { Q_EMIT editRequested(item); });
    if (single) {
        // The offered kind is the opposite of the current one: an EOB becomes a bill, and anything
        // else becomes an EOB.
        const DocumentKind other = item.isEob() ? DocumentKind::Bill : DocumentKind::Eob;
        menu->addAction(FileItemTexts::kindActionText(item), this,
            [this, item, other] { Q_EMIT kindChangeRequested(item, other); });
    }
    menu->addAction(QStringLiteral("Delete file"), this, [this, item] { Q_EMIT deleteRequested(item); });
    // Kept so that actionsMenu() can reach the open menu.
    m_menu = menu;
    menu->popup(globalPos);
}

// Records which row and which of its parts lie under the pointer, storing the part as an int of
// FileCard::Part or FileListRow::Part by mode. The tile and empty space give part 0, and empty
// space gives row -1. Only on a change are the old and new cells repainted, each with 8 extra
// pixels above and below, and the cursor set to a hand over a document row.
void FileItemsView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    int part = 0;
    if (const FileItem *item = index.isValid() ? m_model->itemAt(index.row()) : nullptr) {
        const QRectF cell = visualRect(index);
        part = m_mode == Mode::grid ? int(FileCard::hitTest(cell, *item, event->position()))
                                    : int(FileListRow::hitTest(cell, event->position()));
    }
    const int row = index.isValid() ? index.row() : -1;
    if (row != m_hoverRow || part != m_hoverPart) {
        const int oldRow = m_hoverRow;
        m_hoverRow = row;
        m_hoverPart = part;
        if (oldRow >= 0)
            viewport()->update(visualRect(m_model->index(oldRow)).adjusted(0, -8, 0, 8));
        if (row >= 0)
            viewport()->update(visualRect(index).adjusted(0, -8, 0, 8));
        viewport()->setCursor(row >= 0 && m_model->itemAt(row) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

// Clears the hover so no row stays lit once the pointer leaves.
void FileItemsView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    if (m_hoverRow >= 0)
        viewport()->update(visualRect(m_model->index(m_hoverRow)).adjusted(0, -8, 0, 8));
    m_hoverRow = -1;
    m_hoverPart = 0;
}

// ---------------------------------------------------------------------------------------------

FileItemDelegate::FileItemDelegate(FileItemsView *view) : QStyledItemDelegate(view), m_view(view)
{
}

// Each cell takes the view's grid size, matching the uniform item sizes the view is set to.
QSize FileItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return m_view->gridSize();
}

void FileItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const FileItem *item = m_view->itemsModel()->itemAt(index.row());
    if (!item)
        return; // the upload tile is a widget of its own
    ItemPaintState state;
    state.dark = AppTheme::isDark();
    state.hovered = index.row() == m_view->hoveredRow();
    // A focus ring is drawn only while the view itself has focus, not merely because the row is
    // current.
    state.focused = (option.state & QStyle::State_HasFocus) && m_view->hasFocus();
    // In UTC: the import dates are compared with it, and a local time is converted on each use.
    state.now = m_view->now().toUTC();
    if (m_view->mode() == FileItemsView::Mode::grid) {
        // Only rows being painted request thumbnails, each in the size its layout uses.
        const auto thumb = m_view->thumbnails().request(*item, ThumbnailLoader::kCardSize);
        // The hovered part only counts on the hovered row; it is cast back from the int the view
        // stores.
        const auto part = state.hovered ? FileCard::Part(m_view->hoveredPart()) : FileCard::Part::none;
        FileCard::paint(*painter, option.rect, *item, thumb, state, part);
    } else {
        const auto thumb = m_view->thumbnails().request(*item, ThumbnailLoader::kRowSize);
        const auto part = state.hovered ? FileListRow::Part(m_view->hoveredPart()) : FileListRow::Part::none;
        FileListRow::paint(*painter, option.rect, *item, thumb, state, part);
    }
}

// Handles only left-button releases on a document row and maps the hit part to a signal; returning
// true marks the release as handled. Grid cards have a copy-link part and list rows do not. Any
// other part of either opens the document, and a hit of none returns false.
bool FileItemDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const FileItem *found = m_view->itemsModel()->itemAt(index.row());
    if (!found)
        return false;
    const FileItem item = *found;
    if (m_view->mode() == FileItemsView::Mode::grid) {
        switch (FileCard::hitTest(option.rect, item, mouse->position())) {
        case FileCard::Part::none:
            return false;
        case FileCard::Part::copyLink:
            Q_EMIT m_view->copyLinkRequested(item);
            return true;
        case FileCard::Part::remove:
            Q_EMIT m_view->deleteRequested(item);
            return true;
        default:
            Q_EMIT m_view->itemActivated(item);
            return true;
        }
    }
    switch (FileListRow::hitTest(option.rect, mouse->position())) {
    case FileListRow::Part::none:
        return false;
    case FileListRow::Part::remove:
        Q_EMIT m_view->deleteRequested(item);
        return true;
    default:
        Q_EMIT m_view->itemActivated(item);
        return true;
    }
}

// Tooltips depend on the part under the pointer. An empty text hides any shown tooltip and still
// returns true, so no default tooltip appears. Other help events go to the base class.
bool FileItemDelegate::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const FileItem *item = m_view->itemsModel()->itemAt(index.row());
    QString tip;
    if (item) {
        tip = m_view->mode() == FileItemsView::Mode::grid
            ? FileCard::toolTip(*item, FileCard::hitTest(option.rect, *item, event->pos()))
            : FileListRow::toolTip(*item, FileListRow::hitTest(option.rect, event->pos()));
    }
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}
