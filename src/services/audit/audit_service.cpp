/*
 * Runs the audit pipeline over every stored bill and EOB, and holds helpers that it and the flag
 * card share. runAudit opens an AuditFlagSet and records the run as failed, then awaits seven
 * stages in fixed order through _runStage; each stage writes its findings with createFlags into
 * the pending set. Only when every stage succeeds is the set committed and the run row rewritten
 * with totals. The last three stages share one EOB line match cached in m_lineMatches. m_log
 * collects timestamped lines that the progress callback, the run row and the notifications all
 * read.
 */
#include "services/audit/audit_service.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/daos/audit_flag_set.h"
#include "models/eob_fields.h"
#include "models/flag_type_table.h"
#include "models/visit_date.h"
#include "platform/stack_trace.h"
#include "services/audit/audit_notifications.h"
#include "services/audit/bill_cluster_detector.h"
#include "services/audit/code_pair_edit_detector.h"
#include "services/audit/eob_match_detector.h"
#include "services/audit/midnight_cache.h"
#include "services/audit/unbundling_rule_detector.h"
#include "services/parsing/bill_amount_reader.h"
#include "services/parsing/text_rules.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QTime>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kMatchLabel = QStringLiteral("Matching Bills ↔ EOBs...");
const QString kDuplicatesLabel = QStringLiteral("Detecting Duplicates...");
const QString kDoubleChargesLabel = QStringLiteral("Detecting Double Charges...");
const QString kRulesLabel = QStringLiteral("Applying Rules...");
const QString kShareLabel = QStringLiteral("Comparing Patient Shares...");
const QString kDeniedLabel = QStringLiteral("Checking Denied Services...");
const QString kNotOnEobLabel = QStringLiteral("Checking Services Against EOBs...");

// Bound by reference to the TextRules class text; providerPattern splices it between its own
// brackets, so it must hold character-class contents rather than a bracketed class.
const QString &kEcmaSpaceClass = TextRules::spaceClass();

