/*
 * Answers the upload pipeline's requests for one host widget, held by a QPointer. Once the host is
 * destroyed, the dialogs return no answer, notices and screen hooks are skipped, and isShown is
 * false. Progress dialogs are kept by integer handle so the pipeline can close them later, and
 * each screen hook is skipped when it is unset.
 */
#include "ui/intake/widget_upload_view.h"

#include "ui/controls/progress_dialog.h"
#include "ui/intake/confirm_extraction_dialog.h"
#include "ui/notifications/app_notice.h"
#include "ui/shell/app_context.h"

WidgetUploadView::WidgetUploadView(QWidget *host, AppContext &context, ScreenHooks hooks)
    : m_host(host), m_context(context), m_hooks(std::move(hooks))
{
}

bool WidgetUploadView::isShown() const
{
    return !m_host.isNull();
}

QString WidgetUploadView::searchText() const
{
    return m_hooks.searchText ? m_hooks.searchText() : QString();
}

QCoro::Task<QStringList> WidgetUploadView::pickFiles(QStringList extensions)
{
    return m_context.pickFiles(m_host, std::move(extensions));
}

int WidgetUploadView::showProgressDialog(const QString &text)
{
    // The handle is counted up even without a host, so every call returns a new one; closing a
    // handle that was never stored does nothing.
    const int handle = ++m_nextHandle;
    if (!m_host)
        return handle;
    auto *dialog = new ProgressDialog(text, m_host->window());
    dialog->open();
    m_dialogs.insert(handle, dialog);
    return handle;
}

void WidgetUploadView::closeProgressDialog(int handle)
{
    // take drops the entry either way; finish is called only if the dialog still exists.
    if (QPointer<ProgressDialog> dialog = m_dialogs.take(handle))
        dialog->finish();
}

int WidgetUploadView::openProgressDialogs() const
{
    // Dialogs destroyed without closeProgressDialog keep their entries, but their null pointers
    // are not counted.
    int n = 0;
    for (const auto &d : m_dialogs)
        n += d ? 1 : 0;
    return n;
}

QCoro::Task<std::optional<ParsedFields>> WidgetUploadView::showConfirmDialog(
    QString ocrText, ParsedFields initialFields)
{
    // With no host, a task that at once yields nullopt is returned, so awaiting it finishes
    // without a dialog.
    if (!m_host)
        return []() -> QCoro::Task<std::optional<ParsedFields>> { co_return std::nullopt; }();
    return ConfirmExtractionDialog::ask(
        m_host->window(), std::move(ocrText), std::move(initialFields), m_context.now());
}

QCoro::Task<std::optional<ConfirmAnswer>> WidgetUploadView::confirmDocument(
    QString ocrText, ParsedFields initialFields, DocumentKind recognisedKind)
{
    if (!m_host)
        return []() -> QCoro::Task<std::optional<ConfirmAnswer>> { co_return std::nullopt; }();
    return ConfirmExtractionDialog::askDocument(
        m_host->window(), std::move(ocrText), std::move(initialFields), recognisedKind, m_context.now());
}

void WidgetUploadView::showNotice(const UploadNotice &notice)
{
    if (!m_host)
        return;
    // The notice's own RGBA colour wins; without one, the neutral colour is used.
    const QColor colour = notice.color ? QColor::fromRgba(*notice.color) : AppNotice::neutral();
    AppNotice::show(m_host, notice.text, colour, notice.durationMs);
}

void WidgetUploadView::applyDateFilter()
{
    if (m_host && m_hooks.applyDateFilter)
        m_hooks.applyDateFilter();
}

void WidgetUploadView::clearDisplayedItems()
{
    if (m_host && m_hooks.clearDisplayedItems)
        m_hooks.clearDisplayedItems();
}

void WidgetUploadView::rebuild()
{
    if (m_host && m_hooks.rebuild)
        m_hooks.rebuild();
}
