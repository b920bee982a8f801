#pragma once

#include "services/intake/upload_pipeline_view.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppContext;
class ProgressDialog;

/// The upload pipeline's view in the window: the system file picker (through the context's
/// hook), modal progress dialogs, the confirm dialog and the notices at the bottom of the window.
/// List changes are handed to the screen through the given functions.
class WidgetUploadView : public UploadPipelineView {
public:
    struct ScreenHooks {
        std::function<QString()> searchText;
        std::function<void()> applyDateFilter;
        std::function<void()> clearDisplayedItems;
        std::function<void()> rebuild;
    };

    WidgetUploadView(QWidget *host, AppContext &context, ScreenHooks hooks);

    bool isShown() const override;
    QString searchText() const override;
    QCoro::Task<QStringList> pickFiles(QStringList extensions) override;
    int showProgressDialog(const QString &text) override;
    void closeProgressDialog(int handle) override;
    QCoro::Task<std::optional<ParsedFields>> showConfirmDialog(QString ocrText, ParsedFields initialFields) override;
    /// The confirm dialog with the bill/EOB choice.
    QCoro::Task<std::optional<ConfirmAnswer>> confirmDocument(
        QString ocrText, ParsedFields initialFields, DocumentKind recognisedKind) override;
    void showNotice(const UploadNotice &notice) override;
    void applyDateFilter() override;
    void clearDisplayedItems() override;
    void rebuild() override;

    /// Open progress dialogs (tests).
    int openProgressDialogs() const;

private:
    QPointer<QWidget> m_host;
    AppContext &m_context;
    ScreenHooks m_hooks;
    QHash<int, QPointer<ProgressDialog>> m_dialogs;
    int m_nextHandle = 0;
};
