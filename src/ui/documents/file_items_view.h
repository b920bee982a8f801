#pragma once

#include "models/file_item.h"
#include "ui/documents/empty_state_card.h"

#include <QDateTime>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class FileItemListModel;
class QMenu;
class ThumbnailLoader;

/// The file grid or the file list: one virtualised view over the displayed documents. Only the
/// rows on screen are drawn, by FileCard (grid) or FileListRow (list); only they ask for
/// thumbnails. The grid starts with the upload tile.
///
/// The view does not scroll by itself: it is as tall as its rows (heightForWidth) and scrolls
/// with the page around it. Painting is clipped to the part the page shows, so the cards
/// outside it are neither drawn nor asked for thumbnails. A row reached by the keyboard is
/// brought into sight through revealRequested().
class FileItemsView : public QListView {
    Q_OBJECT
public:
    enum class Mode { grid, list };
    static constexpr int kMaxCardWidth = 340;
    static constexpr int kSpacing = 16;
    static constexpr double kCardRatio = 0.75;

    FileItemsView(Mode mode, ThumbnailLoader &thumbnails, std::function<QDateTime()> clock, QWidget *parent = nullptr);
    ~FileItemsView() override;

    Mode mode() const { return m_mode; }
    FileItemListModel *itemsModel() const { return m_model; }
    ThumbnailLoader &thumbnails() const { return m_thumbnails; }
    void setItems(const QList<FileItem> &items);
    /// The grid's upload tile (nullptr in the list).
    EmptyStateCard *uploadTile() const { return m_tile; }
    /// The size of a grid cell (card plus spacing) for a view of the given width.
    static QSize gridCellSize(int width);
    /// The height all rows take in a view of the given width.
    static int contentHeight(Mode mode, int rows, int width);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    /// Where the pointer rests: row and the card's part under it (for hover looks).
    int hoveredRow() const { return m_hoverRow; }
    int hoveredPart() const { return m_hoverPart; }

Q_SIGNALS:
    void itemActivated(const FileItem &item);
    void copyLinkRequested(const FileItem &item);
    void deleteRequested(const FileItem &item);
    /// The user asked to store the document as the other kind (bill or EOB).
    void kindChangeRequested(const FileItem &item, DocumentKind kind);
    /// "Edit details…": correct the document's fields.
    void editRequested(const FileItem &item);
    void uploadRequested();
    /// The page around the view should scroll this rectangle (view coordinates) into sight.
    void revealRequested(const QRect &rect);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

public:
    /// The actions menu of a row, as the context menu key opens it (tests).
    QMenu *actionsMenu() const;

private:
    void updateGrid();
    void placeTile();
    void showMenu(const QModelIndex &index, const QPoint &globalPos);

    Mode m_mode;
    ThumbnailLoader &m_thumbnails;
    std::function<QDateTime()> m_clock;
    FileItemListModel *m_model;
    QPointer<EmptyStateCard> m_tile;
    QPointer<QMenu> m_menu;
    int m_hoverRow = -1;
    int m_hoverPart = 0;
};

/// Draws FileCard or FileListRow for each visible row, turns clicks on their buttons into the
/// view's signals and shows the parts' tooltips.
class FileItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FileItemDelegate(FileItemsView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    FileItemsView *m_view;
};
