// tallywick-cli import [--yes] [--as bill|eob] FILE...
// Uploads documents as the window does: one file through the single-file flow with its confirm
// step on the terminal, two or more as a batch with a progress bar. Ctrl-C stops the upload
// between pages of a long PDF, or a batch before its next file. Each file is recognised as a bill
// or an EOB unless --as fixes the kind. Exit code 0 when every file was stored and read; a single
// file the user cancelled at a question (c, or the end of the input) is not stored and gives 1.
#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "cli/cli_text.h"
#include "cli/progress_line.h"
#include "platform/console.h"
#include "platform/console_interrupt.h"
#include "services/app/notification_service.h"
#include "services/documents/file_item_service.h"
#include "services/intake/document_file_check.h"
#include "services/intake/upload_pipeline.h"
#include "services/ocr/ocr_service.h"
#include "services/parsing/confirm_extraction_rules.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QTextStream>
#include <QtConcurrent>

#include <cstdio>
#include <functional>

namespace {

// ---- Ctrl-C cancels the running batches before their next file ---------------------------------

class InterruptCancelsBatches {
public:
    InterruptCancelsBatches(UploadPipeline &pipeline, QTextStream &err, std::function<void()> cancelSingle)
    {
        QObject::connect(&m_interrupt, &ConsoleInterrupt::interrupted, &m_interrupt, [&pipeline, &err, cancelSingle] {
            err << "\nCancelling: the current page or file is finished first (Ctrl-C again to quit at once).\n";
            err.flush();
            cancelSingle();
            for (const auto &batch : pipeline.uploadBatches()) {
                if (!batch->isComplete())
                    pipeline._cancelBatch(*batch);
            }
        });
    }

private:
    ConsoleInterrupt m_interrupt;
};

// ---- the terminal as the pipeline's screen ------------------------------------------------------

class TerminalView : public UploadPipelineView {
public:
    TerminalView(CliContext &ctx, bool askUser)
        : m_ctx(ctx),
          m_askUser(askUser),
          m_statusOnTerminal(!ctx.quiet && Console::errorIsTerminal()),
          m_progress(ctx.err, ProgressLine::modeFor(ctx.quiet))
    {
    }
    void setPipeline(const UploadPipeline *pipeline) { m_pipeline = pipeline; }

    bool isShown() const override { return true; }
    QCoro::Task<QStringList> pickFiles(QStringList) override { co_return QStringList(); }

    int showProgressDialog(const QString &text) override
    {
        endStatusLine();
        if (m_statusOnTerminal) {
            m_ctx.err << text << "\n";
            m_ctx.err.flush();
        }
        return ++m_dialogs;
    }
    void closeProgressDialog(int) override { endStatusLine(); }
    // Pages of a long document rewrite one line under the dialog's text.
    void updateProgressDialog(int, const QString &text) override
    {
        if (!m_statusOnTerminal)
            return;
        m_ctx.err << "\r\033[K" << text;
        m_ctx.err.flush();
        m_statusLineOpen = true;
    }
    bool isProgressDialogCancelled(int) const override { return m_cancelled; }
    void showBatchPageProgress(const UploadBatch &batch, int page, int pageCount) override
    {
        m_pageText = pageCount > 1
            ? QStringLiteral("  page ") + QString::number(page) + QStringLiteral(" of ") + QString::number(pageCount)
            : QString();
        if (!batch.isComplete())
            drawProgress();
    }
    void cancel() { m_cancelled = true; }

    QCoro::Task<std::optional<ParsedFields>> showConfirmDialog(QString ocrText, ParsedFields initialFields) override
    {
        const QDateTime now = QDateTime::currentDateTime();
        if (!m_askUser)
            co_return ConfirmExtractionRules::acceptAsIs(initialFields, now);
        co_return ask(ocrText, initialFields, now);
    }

    QCoro::Task<std::optional<ConfirmAnswer>> confirmDocument(
        QString ocrText, ParsedFields initialFields, DocumentKind recognisedKind) override
    {
        const QDateTime now = QDateTime::currentDateTime();
        if (!m_askUser)
            co_return ConfirmExtractionRules::answerWithKind(
                ConfirmExtractionRules::acceptAsIs(initialFields, now), recognisedKind);
        co_return askWithKind(ocrText, initialFields, recognisedKind, now);
    }

