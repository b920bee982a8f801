#pragma once

#include "models/document_kind.h"
#include "models/parsed_fields.h"
#include "models/upload_batch.h"
#include "services/parsing/confirm_answer.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class UploadPipeline;

/// A short message at the bottom of the window.
struct UploadNotice {
    enum class Kind { Info, Error, Warning };

    static constexpr quint32 kErrorColor = 0xFFCB5A51;
    static constexpr quint32 kWarningColor = 0xFFFF9800;
    static constexpr int kDefaultDurationMs = 4000;

    QString text;
    Kind kind = Kind::Info;
    /// Background as ARGB; none means the default notice colour.
    std::optional<quint32> color;
    int durationMs = kDefaultDurationMs;

    bool operator==(const UploadNotice &) const = default;

    static UploadNotice info(QString text, int durationMs = kDefaultDurationMs)
    {
        return UploadNotice {std::move(text), Kind::Info, std::nullopt, durationMs};
    }
    static UploadNotice error(QString text, int durationMs = kDefaultDurationMs)
    {
        return UploadNotice {std::move(text), Kind::Error, kErrorColor, durationMs};
    }
    /// The orange notice.
    static UploadNotice warning(QString text, int durationMs = kDefaultDurationMs)
    {
        return UploadNotice {std::move(text), Kind::Warning, kWarningColor, durationMs};
    }
};

/// What the upload pipeline shows the user. The dashboard implements it with widgets, the
/// command-line tool on the terminal. Every call comes from the thread that runs the pipeline.
/// A view that goes away detaches itself from its pipeline, which then finishes its work silently.
class UploadPipelineView {
public:
    UploadPipelineView() = default;
    // A copy is set on no pipeline.
    UploadPipelineView(const UploadPipelineView &) { }
    UploadPipelineView &operator=(const UploadPipelineView &) { return *this; }
    virtual ~UploadPipelineView();

    /// Whether the screen is still shown; after a wait the pipeline shows, reloads and rebuilds
    /// nothing when it is not.
    virtual bool isShown() const = 0;
    /// The current search text for reloading the list.
    virtual QString searchText() const { return {}; }

    /// The file picker: several files, only the given extensions (lower case, no dot). Empty
    /// when the user cancels or picks nothing.
    virtual QCoro::Task<QStringList> pickFiles(QStringList extensions) = 0;

    /// Opens a modal progress dialog (a spinner and the text) that the user cannot dismiss, and
    /// returns a handle for closing it.
    virtual int showProgressDialog(const QString &text) = 0;
    virtual void closeProgressDialog(int handle) = 0;
    /// The open progress dialog's text changed (a long PDF: "Running OCR... page 3 of 12").
    virtual void updateProgressDialog(int /*handle*/, const QString & /*text*/) { }
    /// Whether the user asked the open progress dialog to stop; looked at between pages. A
    /// dialog without a cancel button never is.
    virtual bool isProgressDialogCancelled(int /*handle*/) const { return false; }
    /// The file of `batch` being recognised reached page `page` of `pageCount`.
    virtual void showBatchPageProgress(const UploadBatch & /*batch*/, int /*page*/, int /*pageCount*/) { }

    /// The confirm dialog: the OCR text and the fields found in it. Answers the fields the user
    /// accepted, or none when the user backs out.
    virtual QCoro::Task<std::optional<ParsedFields>> showConfirmDialog(QString ocrText, ParsedFields initialFields) = 0;
    /// The confirm dialog with the document's kind: the recognised kind is preselected in a
    /// two-way choice (bill or EOB) above the fields, and the answer carries the chosen one. A
    /// view without the choice shows showConfirmDialog and keeps the recognised kind.
    virtual QCoro::Task<std::optional<ConfirmAnswer>> confirmDocument(
        QString ocrText, ParsedFields initialFields, DocumentKind recognisedKind)
    {
        auto dialog = showConfirmDialog(std::move(ocrText), std::move(initialFields));
        const std::optional<ParsedFields> fields = co_await dialog;
        if (!fields)
            co_return std::nullopt;
        co_return ConfirmAnswer {*fields, recognisedKind};
    }

    virtual void showNotice(const UploadNotice &notice) = 0;

    /// The pipeline replaced allItems: recompute the displayed list from it (date filter, sort).
    virtual void applyDateFilter() = 0;
    /// Loading failed: the displayed list becomes empty.
    virtual void clearDisplayedItems() = 0;
    /// State the screen shows changed (batches, items): redraw.
    virtual void rebuild() = 0;

private:
    friend class UploadPipeline;
    std::weak_ptr<UploadPipeline> m_pipeline; // the pipeline this view is set on
};
