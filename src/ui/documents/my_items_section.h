#pragma once

#include "models/file_item.h"
#include "models/upload_batch.h"
#include "ui/documents/file_items_view.h"
#include "ui/documents/list_upload_card.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DateRangeSummaryBar;
class QLabel;
class QPushButton;
class QScrollArea;
class ThumbnailLoader;
class UploadSummaryPanel;

/// The My items section: the header row (view toggle, date filter, sort), the upload summary
/// panel, the date summary bar and the file grid or list, all on one page that scrolls as a
/// whole. It shows the dashboard's state and reports the user's choices; the dashboard owns the
/// state.
class MyItemsSection : public QWidget {
    Q_OBJECT
public:
    MyItemsSection(FileItemsView::Mode mode, ThumbnailLoader &thumbnails, std::function<QDateTime()> clock,
        QWidget *parent = nullptr);

    FileItemsView::Mode mode() const { return m_view->mode(); }
    FileItemsView *filesView() const { return m_view; }
    /// The one scrolling area of the section.
    QScrollArea *scrollArea() const { return m_scroll; }
    UploadSummaryPanel *uploadPanel() const { return m_panel; }
    DateRangeSummaryBar *summaryBar() const { return m_bar; }
    ListUploadCard *listUploadCard() const { return m_listCard; }
    QPushButton *viewToggle() const { return m_toggle; }
    QPushButton *dateFilterButton() const { return m_filterButton; }
    QPushButton *sortButton() const { return m_sortButton; }
    /// The bar naming the figure the list is narrowed to, with its "Show all" button.
    QWidget *focusBar() const { return m_focusBar; }

    void setItems(const QList<FileItem> &items);
    /// The search the items were found with (empty: none); with no item found, the section says so.
    void setSearchText(const QString &text);
    /// "No documents match …" when a search or filter finds nothing (hidden otherwise).
    QLabel *noResultsLabel() const { return m_noResults; }
    static QString noResultsText(const QString &search, bool filtered, bool focused);
    void setSortLabel(const QString &label);
    void setFilter(bool active, std::optional<QDate> start, std::optional<QDate> end);
    void setBatches(const QList<std::shared_ptr<UploadBatch>> &batches);
    /// The list shows only the documents behind a figure of the dashboard home (none: all).
    void setItemsFocus(const std::optional<QString> &label);
    /// Files are dragged over the window at this point (global), or have left it (none).
    void setDragPosition(std::optional<QPoint> globalPos);
    /// The sort menu as built for the chip (entries and a divider after the second).
    static QList<std::pair<QString, QString>> sortMenuEntries();

Q_SIGNALS:
    void toggleViewRequested();
    void sortChosen(const QString &sortKey);
    void dateFilterRequested();
    void clearDateFilterRequested();
    void clearFocusRequested();
    void uploadRequested();
    void itemTapped(const FileItem &item);
    void copyLinkRequested(const FileItem &item);
    void deleteRequested(const FileItem &item);
    void kindChangeRequested(const FileItem &item, DocumentKind kind);
    void editRequested(const FileItem &item);
    void clearAllBatchesRequested();
    void cancelBatchRequested(const std::shared_ptr<UploadBatch> &batch);
    void batchTapped(const std::shared_ptr<UploadBatch> &batch);

private:
    void showSortMenu();
    void styleFilterChip(bool active);
    void refreshNoResults();

    QScrollArea *m_scroll;
    FileItemsView *m_view;
    UploadSummaryPanel *m_panel;
    DateRangeSummaryBar *m_bar;
    QPointer<ListUploadCard> m_listCard;
    QPushButton *m_toggle;
    QPushButton *m_filterButton;
    QPushButton *m_sortButton;
    QWidget *m_focusBar;
    QLabel *m_focusLabel;
    QLabel *m_noResults;
    QString m_search;
    bool m_filtered = false;
    bool m_focused = false;
};