    void showNotice(const UploadNotice &notice) override
    {
        endStatusLine();
        m_progress.finish();
        QTextStream &stream = notice.kind == UploadNotice::Kind::Info ? m_ctx.out : m_ctx.err;
        stream << CliText::plain(notice.text) << "\n";
        stream.flush();
    }

    void applyDateFilter() override { }
    void clearDisplayedItems() override { }
    void rebuild() override
    {
        m_pageText.clear();
        drawProgress();
    }

private:
    void endStatusLine()
    {
        if (!m_statusLineOpen)
            return;
        m_ctx.err << "\n";
        m_ctx.err.flush();
        m_statusLineOpen = false;
    }

    static constexpr int kPreviewLines = 12;

    // The current batch: files done, the file being read and the time left; the last state ends
    // its line.
    void drawProgress()
    {
        if (!m_pipeline || m_pipeline->uploadBatches().isEmpty())
            return;
        const UploadBatch &batch = *m_pipeline->uploadBatches().last();
        if (m_finishedBatch == batch.id())
            return;
        const int total = int(batch.files().size());
        const int done = batch.processedCount();
        if (batch.isComplete()) {
            m_finishedBatch = batch.id();
            m_progress.update(done, total, QString());
            m_progress.finish();
            return;
        }
        m_progress.update(
            done, total, done < total ? QFileInfo(batch.files()[done]).fileName() + m_pageText : QString());
    }

    // Reads one answer; none at the end of input.
    std::optional<QString> readLine()
    {
        const QString line = m_in.readLine();
        if (line.isNull())
            return std::nullopt;
        return line;
    }
    static bool isCancel(const QString &answer)
    {
        return answer.trimmed().compare(QLatin1String("c"), Qt::CaseInsensitive) == 0;
    }

    // One field: Enter keeps the shown value, anything else replaces it (spaces alone clear it).
    std::optional<QString> askField(const QString &label, const QString &current)
    {
        m_ctx.out << label << " [" << current << "]: ";
        m_ctx.out.flush();
        const std::optional<QString> answer = readLine();
        if (!answer) {
            // The end of the input leaves the cursor after the question.
            m_ctx.out << "\n";
            return std::nullopt;
        }
        if (isCancel(*answer))
            return std::nullopt;
        return answer->isEmpty() ? current : *answer;
    }

    std::optional<ConfirmAnswer> askWithKind(
        const QString &ocrText, const ParsedFields &initial, DocumentKind recognised, const QDateTime &now)
    {
        std::optional<DocumentKind> kind;
        while (!kind) {
            const std::optional<QString> answer
                = askField(QStringLiteral("Document type (bill/eob)"), DocumentKinds::name(recognised));
            if (!answer)
                return std::nullopt;
            kind = DocumentKinds::fromName(*answer);
            if (!kind)
                m_ctx.out << "Please answer bill or eob.\n";
        }
        m_kind = *kind;
        std::optional<ParsedFields> fields = ask(ocrText, initial, now);
        if (!fields)
            return std::nullopt;
        const QString amount = ConfirmExtractionRules::amountText(fields->amountCents());
        if (const auto question = ConfirmExtractionRules::missingEobFieldsQuestion(*kind, amount, m_dateGiven)) {
            m_ctx.out << *question << " [y/N]: ";
            m_ctx.out.flush();
            const std::optional<QString> yes = readLine();
            if (!yes || yes->trimmed().compare(QLatin1String("y"), Qt::CaseInsensitive) != 0)
                return std::nullopt;
        }
        return ConfirmAnswer {*fields, *kind};
    }