// A keyword matched case-insensitively in ASCII only: PCRE's Unicode case folding would also let
// characters such as U+017F stand for "s".
QString asciiCaseless(const char *word)
{
    // "BY" becomes "[Bb][Yy]"; non-letters are appended raw, so a word passed here must carry no
    // regex metacharacters.
    QString out;
    for (const char *p = word; *p; ++p) {
        const QChar c = QLatin1Char(*p);
        if (c.isLetter())
            out += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

const QRegularExpression &providerPattern()
{
    // Built once on first use. The keyword alternation is followed by optional spaces, an optional
    // colon and more spaces, then the captured name. The name must start with an ASCII letter and
    // runs 3 to 51 characters, and the lazy quantifier stops at the first newline or the text's
    // end. So "Billed by: Valley Clinic\n" captures "Valley Clinic", while a longer run before its
    // line ends does not match there.
    static const QRegularExpression re = [] {
        const QString s = QStringLiteral("[") + kEcmaSpaceClass + QStringLiteral("]");
        const QString keywords = QStringLiteral("(?:") + asciiCaseless("PROVIDER") + QLatin1Char('|')
            + asciiCaseless("BILLED") + s + QStringLiteral("+") + asciiCaseless("BY") + QLatin1Char('|')
            + asciiCaseless("FACILITY") + QLatin1Char('|') + asciiCaseless("SERVICE") + s + QStringLiteral("+")
            + asciiCaseless("PROVIDER") + QLatin1Char(')');
        // "\z": the end of the text only, as "$" is outside multi-line mode in ECMAScript.
        return QRegularExpression(keywords + s + QStringLiteral("*:?") + s + QStringLiteral("*([A-Za-z][A-Za-z")
            + kEcmaSpaceClass + QStringLiteral("&.,]{2,50}?)(?:\\n|\\z)"));
    }();
    return re;
}

std::optional<nlohmann::ordered_json> decodeJsonObject(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Parsing with exceptions off yields a discarded value on bad JSON instead of throwing; that,
    // any non-object such as an array, and a missing text all give nullopt.
    auto doc = nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    return doc;
}

} // namespace

// ---- helpers --------------------------------------------------------------------------------------

std::optional<QDate> AuditService::_parseDate(const QString &text)
{
    const std::optional<QDate> date = VisitDate::parse(text);
    // The day arithmetic works on local midnights; a date without one is no date.
    if (!date || !QDateTime(*date, QTime(0, 0)).isValid())
        return std::nullopt;
    return date;
}

qint64 AuditService::dayDifference(const QDate &from, const QDate &to)
{
    // Both midnights are in milliseconds and integer division truncates toward zero, so any
    // remainder short of kDayMs is dropped, and a from later than to gives a negative count.
    return (MidnightCache::midnightMs(to) - MidnightCache::midnightMs(from)) / MidnightCache::kDayMs;
}

qint64 AuditService::amountTolerance(qint64 amountCents)
{
    // std::round takes halves away from zero; 50000 cents gives 5000, while 10000 cents gives 1000
    // and so ends at the floor of 2500, as does anything up to 25000 cents.
    const auto tenth = static_cast<qint64>(std::round(static_cast<double>(amountCents) * 0.1));
    return std::max<qint64>(tenth, 2500);
}

QString AuditService::_normalizeProvider(const QString &text)
{
    const QString lowered = TextRules::trimmed(text.toLower());
    // Every character outside a-z, 0-9 and white space becomes a space, then runs of white space
    // collapse to one space, so what remains is words of a-z0-9 separated by single spaces.
    QString collapsed;
    collapsed.reserve(lowered.size());
    bool inSpace = false;
    for (const QChar c : lowered) {
        const char16_t u = c.unicode();
        // Lowercasing comes first, so only a-z survive as letters; accented and other non-ASCII
        // letters turn into spaces like punctuation.
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (keep) {
            collapsed.append(c);
            inSpace = false;
        } else if (!inSpace) {
            collapsed.append(QLatin1Char(' '));
            inSpace = true;
        }
    }
    static const QHash<QString, QString> kWords {
        {QStringLiteral("ctr"), QStringLiteral("center")},
        {QStringLiteral("hosp"), QStringLiteral("hospital")},
        {QStringLiteral("med"), QStringLiteral("medical")},
        {QStringLiteral("assoc"), QStringLiteral("associates")},
        {QStringLiteral("grp"), QStringLiteral("group")},
        {QStringLiteral("prac"), QStringLiteral("practice")},
        {QStringLiteral("sys"), QStringLiteral("system")},
        {QStringLiteral("healthcare"), QStringLiteral("health care")},
    };
    // No replacement produces a word that a later one replaces, so a per-word lookup gives the
    // same text as the replacements applied one after the other.
    QStringList words = collapsed.split(QLatin1Char(' '));
    for (QString &w : words) {
        auto it = kWords.constFind(w);
        if (it != kWords.constEnd())
            w = *it;
    }
    // The split leaves an empty word where collapsed began or ended with a space, which matches no
    // entry, and the final trim removes the space it rejoins into; "St. Mary's Med Ctr" ends as
    // "st mary s medical center".
    return TextRules::trimmed(words.join(QLatin1Char(' ')));
}

std::optional<qint64> AuditService::_extractAmountFromEob(const EobsLocalData &eob)
{
    // Structured lines win when they decode to an object that holds a total; otherwise the raw
    // text's charges are read, and an EOB with neither gives nullopt.
    if (const auto doc = decodeJsonObject(eob.structuredLinesJson)) {
        if (const std::optional<qint64> total = EobFields::totalAmountCents(*doc))
            return total;
    }
    if (!eob.rawText)
        return std::nullopt;
    return BillAmountReader::chargesCents(*eob.rawText);
}

std::vector<BillsLocalData> AuditService::withServiceDatesOnly(std::vector<BillsLocalData> bills)
{
    for (BillsLocalData &bill : bills) {
        // The mark is only ever written as false; most rows do not hold the key at all.
        if (!bill.parsedFieldsJson || !bill.parsedFieldsJson->contains(QLatin1String("\"serviceDateRead\"")))
            continue;
        // The substring test only spares parsing for rows without the key; the parsed value
        // decides, and only a boolean false clears visitDateFull, so true, the string "false" or
        // unparsable JSON keep the date.
        const auto json = nlohmann::json::parse(bill.parsedFieldsJson->toStdString(), nullptr, false);
        if (!json.is_object())
            continue;
        const auto mark = json.find("serviceDateRead");
        if (mark != json.end() && mark->is_boolean() && !mark->get<bool>())
            bill.visitDateFull.clear();
    }
    return bills;
}

std::optional<QString> AuditService::_extractProviderFromEob(const EobsLocalData &eob)
{
    if (const auto doc = decodeJsonObject(eob.structuredLinesJson)) {
        // Keys are tried in this order and the first non-empty string wins, so provider beats
        // facility; non-string values are passed over, and the raw text is searched only when no
        // key qualifies.
        for (const char *key : {"provider", "facility", "billedBy", "serviceProvider"}) {
            const auto it = doc->find(key);
            if (it != doc->end() && it->is_string() && !it->get_ref<const std::string &>().empty())
                return QString::fromStdString(it->get<std::string>());
        }
    }
    if (eob.rawText) {
        const auto match = providerPattern().match(*eob.rawText);
        if (match.hasMatch())
            return TextRules::trimmed(match.captured(1));
    }
    return std::nullopt;
}

QString AuditService::_normalizeDescription(const QString &text)
{
    // Unlike _normalizeProvider this keeps punctuation and non-ASCII letters; it only lowercases
    // and turns each run of TextRules white space into one plain space, so "X-Ray\t\tChest"
    // becomes "x-ray chest".
    const QString lowered = TextRules::trimmed(text.toLower());
    QString out;
    out.reserve(lowered.size());
    bool inSpace = false;
    for (const QChar c : lowered) {
        if (TextRules::isSpace(c)) {
            if (!inSpace)
                out.append(QLatin1Char(' '));
            inSpace = true;
        } else {
            out.append(c);
            inSpace = false;
        }
    }
    return out;
}

nlohmann::ordered_json AuditService::dollars(qint64 cents)
{
    // 1999 cents becomes the JSON number 19.99, held as a double.
    return static_cast<double>(cents) / 100.0;
}

QString AuditService::secondsText(double seconds)
{
    // A tie at one decimal (x.x5 held exactly) happens only for multiples of 0.25; round those away
    // from zero, every other value by its exact binary value.
    const double quarters = seconds * 4.0;
    // 1.25 is 5 quarters, an odd whole number, so tenths is floor(12.5) + 1 = 13 and the text is
    // "1.3", and -1.25 gives "-1.3" through copysign. 0.5 is 2 quarters, even, so it falls through
    // as "0.5", and 1.2 is no whole number of quarters and formats normally.
    if (std::floor(quarters) == quarters && std::fmod(std::fabs(quarters), 2.0) == 1.0) {
        const double tenths = std::floor(std::fabs(seconds) * 10.0) + 1.0;
        return QString::number(std::copysign(tenths / 10.0, seconds), 'f', 1);
    }
    return QString::number(seconds, 'f', 1);
}

// ---- run ------------------------------------------------------------------------------------------

AuditService::AuditService(AppDatabase &database, NotificationService &notifications, LocalVaultService vault)
    : m_db(database),
      m_notifications(notifications),
      m_billsDao(database),
      m_flagsDao(database),
      m_rulesLoader(std::move(vault)),
      m_wait([](std::chrono::milliseconds ms) -> QCoro::Task<void> { co_await QCoro::sleepFor(ms); })
{
}

void AuditService::_appendLog(const QString &message)
{
    // Each line is stamped with the wall-clock time, as in "[14:03:07] Started: Applying
    // Rules...", and kept for logText and logLines.
    m_log.append(
        QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ") + message);
}

QCoro::Task<void> AuditService::runAudit(ProgressFn onProgress)
{
    // report skips a null callback; _runStage makes the same check on its own.
    const auto report = [&onProgress](double progress, const QString &label, const QString &log) {
        if (onProgress)
            onProgress(progress, label, log);
    };
    const QDateTime startedAt = QDateTime::currentDateTime();
    QElapsedTimer elapsed;
    elapsed.start();
    m_log.clear();
    _appendLog(QStringLiteral("🔍 Starting audit..."));

    std::exception_ptr error;
    // The new flags are written aside and replace the stored set only once every stage is done.
    AuditFlagSet flagSet(m_db);
    bool pending = false;
    // Every per-run field is reset here, so lineMatches recomputes against this run's data and
    // _saveAuditRun neither reuses an earlier run's id nor its failed mark.
    m_runId.reset();
    m_runFailed = false;
    m_lineMatches.reset();
    // The try only captures the error: C++ forbids co_await inside a handler, and the cleanup
    // below awaits the discard and the save.
    try {
        auto opening = flagSet.begin();
        co_await opening;
        // From here on a failure must drop the pending set.
        pending = true;
        _appendLog(QStringLiteral("✓ Cleared existing flags"));
        // Recorded as failed until it completes, so a run that is killed never reads as a result.
        auto recording = recordRunStart(startedAt);
        co_await recording;

        // Each stage reports progress on start and progress + step on success, with a step of 0.05
        // unless one is given: matching 0.15 to 0.20, duplicates 0.55 to 0.60, double charges 0.65
        // to 0.70 and rules 0.85 to 0.90. The line checks then go 0.90 to 0.93, 0.93 to 0.96 and
        // 0.96 to 0.99 before the final 1.0, and a stage that throws skips every later one.
        co_await _runStage(
            kMatchLabel, onProgress, [this] { return _matchBillsToEobs(); }, 0.15);
        co_await _runStage(
            kDuplicatesLabel, onProgress, [this] { return _detectDuplicates(); }, 0.55);
        co_await _runStage(
            kDoubleChargesLabel, onProgress, [this] { return _detectDoubleCharges(); }, 0.65);
        co_await _runStage(
            kRulesLabel, onProgress, [this] { return _applyRules(); }, 0.85);
        // The line checks share what is left before 1.0.
        co_await _runStage(
            kShareLabel, onProgress, [this] { return comparePatientShares(); }, 0.90, 0.03);
        co_await _runStage(
            kDeniedLabel, onProgress, [this] { return detectDeniedServices(); }, 0.93, 0.03);
        co_await _runStage(
            kNotOnEobLabel, onProgress, [this] { return detectServicesNotOnEob(); }, 0.96, 0.03);

        // The duration is taken before the commit, so it covers the stages but neither the swap
        // nor the re-read.
        const double seconds = static_cast<double>(elapsed.elapsed()) / 1000.0;
        auto swapping = flagSet.commit();
        co_await swapping;
        pending = false;
        // The total comes from the stored flags after the swap, not from the stages' own tallies.
        const std::vector<FlagsLocalData> flags = co_await m_flagsDao.getAllFlags();
        const auto total = static_cast<qint64>(flags.size());
        _appendLog(QStringLiteral("✅ Audit completed successfully"));
        _appendLog(QStringLiteral("📊 Total flags found: ") + QString::number(total));
        _appendLog(QStringLiteral("⏱️ Total duration: ") + secondsText(seconds) + QLatin1Char('s'));

        // m_runFailed is still false here, so the rewritten run row's summary carries no status.
        co_await _saveAuditRun(QDateTime::currentDateTime(), logText(), startedAt, total, seconds);
        AuditNotifications::pushFindings(m_notifications, flags);
        report(1.0, QStringLiteral("Complete!"), logText());
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;

    if (pending) {
        // The stored flags stay as the last complete run left them.
        try {
            auto dropping = flagSet.discard();
            co_await dropping;
        } catch (...) {
            DebugLog::write(QStringLiteral("⚠️ Could not drop the unfinished audit flags: ")
                + exceptionDisplayText(std::current_exception()));
        }
    }
    // Set before _saveAuditRun so the saved row keeps "status":"failed" with 0 flags, replacing
    // the start row when recordRunStart wrote one.
    m_runFailed = true;
    const QString text = exceptionDisplayText(error);
    const double seconds = static_cast<double>(elapsed.elapsed()) / 1000.0;
    _appendLog(QStringLiteral("❌ Audit failed: ") + text);
    _appendLog(QStringLiteral("⏱️ Failed after: ") + secondsText(seconds) + QLatin1Char('s'));
    // C++ exceptions carry no trace of where they were raised; this is the trace of the handler.
    DebugLog::write(QStringLiteral("Audit error stack trace: ") + StackTrace::current());
    co_await _saveAuditRun(QDateTime::currentDateTime(), logText(), startedAt, 0, seconds);
    AuditNotifications::pushFailure(m_notifications, text);
    report(1.0, QStringLiteral("Error"), logText());
    // After logging, saving and notifying, the caller still receives the original exception.
    std::rethrow_exception(error);
}

QCoro::Task<void> AuditService::_runStage(
    QString label, const ProgressFn &onProgress, std::function<QCoro::Task<void>()> stage, double progress, double step)
{
    // This timer gives the per-stage time in the log; the whole run's time comes from runAudit's
    // own timer.
    QElapsedTimer timer;
    timer.start();
    _appendLog(QStringLiteral("Started: ") + label);
    if (onProgress)
        onProgress(progress, label, logText());
    std::exception_ptr error;
    try {
        co_await stage();
    } catch (...) {
        error = std::current_exception();
    }
    // The elapsed time is logged on both paths; on error the exception is rethrown after its log
    // line, and progress + step is never reported.
    const QString seconds = secondsText(static_cast<double>(timer.elapsed()) / 1000.0);
    if (error) {
        _appendLog(QStringLiteral("⚠️ Error in ") + label + QStringLiteral(" after ") + seconds
            + QStringLiteral("s: ") + exceptionDisplayText(error));
        std::rethrow_exception(error);
    }
    _appendLog(
        QStringLiteral("Finished: ") + label + QStringLiteral(" (completed in ") + seconds + QStringLiteral("s)"));
    if (onProgress)
        onProgress(progress + step, label, logText());
}

QCoro::Task<void> AuditService::_createFlag(
    qint64 billId, nlohmann::ordered_json details, QString flagType, double score)
{
    // A single flag goes through the same batched, retried insert as a whole stage's list.
    std::vector<PendingFlag> one;
    one.push_back(PendingFlag {billId, std::move(details), std::move(flagType), score});
    co_await createFlags(std::move(one));
}

QCoro::Task<void> AuditService::createFlags(std::vector<PendingFlag> flags)
{
    std::vector<FlagsLocalCompanion> rows;
    rows.reserve(flags.size());
    for (const PendingFlag &f : flags) {
        FlagsLocalCompanion row;
        row.billId = f.billId;
        row.flagType = f.flagType;
        row.score = f.score;
        // The dump is compact (indent -1), keeps non-ASCII as is and replaces invalid UTF-8
        // instead of throwing, so one malformed detail string cannot abort the write.
        row.detailsJson
            = QString::fromStdString(f.details.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        rows.push_back(std::move(row));
    }
    // The source flags are released once converted, before the possibly retried insert is awaited.
    flags.clear();
    auto write = m_flagsDao.insertFlags(std::move(rows), m_wait);
    co_await std::move(write);
}

namespace {
// A failed run carries "status":"failed" after the counts; a complete one has no status.
QString stageSummaryText(qint64 totalFlags, bool failed)
{
    // ordered_json keeps these keys in insertion order, so stageSummaryText(3, false) dumps
    // {"stage1":…,"stage2":…,"stage3":…,"totalFlags":3}.
    nlohmann::ordered_json summary;
    summary["stage1"] = "Matching Bills ↔ EOBs";
    summary["stage2"] = "Detecting Duplicates";
    summary["stage3"] = "Applying Rules";
    summary["totalFlags"] = totalFlags;
    if (failed)
        summary["status"] = "failed";
    return QString::fromStdString(summary.dump());
}
} // namespace

QCoro::Task<void> AuditService::recordRunStart(QDateTime startedAt)
{
    // The start row carries 0 flags, the failed status and the log so far, and sets no completion
    // time or duration; _saveAuditRun rewrites it.
    AuditRunsLocalCompanion row;
    row.startedAt = startedAt;
    row.totalFlagsFound = 0;
    row.stageSummary = stageSummaryText(0, true);
    row.logText = logText();
    QFuture<qint64> inserted
        = m_db.run([row = std::move(row)](SqlConnection &c) { return Tables::insertAuditRun(c, row); });
    try {
        m_runId = co_await inserted;
    } catch (...) {
        // Not fatal: _saveAuditRun tries again at the end and reports a failure there.
        m_runId.reset();
    }
}

QCoro::Task<void> AuditService::_saveAuditRun(
    QDateTime completedAt, QString logText, QDateTime startedAt, qint64 totalFlags, double durationSeconds)
{
    AuditRunsLocalCompanion row;
    row.startedAt = startedAt;
    row.completedAt = completedAt;
    row.totalFlagsFound = totalFlags;
    row.stageSummary = stageSummaryText(totalFlags, m_runFailed);
    row.logText = logText;
    row.durationSeconds = durationSeconds;
    // The future is made outside the co_await expression: g++ 12 mishandles the lifetime of a
    // capturing lambda temporary there.
    QFuture<qint64> inserted = m_db.run([row = std::move(row), runId = m_runId](SqlConnection &c) mutable {
        // Without a start row, whether recordRunStart failed or never ran, a fresh row is
        // inserted.
        if (!runId)
            return Tables::insertAuditRun(c, row);
        // The row written at the start is replaced under the same id.
        SqlTransaction tx(c);
        // The delete and the insert under the kept id share one transaction, which is committed
        // only after both have run.
        c.execute(QStringLiteral("DELETE FROM \"audit_runs_local\" WHERE \"id\" = ?"), {*runId});
        row.id = *runId;
        const qint64 id = Tables::insertAuditRun(c, row);
        tx.commit();
        return id;
    });
    std::exception_ptr error;
    try {
        co_await inserted;
    } catch (...) {
        error = std::current_exception();
    }
    // A failed save only reaches the debug log: it neither fails the run nor replaces the error
    // that runAudit rethrows.
    if (error)
        DebugLog::write(QStringLiteral("⚠️ Failed to save audit run history: ") + exceptionDisplayText(error));
}

// ---- stage 1: bill-to-EOB matching ----------------------------------------------------------------

QCoro::Task<void> AuditService::_matchBillsToEobs()
{
    using Both = std::pair<std::vector<BillsLocalData>, std::vector<EobsLocalData>>;
    // Bills and EOBs are read in one database call, and the bills then lose any date that no
    // service date was read for before matching.
    QFuture<Both> read = m_db.run([](SqlConnection &c) {
        return Both {Tables::selectBills(c), Tables::selectEobs(c)};
    });
    const Both data = co_await read;
    const std::vector<BillsLocalData> bills = withServiceDatesOnly(data.first);
    const std::vector<EobsLocalData> &eobs = data.second;
    _appendLog(QStringLiteral("📋 Processing ") + QString::number(bills.size()) + QStringLiteral(" bills and ")
        + QString::number(eobs.size()) + QStringLiteral(" EOBs"));
    // EobMatchDetector does the matching; this stage writes its flags and logs its counts, adding
    // the missing and mismatch lines only when they are nonzero.
    MatchOutcome outcome = EobMatchDetector::detect(bills, eobs);
    co_await createFlags(std::move(outcome.flags));
    _appendLog(QStringLiteral("✓ Matched ") + QString::number(outcome.matched) + QStringLiteral(" of ")
        + QString::number(bills.size()) + QStringLiteral(" bills"));
    if (outcome.missing > 0)
        _appendLog(QStringLiteral("⚠️ Found ") + QString::number(outcome.missing)
            + QStringLiteral(" bills with missing EOBs"));
    if (outcome.mismatched > 0)
        _appendLog(QStringLiteral("⚠️ Found ") + QString::number(outcome.mismatched)
            + QStringLiteral(" bills with amount mismatches"));
}

// ---- stages 2 and 3: duplicates and double charges ------------------------------------------------

QCoro::Task<void> AuditService::_detectDuplicates()
{
    // Bills are re-read for this stage and filtered as in matching, so an upload day is never
    // treated as a service date.
    std::vector<BillsLocalData> stored = co_await m_billsDao.getAllBills();
    const std::vector<BillsLocalData> bills = withServiceDatesOnly(std::move(stored));
    _appendLog(QStringLiteral("📋 Checking ") + QString::number(bills.size()) + QStringLiteral(" bills for duplicates"));
    qint64 total = 0;
    co_await createFlags(BillClusterDetector::detect(bills, BillClusterDetector::Kind::duplicates, total));
    // The log halves the detector's total by integer division to count pairs: 6 gives 3, and 5
    // gives 2.
    _appendLog(total == 0
            ? QStringLiteral("✓ No duplicates detected")
            : QStringLiteral("⚠️ Found ") + QString::number(total / 2) + QStringLiteral(" duplicate pairs"));
}

QCoro::Task<void> AuditService::_detectDoubleCharges()
{
    std::vector<BillsLocalData> stored = co_await m_billsDao.getAllBills();
    const std::vector<BillsLocalData> bills = withServiceDatesOnly(std::move(stored));
    _appendLog(
        QStringLiteral("📋 Checking ") + QString::number(bills.size()) + QStringLiteral(" bills for double charges"));
    qint64 total = 0;
    co_await createFlags(BillClusterDetector::detect(bills, BillClusterDetector::Kind::doubleCharges, total));
    _appendLog(total == 0 ? QStringLiteral("✓ No double charges detected")
                          : QStringLiteral("⚠️ Found ") + QString::number(total / 2)
                + QStringLiteral(" potential double charge pairs"));
}

// ---- stage 4: unbundling rules --------------------------------------------------------------------

QCoro::Task<void> AuditService::_applyRules()
{
    // The rules folder is read once per run here; its count feeds rulesLoaded(), and each invalid
    // file's error is logged under the skip line.
    const RulesLoader::LoadResult loaded = co_await m_rulesLoader.loadRulesWithErrors();
    m_rulesLoaded = loaded.ruleCount();
    _appendLog(
        QStringLiteral("📋 Loaded ") + QString::number(m_rulesLoaded) + QStringLiteral(" rules from _Rules directory"));
    if (loaded.skippedFiles > 0) {
        _appendLog(QStringLiteral("⚠️ Skipped ") + QString::number(loaded.skippedFiles)
            + QStringLiteral(" invalid rule file(s)"));
        for (const QString &e : loaded.errors)
            _appendLog(QStringLiteral("   - ") + e);
    }
    // When nothing is loaded, the bills are not read and neither detector runs.
    if (m_rulesLoaded == 0) {
        _appendLog(QStringLiteral("⚠️ No rules found. Create CSV/JSON files in _Rules directory."));
        co_return;
    }
    const std::vector<BillsLocalData> bills = co_await m_billsDao.getAllBills();
    std::vector<PendingFlag> flags = UnbundlingRuleDetector::detect(bills, loaded.rules);
    // Code-pair edit flags are appended after the unbundling flags, so they are written in that
    // order.
    std::vector<PendingFlag> editFlags = CodePairEditDetector::detect(bills, loaded.editTables);
    flags.insert(flags.end(), std::make_move_iterator(editFlags.begin()), std::make_move_iterator(editFlags.end()));
    const auto count = flags.size();
    co_await createFlags(std::move(flags));
    _appendLog(count == 0
            ? QStringLiteral("✓ No rule violations detected")
            : QStringLiteral("⚠️ Found ") + QString::number(count) + QStringLiteral(" bills with rule violations"));
}

// ---- stages 5 to 7: the bills' services against their EOBs' lines -----------------------------------

QCoro::Task<const EobLineMatchDetector::Outcome *> AuditService::lineMatches()
{
    // Whichever of the three line stages runs first reads both tables and caches the outcome, and
    // the others reuse it; runAudit clears the cache at the start of each run so it never carries
    // over.
    if (!m_lineMatches) {
        using Both = std::pair<std::vector<BillsLocalData>, std::vector<EobsLocalData>>;
        QFuture<Both> read = m_db.run([](SqlConnection &c) {
            return Both {Tables::selectBills(c), Tables::selectEobs(c)};
        });
        const Both data = co_await read;
        m_lineMatches = EobLineMatchDetector::detect(withServiceDatesOnly(data.first), data.second);
        _appendLog(QStringLiteral("📋 ") + QString::number(m_lineMatches->billsWithEobs)
            + QStringLiteral(" bills have EOBs of their provider; ") + QString::number(m_lineMatches->servicesMatched)
            + QStringLiteral(" of ") + QString::number(m_lineMatches->servicesBilled)
            + QStringLiteral(" billed services found on EOB lines"));
    }
    // The pointer is into m_lineMatches and stays valid until the next runAudit resets it.
    co_return &*m_lineMatches;
}

QCoro::Task<void> AuditService::comparePatientShares()
{
    const EobLineMatchDetector::Outcome *matches = co_await lineMatches();
    const auto count = matches->shareFlags.size();
    // createFlags takes its vector by value, so this passes a copy and the cached outcome stays
    // whole for the other stages.
    co_await createFlags(matches->shareFlags);
    _appendLog(count == 0 ? QStringLiteral("✓ No bills ask more than the EOB's patient share")
                          : QStringLiteral("⚠️ Found ") + QString::number(count)
                + QStringLiteral(" bills asking more than the EOB's patient share"));
}

QCoro::Task<void> AuditService::detectDeniedServices()
{
    const EobLineMatchDetector::Outcome *matches = co_await lineMatches();
    const auto count = matches->deniedFlags.size();
    co_await createFlags(matches->deniedFlags);
    _appendLog(count == 0
            ? QStringLiteral("✓ No denied services detected")
            : QStringLiteral("⚠️ Found ") + QString::number(count) + QStringLiteral(" denied services"));
}

QCoro::Task<void> AuditService::detectServicesNotOnEob()
{
    const EobLineMatchDetector::Outcome *matches = co_await lineMatches();
    const auto count = matches->notOnEobFlags.size();
    co_await createFlags(matches->notOnEobFlags);
    _appendLog(count == 0 ? QStringLiteral("✓ Every billed service is on its EOB")
                          : QStringLiteral("⚠️ Found ") + QString::number(count)
                + QStringLiteral(" billed services not on any EOB"));
}

// Reached by tests through AuditServiceTestAccess; it calls the same unbundling detector as
// _applyRules, without the code-pair edits.
std::vector<AuditService::PendingFlag> AuditService::ruleFlags(
    const std::vector<BillsLocalData> &bills, const std::vector<Rule> &rules)
{
    return UnbundlingRuleDetector::detect(bills, rules);
}
