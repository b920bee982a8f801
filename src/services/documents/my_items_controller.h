#pragma once

#include "models/document_kind.h"
#include "models/file_item.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class FileItemService;

/// The My items list: the stored documents as the list shows them (batch members reached through
/// their batch), narrowed to a home figure's documents and to chosen upload days, in the chosen
/// order; and what the list does to documents (delete, store as the other kind, open a batch).
class MyItemsController {
public:
    enum class Reload {
        Loaded,
        /// The store failed: the list is empty.
        Failed,
        /// The list's screen went away meanwhile, or a later reload overtook this one: nothing
        /// changed.
        Abandoned,
    };
    /// The files of a batch document that still exist, and how many could not be found.
    struct BatchFiles {
        QStringList files;
        int notFound = 0;
    };

    /// `inUse` tells after each wait whether the list is still wanted (and the store with it);
    /// without it, always.
    explicit MyItemsController(FileItemService &fileItems, std::function<bool()> inUse = {});
    MyItemsController(const MyItemsController &) = delete;
    MyItemsController &operator=(const MyItemsController &) = delete;

    /// Reads the documents matching the search text (all for an empty one) and shows them sorted
    /// and filtered. Only the latest reload shows its result: reloads that overlap (a search typed
    /// and then cleared) may finish in any order. Never throws.
    QCoro::Task<Reload> reload(QString query);
    /// Empties the list (a failed load).
    void clear();

    /// Every listed document of the last load.
    const QList<FileItem> &allItems() const { return m_allItems; }
    /// allItems narrowed by the focus and the days, in the sort order.
    const QList<FileItem> &displayedItems() const { return m_displayedItems; }
    const QString &sortKey() const { return m_sortKey; }
    const QSet<QDate> &filterDates() const { return m_filterDates; }
    const std::optional<QDate> &filterStart() const { return m_filterStart; }
    const std::optional<QDate> &filterEnd() const { return m_filterEnd; }
    const std::optional<QString> &focusLabel() const { return m_focusLabel; }

    /// See FileItemService::sortItems for the keys.
    void setSortKey(const QString &sortKey);
    /// Upload days (local time) a document must be on; none: every day.
    void setFilterDates(const QSet<QDate> &days);
    /// Only the documents of these ids (and batches holding one), under the label.
    void setFocus(const QString &label, const QSet<QString> &ids);
    /// Every document again; false when no focus was set.
    bool clearFocus();
    /// Works out displayedItems from allItems again.
    void applyFilters();

    /// Deletes the document, a batch with its members. True when everything named was deleted.
    /// Throws on a failure of the store; the list is not reloaded.
    QCoro::Task<bool> deleteItem(FileItem item);
    /// Stores the document as the other kind; none when it is no longer stored.
    QCoro::Task<std::optional<FileItem>> changeKind(FileItem item, DocumentKind kind);
    /// Counts an opening of the document; a failure is only logged.
    QCoro::Task<void> countView(FileItem item);
    /// The stored document of that id, if any. Throws on a failure of the store.
    QCoro::Task<std::optional<FileItem>> find(QString id);
    /// The member files of a batch document that can be opened.
    QCoro::Task<BatchFiles> batchFiles(FileItem batch);

    /// The sort chip's label for any sort key.
    static QString sortLabel(const QString &sortKey);

private:
    bool inUse() const { return !m_inUse || m_inUse(); }
    QList<FileItem> focusedItems() const;

    FileItemService &m_fileItems;
    std::function<bool()> m_inUse;
    QList<FileItem> m_allItems;
    // What the last search found, batch members included: a focus shows the members it names.
    QList<FileItem> m_searchedItems;
    QList<FileItem> m_displayedItems;
    QString m_sortKey = QStringLiteral("upload_date_desc");
    QSet<QDate> m_filterDates;
    std::optional<QDate> m_filterStart;
    std::optional<QDate> m_filterEnd;
    std::optional<QString> m_focusLabel;
    QSet<QString> m_focusIds;
    /// Counts reloads; a reload whose number is no longer the latest drops its result.
    quint64 m_reloadTicket = 0;
};