    std::optional<ParsedFields> ask(const QString &ocrText, const ParsedFields &initial, const QDateTime &now)
    {
        QTextStream &out = m_ctx.out;
        out << "\nI found this text in your PDF or Image\n";
        if (initial.isNotRead()) {
            out << "  " << ConfirmExtractionRules::notReadText() << "\n";
        } else if (ocrText.isEmpty()) {
            out << "  No text extracted\n";
        } else {
            const QStringList lines = ocrText.split(QLatin1Char('\n'));
            for (int i = 0; i < std::min<int>(kPreviewLines, int(lines.size())); ++i)
                out << "  " << lines[i] << "\n";
            if (lines.size() > kPreviewLines)
                out << "  ... (" << (lines.size() - kPreviewLines) << " more lines)\n";
        }
        out << "\nCan you help me identify the key info? Enter keeps the value in brackets, a space clears it, "
               "c cancels.\n";

        QDateTime selected = ConfirmExtractionRules::initialDate(initial, now);
        m_dateGiven = initial.detectedDate().has_value();
        const QDate first = ConfirmExtractionRules::firstSelectableDate();
        const QDate last = ConfirmExtractionRules::lastSelectableDate(now);
        for (;;) {
            const std::optional<QString> answer
                = askField(QStringLiteral("Date (MM/DD/YYYY)"), ConfirmExtractionRules::formatDate(selected.date()));
            if (!answer)
                return std::nullopt;
            if (*answer == ConfirmExtractionRules::formatDate(selected.date()))
                break;
            const std::optional<QDate> date = ConfirmExtractionRules::parseDate(*answer);
            if (date && *date >= first && *date <= last) {
                selected = QDateTime(*date, QTime(0, 0));
                m_dateGiven = true;
                break;
            }
            out << "Please enter a date between " << ConfirmExtractionRules::formatDate(first) << " and "
                << ConfirmExtractionRules::formatDate(last) << " as MM/DD/YYYY.\n";
        }
        const std::optional<QString> amount = askField(
            ConfirmExtractionRules::amountLabel(m_kind), ConfirmExtractionRules::amountText(initial.amountCents()));
        if (!amount)
            return std::nullopt;
        const std::optional<QString> provider
            = askField(QStringLiteral("Provider / Facility"), initial.provider().value_or(QString()));
        if (!provider)
            return std::nullopt;
        const std::optional<QString> description
            = askField(QStringLiteral("What was it for"), initial.description().value_or(QString()));
        if (!description)
            return std::nullopt;
        return ConfirmExtractionRules::answer(
            initial, selected, ConfirmExtractionRules::filterAmountText(*amount), *provider, *description);
    }

