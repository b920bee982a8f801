// tallywick-cli edit ID FIELD=VALUE...
// Corrects a stored document's fields. Every value is checked before anything is written: one
// bad value fails the run with its reason and changes nothing. A corrected field is the user's
// from then on (show lists it under "userFields"); no later reading of the document replaces it,
// and the next audit uses it.
#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "services/editing/document_edit.h"
#include "services/editing/document_edit_service.h"

namespace {

QCoro::Task<int> runEdit(CliContext &ctx)
{
    if (ctx.args.isEmpty())
        co_return ctx.usageError(QStringLiteral("a document id is needed"));
    if (ctx.args.size() < 2)
        co_return ctx.usageError(QStringLiteral("at least one FIELD=VALUE is needed"));
    const QString id = ctx.args.first();

    DocumentEdit edit;
    for (const QString &assignment : ctx.args.mid(1)) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        if (equals <= 0)
            co_return ctx.usageError(QStringLiteral("'") + assignment + QStringLiteral("' is not FIELD=VALUE"));
        const QString name = assignment.left(equals);
        if (!DocumentEdit::fieldNames().contains(name) && name != QLatin1String("amount")
            && name != QLatin1String("amountDue") && name != QLatin1String("date"))
            co_return ctx.usageError(QStringLiteral("unknown field '") + name + QStringLiteral("'; the fields are ")
                + DocumentEdit::fieldNames().join(QStringLiteral(", ")));
        if (const std::optional<QString> reason = edit.assign(name, assignment.mid(equals + 1))) {
            ctx.err << *reason << " Nothing was changed.\n";
            co_return CliExit::failed;
        }
    }

    // Failures are reported here: an exception leaving a suspended task would never end the run.
    try {
        DocumentEditService edits(ctx.services->fileItems());
        auto editing = edits.edit(id, edit);
        const std::optional<FileItem> item = co_await std::move(editing);
        if (!item) {
            ctx.err << "No document with id " << id << ". Nothing was changed.\n";
            co_return CliExit::failed;
        }
        ctx.out << "Corrected " << edit.givenFields().join(QStringLiteral(", ")) << " of document " << item->id();
        if (item->id() != id)
            ctx.out << " (it was " << id << ")";
        ctx.out << ".\n";
        co_return CliExit::done;
    } catch (...) {
        ctx.err << exceptionDisplayText(std::current_exception()) << " Nothing was changed.\n";
        co_return CliExit::failed;
    }
}

const CliCommand::Registration reg {"edit",
    CliSpec {"ID FIELD=VALUE...",
        "Correct a stored document's fields; a corrected field is yours and no later reading replaces it. "
        "The fields are named as show prints them: kind (bill or eob), serviceDate (YYYY-MM-DD), provider, "
        "amountCents and amountDueCents (in dollars: 1234.50, $80, 1,234.50), codeType (CPT, HCPCS, DRG or "
        "OTHER), codes (99213, 80053-59, ...) and description; an empty value clears a field (not the "
        "service date). amount, amountDue and date may be written for amountCents, amountDueCents and "
        "serviceDate. A bad value fails the run (exit status 1) with its reason, and nothing is changed.",
        [](QCommandLineParser &p) {
            p.addPositionalArgument(QStringLiteral("ID"),
                QStringLiteral("The document's id, as list prints it (an EOB's begins with eob-)."));
            p.addPositionalArgument(QStringLiteral("FIELD=VALUE"),
                QStringLiteral("A field and its corrected value, e.g. amountCents=1234.50 or "
                               "serviceDate=2024-03-15 or \"provider=Harbor View Clinic\"."),
                QStringLiteral("FIELD=VALUE..."));
        }},
    runEdit};

} // namespace