    CliContext &m_ctx;
    bool m_askUser;
    bool m_statusOnTerminal;
    const UploadPipeline *m_pipeline = nullptr;
    QTextStream m_in {stdin, QIODevice::ReadOnly};
    int m_dialogs = 0;
    QString m_finishedBatch;
    QString m_pageText;
    bool m_cancelled = false;
    bool m_statusLineOpen = false;
    ProgressLine m_progress;
    DocumentKind m_kind = DocumentKind::Bill; // of the document being confirmed
    bool m_dateGiven = false; // its date was read or typed, not defaulted
};

QCoro::Task<int> runImport(CliContext &ctx)
{
    const bool yes = ctx.isSet(QStringLiteral("yes"));
    std::optional<DocumentKind> kind;
    if (ctx.isSet(QStringLiteral("as"))) {
        kind = DocumentKinds::fromName(ctx.value(QStringLiteral("as")));
        if (!kind)
            co_return ctx.usageError(QStringLiteral("--as takes bill or eob, not '") + ctx.value(QStringLiteral("as"))
                + QStringLiteral("'"));
    }
    const QStringList asked = ctx.args;
    if (asked.isEmpty())
        co_return ctx.usageError(QStringLiteral("a file is needed"));

    try {
        // Only documents are stored: each file is looked at (and a picture decoded) first, off
        // this thread, and a refused one is named with why; nothing of the vault is touched yet.
        QFuture<QList<std::optional<QString>>> screening = QtConcurrent::run([asked] {
            QList<std::optional<QString>> refusals;
            for (const QString &file : asked)
                refusals.append(DocumentFileCheck::refusal(file));
            return refusals;
        });
        const QList<std::optional<QString>> refusals = co_await screening;
        QStringList files;
        QStringList notStored; // file names
        for (qsizetype i = 0; i < asked.size(); ++i) {
            if (refusals[i]) {
                notStored << QFileInfo(asked[i]).fileName();
                ctx.err << "Not stored: " << asked[i] << " " << *refusals[i] << ".\n";
            } else {
                files << QFileInfo(asked[i]).absoluteFilePath(); // the same file wherever the vault is
            }
        }
        if (files.isEmpty()) {
            ctx.err << (asked.size() == 1 ? "Nothing was stored.\n" : "None of the files was stored.\n");
            co_return CliExit::failed;
        }

        // Several files asked for are stored as read, even when only one of them is left.
        const bool askUser = !yes && asked.size() == 1 && Console::inputIsInteractive();
        TerminalView view(ctx, askUser);
        CliServices &services = *ctx.services;
        auto pipeline = UploadPipeline::create(
            services.fileItems(), services.notifications(), services.vault(), services.makeOcrService());
        view.setPipeline(pipeline.get());
        pipeline->setView(&view);
        pipeline->setDocumentKind(kind);

        auto interrupt = std::make_unique<InterruptCancelsBatches>(*pipeline, ctx.err, [&view] { view.cancel(); });
        auto upload = pipeline->_processBatch(files);
        const int stored = co_await upload;
        interrupt.reset();
        pipeline->setView(nullptr);

        for (const QString &why : pipeline->storeFailures()) {
            // Each names the file first.
            for (const QString &file : files) {
                if (why.startsWith(file + QStringLiteral(": ")))
                    notStored << QFileInfo(file).fileName();
            }
            if (files.size() > 1) // a single file's failure was shown as it happened
                ctx.err << "Not stored: " << CliText::plain(why) << ".\n";
        }
        const qsizetype unread = pipeline->readFailures().size();
        // Before the summary, which stays the last line.
        ctx.announceNewVault();
        if (asked.size() > 1) {
            if (files.size() > 1) {
                const UploadBatch &batch = *pipeline->uploadBatches().last();
                if (batch.hasError())
                    ctx.err << batch.errorMessage().value_or(QString()) << "\n";
            }
            ctx.out.flush();
            // The last line says what happened as a whole: what was not stored and what was
            // stored without its text, by name, so that it never reads as a full success.
            const bool whole = stored == asked.size() && unread == 0;
            QTextStream &last = whole ? ctx.out : ctx.err;
            last << "Stored " << stored << " of " << asked.size() << " files";
            if (!notStored.isEmpty())
                last << "; not stored: " << notStored.join(QStringLiteral(", "));
            if (const qsizetype cancelled = asked.size() - stored - notStored.size(); cancelled > 0)
                last << "; " << cancelled << " not stored because the import was cancelled";
            if (unread > 0)
                last << "; " << unread << (unread == 1 ? " was" : " were")
                     << " not read and kept with empty fields (named above)";
            last << ".\n";
        }
        // A file stored without its text was not read: the user has to know.
        co_return stored == asked.size() && unread == 0 ? CliExit::done : CliExit::failed;
    } catch (...) {
        ctx.err << CliText::error(std::current_exception()) << "\n";
        co_return 1;
    }
}

const CliCommand::Registration reg {"import",
    CliSpec {"[--yes] [--as bill|eob] FILE...",
        "Store bills and EOBs: read them, pick out their fields, copy them into the vault. One file asks to "
        "confirm its fields on a terminal, where c or Ctrl-D adds nothing: the run says \"Not added\" and "
        "ends with exit status 1. Several are stored as read, as one upload.",
        [](QCommandLineParser &p) {
            p.addOption(QCommandLineOption({QStringLiteral("y"), QStringLiteral("yes")},
                QStringLiteral("Accept the fields as read without asking.")));
            p.addOption(QCommandLineOption(QStringLiteral("as"),
                QStringLiteral("Store the files as bills or as EOBs instead of "
                               "recognising each one's kind."),
                QStringLiteral("bill|eob")));
            p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("PDF, PNG, JPEG, TIFF or BMP files."),
                QStringLiteral("FILE..."));
        },
        VaultUse::creates},
    runImport};

} // namespace
