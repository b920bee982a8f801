/*
 * Runs the audit as four stages in a fixed order. Each stage reads bills (and EOBs for matching),
 * derives flags with a static helper that has no database access, and writes those flags in
 * retried batches. runAudit opens an AuditFlagSet and records a provisional run row first, drives
 * each stage through _runStage for logging and progress, then commits the set, saves the run
 * history and pushes notifications. On failure it discards the pending set, saves a failed run,
 * notifies, and rethrows. m_log collects the timestamped lines that go into progress reports and
 * the saved run.
 */
#include "services/audit_service.h"

#include "base/app_exception.h"
#include "database/daos/audit_flag_set.h"
#include "services/audit_text.h"
#include "base/debug_log.h"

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

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define TALLYWICK_HAVE_EXECINFO 1
#endif

namespace {

// Milliseconds in 24 hours; day counts here divide the gap between local midnights by it and
// truncate.
constexpr qint64 kDayMs = 86400000;
// The ±3-day window used both when matching bills to EOBs and when pairing bills inside a cluster.
constexpr qint64 kWindowDays = 3;
// Flags per transaction: large enough that a 10,000-bill audit needs few round trips, small
// enough that other users of the database worker are not held up for long.
constexpr std::size_t kFlagBatch = 500;

// Stage labels appear in progress reports and in each stage's start, finish and error log lines.
const QString kMatchLabel = QStringLiteral("Matching Bills ↔ EOBs...");
const QString kDuplicatesLabel = QStringLiteral("Detecting Duplicates...");
const QString kDoubleChargesLabel = QStringLiteral("Detecting Double Charges...");
const QString kRulesLabel = QStringLiteral("Applying Rules...");

// UTF-8 bytes, because the JSON library holds std::string.
std::string utf8(const QString &s) { return s.toStdString(); }

// An absent optional becomes JSON null; a present one becomes its text, even when that text is
// empty.
nlohmann::ordered_json textOrNull(const std::optional<QString> &s)
{
    return s ? nlohmann::ordered_json(utf8(*s)) : nlohmann::ordered_json(nullptr);
}

// A decimal integer: an optional "+" and ASCII digits. Parts beyond any representable date are
// refused so that the day arithmetic below cannot overflow.
std::optional<qint64> parseDecimal(QStringView s)
{
    qsizetype i = 0;
    if (!s.isEmpty() && s[0] == QLatin1Char('+'))
        i = 1;
    // An empty part, or a lone "+", is not a number.
    if (i == s.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c - u'0');
        // The cap is checked after every digit, so v stays below about 10^13 and the multiply
        // cannot overflow; leading zeros are accepted, so "0007" gives 7.
        if (v > 1'000'000'000'000LL)
            return std::nullopt;
    }
    return v;
}

// Rounds toward negative infinity: floorDiv(-1, 12) is -1 where plain division gives 0, which
// _parseDate needs for month 0.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Milliseconds since the epoch of the date's start in local time.
qint64 midnightMs(const QDate &date) { return QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch(); }

// Local midnights of many dates; a time-zone lookup per distinct date only.
class MidnightCache {
public:
    qint64 operator()(const QDate &date)
    {
        const qint64 jd = date.toJulianDay();
        auto it = m_ms.constFind(jd);
        if (it != m_ms.constEnd())
            return *it;
        const qint64 ms = midnightMs(date);
        m_ms.insert(jd, ms);
        return ms;
    }
    // Unreadable text yields nullopt and adds nothing to the cache.
    std::optional<qint64> parse(const QString &text)
    {
        const auto date = AuditService::_parseDate(text);
        if (!date)
            return std::nullopt;
        return (*this)(*date);
    }

private:
    QHash<qint64, qint64> m_ms;
};

// Within the window when the whole days elapsed, truncated toward zero, are at most three.
bool withinWindow(qint64 aMs, qint64 bMs)
{
    const qint64 diff = bMs - aMs;
    // For example, a gap of 3 days and 23 hours truncates to 3 and passes, while exactly 4 days
    // fails.
    return (diff < 0 ? -diff : diff) / kDayMs <= kWindowDays;
}

// ECMAScript "\s" spelled out for PCRE, which would otherwise use a different set.
const QString kEcmaSpaceClass = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

// A keyword matched case-insensitively in ASCII only: PCRE's Unicode case folding would also let
// characters such as U+017F stand for "s".
QString asciiCaseless(const char *word)
{
    // For example, "BY" becomes "[Bb][Yy]"; characters that are not letters, such as spaces, are
    // copied unchanged.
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

const QRegularExpression &amountPattern()
{
    // An optional "$" and spaces, then group 1 holds 1 to 3 digits, optional comma-separated
    // groups of three, and optional two-digit cents; "$ 1,234.56" captures "1,234.56".
    static const QRegularExpression re(QStringLiteral("\\$?[") + kEcmaSpaceClass
                                       + QStringLiteral("]*([0-9]{1,3}(?:,[0-9]{3})*(?:\\.[0-9]{2})?)"));
    return re;
}

const QRegularExpression &providerPattern()
{
    // Built once on first use. A keyword, then an optional colon, then group 1: a letter followed
    // by 2 to 50 letters, spaces, "&", "." or ",", taken lazily up to the first newline or the end
    // of the text. For example, "Provider: Acme Clinic" followed by a newline captures "Acme
    // Clinic".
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

// Parsing reports failure instead of throwing; absent text, malformed JSON, and a top level that
// is not an object, such as an array, all yield nullopt.
std::optional<nlohmann::ordered_json> decodeJsonObject(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    auto doc = nlohmann::ordered_json::parse(utf8(*text), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    return doc;
}

QString stackTrace()
{
#ifdef TALLYWICK_HAVE_EXECINFO
    // At most 64 frames, one symbol line each. The symbol array must be released with free. The
    // trace is empty when execinfo.h is absent or symbols cannot be produced.
    void *frames[64];
    const int n = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, n);
    if (!symbols)
        return {};
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines.append(QString::fromLocal8Bit(symbols[i]));
    free(symbols);
    return lines.join(QLatin1Char('\n'));
#else
    return {};
#endif
}

// Two flag types get a spelled-out title; any other type is shown as its raw type string.
QString flagTitle(const QString &type)
{
    if (type == QLatin1String("MISSING_EOB"))
        return QStringLiteral("Missing EOB");
    if (type == QLatin1String("DOUBLE_CHARGE"))
        return QStringLiteral("Double Charge");
    return type;
}

// Each notification gets a fresh UUID without braces and the current local time.
AppNotification makeNotification(QString title, QString message, NotificationChannel channel,
                                 NotificationPriority priority, std::optional<nlohmann::ordered_json> meta = std::nullopt)
{
    return AppNotification(QUuid::createUuid().toString(QUuid::WithoutBraces), std::move(title), std::move(message),
                           channel, priority, QDateTime::currentDateTime(), false, false, std::move(meta));
}

} // namespace

// ---- helpers --------------------------------------------------------------------------------------

std::optional<QDate> AuditService::_parseDate(const QString &text)
{
    // Takes exactly three parts separated by "-", as year, month and day; any sign other than one
    // leading "+", or any other character, rejects the text.
    const auto parts = QStringView(text).split(QLatin1Char('-'));
    if (parts.size() != 3)
        return std::nullopt;
    const auto year = parseDecimal(parts[0]);
    const auto month = parseDecimal(parts[1]);
    const auto day = parseDecimal(parts[2]);
    if (!year || !month || !day)
        return std::nullopt;
    // Calendar arithmetic: month 13 is January of the next year, day 0 the last of the previous month.
    const qint64 m0 = *month - 1;
    // floorDiv splits m0 into whole years and a month from 0 to 11: month 13 (m0 = 12) adds a year
    // and gives m = 1, and month 0 (m0 = -1) subtracts a year and gives m = 12.
    const qint64 y = *year + floorDiv(m0, 12);
    const qint64 m = m0 - floorDiv(m0, 12) * 12 + 1;
    // The Gregorian-to-Julian-day formula for the first of month m in year y, counting from March,
    // so a is 1 for January and February and 0 otherwise.
    const qint64 a = (14 - m) / 12;
    const qint64 yy = y + 4800 - a;
    const qint64 mm = m + 12 * a - 3;
    const qint64 firstOfMonth =
        1 + (153 * mm + 2) / 5 + 365 * yy + floorDiv(yy, 4) - floorDiv(yy, 100) + floorDiv(yy, 400) - 32045;
    // Adding day - 1 lets the day run into later months, so day 32 of a 31-day month becomes the
    // 1st of the next month.
    const QDate date = QDate::fromJulianDay(firstOfMonth + *day - 1);
    // Rejects Julian days QDate cannot hold, and dates whose local midnight QDateTime reports as
    // invalid.
    if (!date.isValid() || !QDateTime(date, QTime(0, 0)).isValid())
        return std::nullopt;
    return date;
}

qint64 AuditService::dayDifference(const QDate &from, const QDate &to)
{
    // Whole days between the local midnights, truncated toward zero, and negative when to is
    // earlier than from.
    return (midnightMs(to) - midnightMs(from)) / kDayMs;
}

qint64 AuditService::amountTolerance(qint64 amountCents)
{
    // Ten percent of the amount, rounded half away from zero, but never below 2500 cents. For
    // example, 40000 cents gives 4000, and 10000 cents gives 2500 because 1000 is under the floor;
    // a negative amount always gets 2500.
    const auto tenth = static_cast<qint64>(std::round(static_cast<double>(amountCents) * 0.1));
    return std::max<qint64>(tenth, 2500);
}

QString AuditService::_normalizeProvider(const QString &text)
{
    const QString lowered = AuditText::trimmed(text.toLower());
    // Every character outside a-z, 0-9 and white space becomes a space, then runs of white space
    // collapse to one space, so what remains is words of a-z0-9 separated by single spaces.
    QString collapsed;
    collapsed.reserve(lowered.size());
    bool inSpace = false;
    for (const QChar c : lowered) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (keep) {
            collapsed.append(c);
            inSpace = false;
        } else if (!inSpace) {
            collapsed.append(QLatin1Char(' '));
            inSpace = true;
        }
    }
    // Whole-word expansions only; for example, "St. Mary's Med Ctr" becomes "st mary s medical
    // center", and "healthcare" becomes two words.
    static const QHash<QString, QString> kWords{
        {QStringLiteral("ctr"), QStringLiteral("center")},       {QStringLiteral("hosp"), QStringLiteral("hospital")},
        {QStringLiteral("med"), QStringLiteral("medical")},      {QStringLiteral("assoc"), QStringLiteral("associates")},
        {QStringLiteral("grp"), QStringLiteral("group")},        {QStringLiteral("prac"), QStringLiteral("practice")},
        {QStringLiteral("sys"), QStringLiteral("system")},       {QStringLiteral("healthcare"), QStringLiteral("health care")},
    };
    // No replacement produces a word that a later one replaces, so a per-word lookup gives the
    // same text as the replacements applied one after the other.
    QStringList words = collapsed.split(QLatin1Char(' '));
    for (QString &w : words) {
        auto it = kWords.constFind(w);
        if (it != kWords.constEnd())
            w = *it;
    }
    // The final trim drops the single space a leading or trailing separator leaves, as in
    // "(clinic)"; text with no letters or digits becomes empty.
    return AuditText::trimmed(words.join(QLatin1Char(' ')));
}

std::optional<qint64> AuditService::_extractAmountFromEob(const EobsLocalData &eob)
{
    // A numeric totalAmount in the structured JSON wins and is converted to cents by rounding, so
    // 12.5 gives 1250. When it is missing, is not a number, or the JSON is unusable, the largest
    // amount in the raw text is used instead.
    if (const auto doc = decodeJsonObject(eob.structuredLinesJson)) {
        const auto it = doc->find("totalAmount");
        if (it != doc->end() && it->is_number())
            return static_cast<qint64>(std::llround(it->get<double>() * 100.0));
    }
    if (!eob.rawText)
        return std::nullopt;
    // The largest of every amount found in the raw text, with commas removed before conversion;
    // "$1,200.00" and "$300" give 120000 cents.
    std::optional<double> largest;
    auto matches = amountPattern().globalMatch(*eob.rawText);
    while (matches.hasNext()) {
        const auto match = matches.next();
        QString number = match.captured(1);
        number.remove(QLatin1Char(','));
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (ok && (!largest || value > *largest))
            largest = value;
    }
    if (!largest)
        return std::nullopt;
    return static_cast<qint64>(std::llround(*largest * 100.0));
}

std::optional<QString> AuditService::_extractProviderFromEob(const EobsLocalData &eob)
{
    if (const auto doc = decodeJsonObject(eob.structuredLinesJson)) {
        // The keys are tried in this order, and the first holding a non-empty string wins; an
        // empty or non-string value moves on to the next key, and then to the raw-text pattern.
        for (const char *key : {"provider", "facility", "billedBy", "serviceProvider"}) {
            const auto it = doc->find(key);
            if (it != doc->end() && it->is_string() && !it->get_ref<const std::string &>().empty())
                return QString::fromStdString(it->get<std::string>());
        }
    }
    if (eob.rawText) {
        const auto match = providerPattern().match(*eob.rawText);
        // Trimming removes spaces that the lazy match keeps before the newline; the result is
        // never empty because the capture starts with a letter.
        if (match.hasMatch())
            return AuditText::trimmed(match.captured(1));
    }
    return std::nullopt;
}

QString AuditService::_normalizeDescription(const QString &text)
{
    // Unlike _normalizeProvider, this keeps punctuation and only lowercases, trims and collapses
    // each run of white space to one space; "  Office\tVisit " gives "office visit".
    const QString lowered = AuditText::trimmed(text.toLower());
    QString out;
    out.reserve(lowered.size());
    bool inSpace = false;
    for (const QChar c : lowered) {
        if (AuditText::isEcmaSpace(c)) {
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

// Cents as a JSON double, so 1999 becomes 19.99.
nlohmann::ordered_json AuditService::dollars(qint64 cents) { return static_cast<double>(cents) / 100.0; }

QString AuditService::secondsText(double seconds)
{
    // A tie at one decimal (x.x5 held exactly) happens only for multiples of 0.25; round those away
    // from zero, every other value by its exact binary value.
    const double quarters = seconds * 4.0;
    // For example, 1.25 gives quarters = 5, which is odd, so tenths = floor(12.5) + 1 = 13 and the
    // text is "1.3"; -1.25 gives "-1.3"; 1.5 gives quarters = 6, which is not a tie, and prints
    // "1.5".
    if (std::floor(quarters) == quarters && std::fmod(std::fabs(quarters), 2.0) == 1.0) {
        const double tenths = std::floor(std::fabs(seconds) * 10.0) + 1.0;
        return QString::number(std::copysign(tenths / 10.0, seconds), 'f', 1);
    }
    return QString::number(seconds, 'f', 1);
}

// ---- run ------------------------------------------------------------------------------------------

AuditService::AuditService(AppDatabase &database, NotificationService &notifications, LocalVaultService vault)
    : m_db(database), m_notifications(notifications), m_billsDao(database), m_eobsDao(database), m_flagsDao(database),
      m_rulesLoader(std::move(vault)),
      m_wait([](std::chrono::milliseconds ms) -> QCoro::Task<void> { co_await QCoro::sleepFor(ms); })
{
}

void AuditService::_appendLog(const QString &message)
{
    // Each line is prefixed with the local wall-clock time as [HH:mm:ss].
    m_log.append(QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ")
                 + message);
}

QCoro::Task<void> AuditService::runAudit(ProgressFn onProgress)
{
    // onProgress may be empty, and then no progress is reported.
    const auto report = [&onProgress](double progress, const QString &label, const QString &log) {
        if (onProgress)
            onProgress(progress, label, log);
    };
    const QDateTime startedAt = QDateTime::currentDateTime();
    QElapsedTimer elapsed;
    elapsed.start();
    // Each run starts with an empty log, so the saved text holds only this run.
    m_log.clear();
    _appendLog(QStringLiteral("🔍 Starting audit..."));

    // co_await is not allowed inside a catch handler, so the exception is kept here and handled
    // after the try block.
    std::exception_ptr error;
    // The new flags are written aside and replace the stored set only once every stage is done.
    AuditFlagSet flagSet(m_db);
    // True only between a successful begin and a successful commit; it decides whether a failure
    // must discard the pending flags.
    bool pending = false;
    // Reset first, so _saveAuditRun inserts a new row if _recordRunStart fails. m_runFailed stays
    // false until the failure path sets it, and _saveAuditRun reads it to choose the summary.
    m_runId.reset();
    m_runFailed = false;
    try {
        auto opening = flagSet.begin();
        co_await opening;
        pending = true;
        _appendLog(QStringLiteral("✓ Cleared existing flags"));
        // Recorded as failed until it completes, so a run that is killed never reads as a result.
        auto recording = _recordRunStart(startedAt);
        co_await recording;

        // The numbers are the progress at each stage's start, and _runStage adds 0.05 when a stage
        // finishes, so matching reports 0.15 and then 0.20. The first stage that throws ends the
        // run.
        co_await _runStage(kMatchLabel, onProgress, [this] { return _matchBillsToEobs(); }, 0.15);
        co_await _runStage(kDuplicatesLabel, onProgress, [this] { return _detectDuplicates(); }, 0.55);
        co_await _runStage(kDoubleChargesLabel, onProgress, [this] { return _detectDoubleCharges(); }, 0.65);
        co_await _runStage(kRulesLabel, onProgress, [this] { return _applyRules(); }, 0.85);

        // Measured before the commit, so the duration leaves out the swap and the history save.
        const double seconds = static_cast<double>(elapsed.elapsed()) / 1000.0;
        auto swapping = flagSet.commit();
        co_await swapping;
        pending = false;
        // The total comes from reading back every stored flag after the commit, not from the
        // counts the stages logged.
        const std::vector<FlagsLocalData> flags = co_await m_flagsDao.getAllFlags();
        const auto total = static_cast<qint64>(flags.size());
        _appendLog(QStringLiteral("✅ Audit completed successfully"));
        _appendLog(QStringLiteral("📊 Total flags found: ") + QString::number(total));
        _appendLog(QStringLiteral("⏱️ Total duration: ") + secondsText(seconds) + QLatin1Char('s'));

        // m_runFailed is still false here, so the saved summary has no status.
        co_await _saveAuditRun(QDateTime::currentDateTime(), logText(), startedAt, total, seconds);
        _pushAuditNotifications(flags);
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
            // A failed discard is only logged, so the error that is rethrown stays the original
            // one.
            DebugLog::write(QStringLiteral("⚠️ Could not drop the unfinished audit flags: ")
                            + exceptionDisplayText(std::current_exception()));
        }
    }
    m_runFailed = true;
    const QString text = exceptionDisplayText(error);
    const double seconds = static_cast<double>(elapsed.elapsed()) / 1000.0;
    _appendLog(QStringLiteral("❌ Audit failed: ") + text);
    _appendLog(QStringLiteral("⏱️ Failed after: ") + secondsText(seconds) + QLatin1Char('s'));
    // C++ exceptions carry no trace of where they were raised; this is the trace of the handler.
    DebugLog::write(QStringLiteral("Audit error stack trace: ") + stackTrace());
    // A failed run is saved with zero flags, and m_runFailed makes its summary carry
    // "status":"failed".
    co_await _saveAuditRun(QDateTime::currentDateTime(), logText(), startedAt, 0, seconds);
    m_notifications.push(makeNotification(QStringLiteral("Audit failed"), QStringLiteral("Error: ") + text,
                                          NotificationChannel::audit, NotificationPriority::high));
    report(1.0, QStringLiteral("Error"), logText());
    // Rethrown only after logging, saving and notifying, so the caller still sees the original
    // exception.
    std::rethrow_exception(error);
}

// label and stage are taken by value so they stay alive in the coroutine frame across the await.
// Each stage is timed on its own, and its error is logged with that time and then rethrown
// unchanged.
QCoro::Task<void> AuditService::_runStage(QString label, const ProgressFn &onProgress,
                                          std::function<QCoro::Task<void>()> stage, double progress)
{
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
    const QString seconds = secondsText(static_cast<double>(timer.elapsed()) / 1000.0);
    if (error) {
        _appendLog(QStringLiteral("⚠️ Error in ") + label + QStringLiteral(" after ") + seconds + QStringLiteral("s: ")
                   + exceptionDisplayText(error));
        std::rethrow_exception(error);
    }
    _appendLog(QStringLiteral("Finished: ") + label + QStringLiteral(" (completed in ") + seconds + QStringLiteral("s)"));
    if (onProgress)
        onProgress(progress + 0.05, label, logText());
}

// A single flag goes through the same batched and retried write path.
QCoro::Task<void> AuditService::_createFlag(qint64 billId, nlohmann::ordered_json details, QString flagType,
                                            double score)
{
    std::vector<PendingFlag> one;
    one.push_back(PendingFlag{billId, std::move(details), std::move(flagType), score});
    co_await _createFlags(std::move(one));
}

QCoro::Task<void> AuditService::_createFlags(std::vector<PendingFlag> flags)
{
    // The rows are held by a shared_ptr, so every database-thread lambda can read them while this
    // coroutine is suspended, without a copy per batch.
    auto rows = std::make_shared<std::vector<FlagsLocalCompanion>>();
    rows->reserve(flags.size());
    for (const PendingFlag &f : flags) {
        FlagsLocalCompanion row;
        row.billId = f.billId;
        row.flagType = f.flagType;
        row.score = f.score;
        // Compact JSON; invalid UTF-8 is replaced with U+FFFD instead of throwing.
        row.detailsJson = QString::fromStdString(
            f.details.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        rows->push_back(std::move(row));
    }
    // The pending flags are freed early, since the rows now hold everything the inserts need.
    flags.clear();

    struct Outcome {
        std::size_t written;
        std::exception_ptr error;
    };
    std::size_t pos = 0;
    int attempts = 0; // attempts made for the flag at `pos`
    // pos advances only by rows that were committed, so a retried batch starts at the first row
    // not yet written.
    while (pos < rows->size()) {
        // For example, 1200 rows go as rows 0–499, 500–999 and 1000–1199.
        const std::size_t end = std::min(rows->size(), pos + kFlagBatch);
        QFuture<Outcome> batch = m_db.run([rows, pos, end](SqlConnection &c) -> Outcome {
            std::size_t i = pos;
            try {
                SqlTransaction tx(c);
                try {
                    for (; i < end; ++i)
                        Tables::insertFlag(c, (*rows)[i]);
                } catch (...) {
                    // What was written before the failure stays, as if each insert had been committed
                    // on its own.
                    const std::exception_ptr insertError = std::current_exception();
                    std::size_t written = 0;
                    try {
                        tx.commit();
                        // written counts the rows before the failing insert; if this commit also
                        // fails, nothing of the batch counts and it starts again from pos.
                        written = i - pos;
                    } catch (...) {
                    }
                    return Outcome{written, insertError};
                }
                tx.commit();
                return Outcome{end - pos, nullptr};
            } catch (...) {
                // BEGIN or COMMIT failed: nothing of this batch is stored.
                return Outcome{0, std::current_exception()};
            }
        });
        const Outcome outcome = co_await batch;
        // Any progress resets the counter, so the limit of three applies to each row that keeps
        // failing, not to the whole call.
        if (outcome.written > 0) {
            pos += outcome.written;
            attempts = 0;
        }
        if (!outcome.error)
            continue;
        ++attempts;
        // Only a "database is locked" error is retried, waiting 100 ms and then 200 ms; a third
        // failure on the same row, or any other error, is rethrown.
        if (attempts < 3 && exceptionDisplayText(outcome.error).contains(QLatin1String("database is locked"))) {
            // m_wait is the member set in the constructor, which sleeps through QCoro.
            co_await m_wait(std::chrono::milliseconds(100 * attempts));
            continue;
        }
        std::rethrow_exception(outcome.error);
    }
}

namespace {
// A failed run carries "status":"failed" after the counts; a complete one has no status.
QString stageSummaryText(qint64 totalFlags, bool failed)
{
    // ordered_json keeps insertion order, so the keys appear in this order in the stored text.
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

QCoro::Task<void> AuditService::_recordRunStart(QDateTime startedAt)
{
    // A provisional row with zero flags, failed status and the log so far; its id goes to m_runId
    // so _saveAuditRun can replace the row.
    AuditRunsLocalCompanion row;
    row.startedAt = startedAt;
    row.totalFlagsFound = 0;
    row.stageSummary = stageSummaryText(0, true);
    row.logText = logText();
    QFuture<qint64> inserted =
        m_db.run([row = std::move(row)](SqlConnection &c) { return Tables::insertAuditRun(c, row); });
    try {
        m_runId = co_await inserted;
    } catch (...) {
        // Not fatal: _saveAuditRun tries again at the end and reports a failure there.
        m_runId.reset();
    }
}

QCoro::Task<void> AuditService::_saveAuditRun(QDateTime completedAt, QString logText, QDateTime startedAt,
                                              qint64 totalFlags, double durationSeconds)
{
    AuditRunsLocalCompanion row;
    row.startedAt = startedAt;
    row.completedAt = completedAt;
    row.totalFlagsFound = totalFlags;
    // The failure status comes from m_runFailed, which runAudit sets before it saves a failed run.
    row.stageSummary = stageSummaryText(totalFlags, m_runFailed);
    row.logText = logText;
    row.durationSeconds = durationSeconds;
    // The future is made outside the co_await expression: g++ 12 mishandles the lifetime of a
    // capturing lambda temporary there.
    QFuture<qint64> inserted = m_db.run([row = std::move(row), runId = m_runId](SqlConnection &c) mutable {
        // Without a provisional row, a new row is inserted.
        if (!runId)
            return Tables::insertAuditRun(c, row);
        // The row written at the start is replaced under the same id.
        SqlTransaction tx(c);
        // The delete and the insert share one transaction, so the provisional row is either
        // replaced whole or left as it was.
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
    // A history failure is only logged and does not change the outcome of the audit.
    if (error)
        DebugLog::write(QStringLiteral("⚠️ Failed to save audit run history: ") + exceptionDisplayText(error));
}

void AuditService::_pushAuditNotifications(const std::vector<FlagsLocalData> &flags)
{
    // With no flags, a single normal-priority "Audit complete" notice goes to the audit channel.
    if (flags.empty()) {
        m_notifications.push(makeNotification(QStringLiteral("Audit complete"), QStringLiteral("No issues detected"),
                                              NotificationChannel::audit, NotificationPriority::normal));
        return;
    }
    QStringList types;
    QHash<QString, qint64> counts;
    // Counts per flag type, with the types kept in the order they first appear among the stored
    // flags.
    for (const FlagsLocalData &flag : flags) {
        auto it = counts.find(flag.flagType);
        if (it == counts.end()) {
            types.append(flag.flagType);
            counts.insert(flag.flagType, 1);
        } else {
            ++*it;
        }
    }
    QList<AppNotification> perType;
    for (const QString &type : types) {
        const qint64 count = counts.value(type);
        nlohmann::ordered_json meta;
        meta["flagType"] = utf8(type);
        meta["count"] = count;
        // For example, three DUPLICATE flags give the title "DUPLICATE" and the message "3
        // duplicate detected", while MISSING_EOB gets the title "Missing EOB".
        perType.append(makeNotification(flagTitle(type),
                                        QString::number(count) + QLatin1Char(' ') + type.toLower()
                                            + QStringLiteral(" detected"),
                                        NotificationChannel::flags, NotificationPriority::high, meta));
    }
    // A single type is pushed alone; several types are pushed together with a summary notice that
    // carries the total.
    if (perType.size() == 1) {
        m_notifications.push(perType.first());
        return;
    }
    const auto total = static_cast<qint64>(flags.size());
    nlohmann::ordered_json meta;
    meta["totalFlags"] = total;
    m_notifications.pushGrouped(perType, makeNotification(QStringLiteral("Audit complete — ") + QString::number(total)
                                                              + QStringLiteral(" issues detected"),
                                                          QStringLiteral("Review flags for details"),
                                                          NotificationChannel::flags, NotificationPriority::high, meta));
}

// ---- stage 1: bill-to-EOB matching ----------------------------------------------------------------

QCoro::Task<void> AuditService::_matchBillsToEobs()
{
    using Both = std::pair<std::vector<BillsLocalData>, std::vector<EobsLocalData>>;
    // Bills and EOBs are read in a single database call.
    QFuture<Both> read = m_db.run([](SqlConnection &c) { return Both{Tables::selectBills(c), Tables::selectEobs(c)}; });
    const Both data = co_await read;
    const auto &[bills, eobs] = data;
    _appendLog(QStringLiteral("📋 Processing ") + QString::number(bills.size()) + QStringLiteral(" bills and ")
               + QString::number(eobs.size()) + QStringLiteral(" EOBs"));
    // Matching touches no database; its flags are written only after every bill has been
    // processed.
    MatchOutcome outcome = matchFlags(bills, eobs);
    co_await _createFlags(std::move(outcome.flags));
    _appendLog(QStringLiteral("✓ Matched ") + QString::number(outcome.matched) + QStringLiteral(" of ")
               + QString::number(bills.size()) + QStringLiteral(" bills"));
    if (outcome.missing > 0)
        _appendLog(QStringLiteral("⚠️ Found ") + QString::number(outcome.missing)
                   + QStringLiteral(" bills with missing EOBs"));
    if (outcome.mismatched > 0)
        _appendLog(QStringLiteral("⚠️ Found ") + QString::number(outcome.mismatched)
                   + QStringLiteral(" bills with amount mismatches"));
}

// For each bill with a readable date: if no EOB lies within ±3 days, it gets a MISSING_EOB flag
// with score 0.9. Otherwise the candidates are narrowed by provider, and the bill counts as
// matched when an EOB amount fits its tolerance or when the bill has no amount. Any other bill
// gets EOB_MISMATCH, scored 0.9 with a provider mismatch and 0.8 without. Bills whose date cannot
// be read produce nothing and are counted nowhere.
AuditService::MatchOutcome AuditService::matchFlags(const std::vector<BillsLocalData> &bills,
                                                    const std::vector<EobsLocalData> &eobs)
{
    // What each EOB yields is the same for every bill, so it is worked out once.
    struct EobInfo {
        qint64 midnight;
        std::optional<qint64> amount;
        bool namesProvider; // extracted provider present and non-empty
        QString providerNormalized;
    };
    MidnightCache midnight;
    std::vector<EobInfo> info(eobs.size());
    std::vector<std::size_t> byDate; // EOBs with a readable date, ordered by local midnight
    for (std::size_t i = 0; i < eobs.size(); ++i) {
        // EOBs whose date cannot be parsed are left out of byDate; their info entry stays default
        // and is never read.
        const auto ms = midnight.parse(eobs[i].visitDateFull);
        if (!ms)
            continue;
        EobInfo &e = info[i];
        e.midnight = *ms;
        e.amount = _extractAmountFromEob(eobs[i]);
        const auto provider = _extractProviderFromEob(eobs[i]);
        e.namesProvider = provider && !provider->isEmpty();
        if (e.namesProvider)
            e.providerNormalized = _normalizeProvider(*provider);
        byDate.push_back(i);
    }
    // The sort is stable, so EOBs on the same midnight keep EOB order; the binary searches below
    // rely on byDate being ordered by midnight.
    std::stable_sort(byDate.begin(), byDate.end(),
                     [&info](std::size_t a, std::size_t b) { return info[a].midnight < info[b].midnight; });

    MatchOutcome out;
    std::vector<std::size_t> dateCandidates;
    std::vector<std::size_t> candidates;
    for (const BillsLocalData &bill : bills) {
        const auto billMs = midnight.parse(bill.visitDateFull);
        if (!billMs)
            continue;
        // Elapsed time under four whole days either way, i.e. at most three once truncated.
        const qint64 lo = *billMs - 4 * kDayMs + 1;
        const qint64 hi = *billMs + 4 * kDayMs - 1;
        // lower_bound finds the first EOB at or after lo and upper_bound the first after hi, so
        // [first, last) holds every EOB in range; a gap of 4*kDayMs - 1 is the largest allowed.
        auto first = std::lower_bound(byDate.begin(), byDate.end(), lo,
                                      [&info](std::size_t i, qint64 v) { return info[i].midnight < v; });
        auto last = std::upper_bound(first, byDate.end(), hi,
                                     [&info](qint64 v, std::size_t i) { return v < info[i].midnight; });
        dateCandidates.assign(first, last);
        std::sort(dateCandidates.begin(), dateCandidates.end()); // back to EOB order

        if (dateCandidates.empty()) {
            nlohmann::ordered_json d;
            d["reason"] = "No EOB found within ±3 days of bill date";
            d["billDate"] = utf8(bill.visitDateFull);
            d["billAmount"] = bill.amountCents ? dollars(*bill.amountCents) : nlohmann::ordered_json(nullptr);
            d["billProvider"] = textOrNull(bill.provider);
            d["relatedFilePaths"] = nlohmann::ordered_json::array({utf8(bill.sourcePath)});
            out.flags.push_back(PendingFlag{bill.id, std::move(d), QStringLiteral("MISSING_EOB"), 0.9});
            ++out.missing;
            continue;
        }

        const QString billProvider = bill.provider ? _normalizeProvider(*bill.provider) : QString();
        const bool billNamesProvider = !billProvider.isEmpty();
        candidates.clear();
        // When the bill names a provider, EOBs that name no provider or the same normalised one
        // are kept. If none qualify, every date candidate is kept, which is how a provider
        // mismatch can be reported.
        if (billNamesProvider) {
            for (std::size_t i : dateCandidates)
                if (!info[i].namesProvider || info[i].providerNormalized == billProvider)
                    candidates.push_back(i);
        }
        if (candidates.empty())
            candidates = dateCandidates;

        bool providerMismatch = false;
        bool fits = false;
        // A bill without an amount never reaches an amount comparison, so its tolerance of 0 is
        // unused.
        const qint64 tolerance = bill.amountCents ? amountTolerance(*bill.amountCents) : 0;
        for (std::size_t i : candidates) {
            // A candidate naming a different provider never fits; it only marks the mismatch,
            // which can happen only after the fallback to all date candidates.
            if (billNamesProvider && info[i].namesProvider && info[i].providerNormalized != billProvider) {
                providerMismatch = true;
                continue;
            }
            // An EOB without an amount can neither fit nor fail the bill.
            if (!bill.amountCents || !info[i].amount)
                continue;
            const qint64 diff = *bill.amountCents - *info[i].amount;
            if ((diff < 0 ? -diff : diff) <= tolerance) {
                fits = true;
                break;
            }
        }
        // A bill without an amount counts as matched once any EOB is in range, while a bill whose
        // candidates have no amounts gets a mismatch flag with an empty eobAmounts.
        if (fits || !bill.amountCents) {
            ++out.matched;
            continue;
        }
        nlohmann::ordered_json d;
        d["reason"] = providerMismatch
            ? "Bill amount does not match EOB amount within tolerance, and provider mismatch detected"
            : "EOB amount differs from billed amount";
        d["billAmount"] = dollars(*bill.amountCents);
        d["billProvider"] = textOrNull(bill.provider);
        nlohmann::ordered_json amounts = nlohmann::ordered_json::array();
        // Every kept candidate with an amount is listed, in EOB order, including those naming
        // another provider.
        for (std::size_t i : candidates)
            if (info[i].amount)
                amounts.push_back(dollars(*info[i].amount));
        d["eobAmounts"] = std::move(amounts);
        d["tolerance"] = dollars(tolerance);
        d["billDate"] = utf8(bill.visitDateFull);
        d["eobMatchStatus"] = "Doesn't Match";
        if (providerMismatch) {
            d["providerMismatch"] = true;
            d["billProviderNormalized"] = utf8(billProvider);
        }
        out.flags.push_back(
            PendingFlag{bill.id, std::move(d), QStringLiteral("EOB_MISMATCH"), providerMismatch ? 0.9 : 0.8});
        ++out.mismatched;
    }
    return out;
}

// ---- stages 2 and 3: duplicates and double charges ------------------------------------------------

QCoro::Task<void> AuditService::_detectDuplicates()
{
    const std::vector<BillsLocalData> bills = co_await m_billsDao.getAllBills();
    _appendLog(QStringLiteral("📋 Checking ") + QString::number(bills.size()) + QStringLiteral(" bills for duplicates"));
    qint64 total = 0;
    co_await _createFlags(clusterFlags(bills, ClusterKind::duplicates, total));
    // total is the sum of the cluster sizes, so clusters of 2 and 3 give 5, and the log shows 5 /
    // 2 = 2.
    _appendLog(total == 0 ? QStringLiteral("✓ No duplicates detected")
                          : QStringLiteral("⚠️ Found ") + QString::number(total / 2) + QStringLiteral(" duplicate pairs"));
}

QCoro::Task<void> AuditService::_detectDoubleCharges()
{
    const std::vector<BillsLocalData> bills = co_await m_billsDao.getAllBills();
    _appendLog(QStringLiteral("📋 Checking ") + QString::number(bills.size())
               + QStringLiteral(" bills for double charges"));
    qint64 total = 0;
    co_await _createFlags(clusterFlags(bills, ClusterKind::doubleCharges, total));
    _appendLog(total == 0 ? QStringLiteral("✓ No double charges detected")
                          : QStringLiteral("⚠️ Found ") + QString::number(total / 2)
                              + QStringLiteral(" potential double charge pairs"));
}

std::vector<AuditService::PendingFlag> AuditService::clusterFlags(const std::vector<BillsLocalData> &bills,
                                                                  ClusterKind kind, qint64 &sizeTotal)
{
    // Bills are grouped by a key: the normalised description for duplicates, or the exact cents
    // for double charges. Within each group of two or more bills, clusters are built greedily
    // around the earliest unplaced bill. Each cluster of two or more gives one flag per member and
    // adds its size to sizeTotal.
    const bool duplicates = kind == ClusterKind::duplicates;

    // Groups in the order their keys first occur, each in bill order.
    std::vector<std::vector<std::size_t>> groups;
    if (duplicates) {
        QHash<QString, std::size_t> index;
        for (std::size_t i = 0; i < bills.size(); ++i) {
            const auto &description = bills[i].description;
            // Bills without a description, or with an empty one, join no group; a description of
            // only white space is kept and normalises to the empty key.
            if (!description || description->isEmpty())
                continue;
            const QString key = _normalizeDescription(*description);
            auto it = index.constFind(key);
            if (it == index.constEnd()) {
                it = index.insert(key, groups.size());
                groups.emplace_back();
            }
            groups[*it].push_back(i);
        }
    } else {
        QHash<qint64, std::size_t> index;
        for (std::size_t i = 0; i < bills.size(); ++i) {
            if (!bills[i].amountCents)
                continue;
            auto it = index.constFind(*bills[i].amountCents);
            if (it == index.constEnd()) {
                it = index.insert(*bills[i].amountCents, groups.size());
                groups.emplace_back();
            }
            groups[*it].push_back(i);
        }
    }

    // Per bill, worked out once: the provider as compared (normalised when present) and the date.
    MidnightCache midnight;
    // Filled only for members of groups with two or more bills; every other entry stays nullopt
    // and is never read.
    std::vector<std::optional<QString>> provider(bills.size());
    std::vector<std::optional<qint64>> dateMs(bills.size());
    for (const auto &group : groups) {
        if (group.size() < 2)
            continue;
        for (std::size_t i : group) {
            if (bills[i].provider)
                provider[i] = _normalizeProvider(*bills[i].provider);
            dateMs[i] = midnight.parse(bills[i].visitDateFull);
        }
    }
    // Both dates must be readable and within the window, and the providers must match; for double
    // charges the group key has already made the amounts equal.
    const auto pairTest = [&](std::size_t a, std::size_t b) {
        if (!dateMs[a] || !dateMs[b] || !withinWindow(*dateMs[a], *dateMs[b]))
            return false;
        // Both present: normalised texts; otherwise equal only when both are absent.
        if (provider[a] != provider[b])
            return false;
        if (duplicates) {
            const auto &x = bills[a].amountCents;
            const auto &y = bills[b].amountCents;
            // A missing amount on either side does not prevent a duplicate.
            return !x || !y || *x == *y;
        }
        return true;
    };

    std::vector<PendingFlag> flags;
    std::vector<char> placed(bills.size(), 0);
    std::vector<std::size_t> cluster;
    sizeTotal = 0;
    for (const auto &group : groups) {
        if (group.size() < 2)
            continue;
        // Each unplaced bill, in group order, becomes an anchor, and later unplaced bills join
        // when they pair with the anchor. Since only the anchor is tested, with bills on days 0, 3
        // and 5 the anchor takes day 3 but not day 5, and day 5 then anchors alone and gives no
        // flag.
        for (std::size_t pos = 0; pos < group.size(); ++pos) {
            const std::size_t anchor = group[pos];
            if (placed[anchor])
                continue;
            cluster.assign(1, anchor);
            for (std::size_t later = pos + 1; later < group.size(); ++later) {
                const std::size_t b = group[later];
                if (!placed[b] && pairTest(anchor, b)) {
                    placed[b] = 1;
                    cluster.push_back(b);
                }
            }
            // An anchor without a partner is not marked placed, but it is never visited again
            // because pos moves on.
            if (cluster.size() < 2)
                continue;
            nlohmann::ordered_json ids = nlohmann::ordered_json::array();
            nlohmann::ordered_json paths = nlohmann::ordered_json::array();
            for (std::size_t m : cluster) {
                ids.push_back(bills[m].id);
                paths.push_back(utf8(bills[m].sourcePath));
            }
            const auto count = static_cast<qint64>(cluster.size());
            for (std::size_t m : cluster) {
                const BillsLocalData &bill = bills[m];
                nlohmann::ordered_json d;
                if (duplicates) {
                    d["reason"] = utf8(QStringLiteral("Same description appears multiple times: '")
                                       + bill.description.value_or(QString()) + QLatin1Char('\''));
                    d["provider"] = textOrNull(bill.provider);
                    d["amount"] = bill.amountCents ? dollars(*bill.amountCents) : nlohmann::ordered_json(nullptr);
                    d["date"] = utf8(bill.visitDateFull);
                    d["duplicateCount"] = count;
                    d["duplicateBillIds"] = ids;
                    d["relatedFilePaths"] = paths;
                    flags.push_back(PendingFlag{bill.id, std::move(d), QStringLiteral("DUPLICATE"), 0.85});
                } else {
                    // Every bill in a double-charge group has an amount, because bills without one
                    // never join a group.
                    const qint64 cents = *bill.amountCents;
                    const qint64 absCents = cents < 0 ? -cents : cents;
                    // Formatted from the exact cents without floating point, so -1205 gives
                    // "-12.05" and 7 gives "0.07".
                    const QString amountText = (cents < 0 ? QStringLiteral("-") : QString())
                        + QString::number(absCents / 100) + QLatin1Char('.')
                        + QStringLiteral("%1").arg(absCents % 100, 2, 10, QLatin1Char('0'));
                    d["reason"] = utf8(QStringLiteral("Same amount $") + amountText
                                       + QStringLiteral(" appears on multiple bills (possible double charge)"));
                    d["provider"] = textOrNull(bill.provider);
                    d["amount"] = dollars(cents);
                    d["date"] = utf8(bill.visitDateFull);
                    d["doubleChargeCount"] = count;
                    d["doubleChargeBillIds"] = ids;
                    d["relatedFilePaths"] = paths;
                    flags.push_back(PendingFlag{bill.id, std::move(d), QStringLiteral("DOUBLE_CHARGE"), 0.9});
                }
            }
            placed[anchor] = 1;
            sizeTotal += count;
        }
    }
    return flags;
}

// ---- stage 4: unbundling rules --------------------------------------------------------------------

QCoro::Task<void> AuditService::_applyRules()
{
    const RulesLoader::LoadResult loaded = co_await m_rulesLoader.loadRulesWithErrors();
    _appendLog(QStringLiteral("📋 Loaded ") + QString::number(loaded.rules.size())
               + QStringLiteral(" rules from _Rules directory"));
    // The skipped-file errors are listed only when at least one file was skipped.
    if (loaded.skippedFiles > 0) {
        _appendLog(QStringLiteral("⚠️ Skipped ") + QString::number(loaded.skippedFiles)
                   + QStringLiteral(" invalid rule file(s)"));
        for (const QString &e : loaded.errors)
            _appendLog(QStringLiteral("   - ") + e);
    }
    // When there are no rules, the stage ends early without reading bills and without failing the
    // audit.
    if (loaded.rules.empty()) {
        _appendLog(QStringLiteral("⚠️ No rules found. Create CSV/JSON files in _Rules directory."));
        co_return;
    }
    const std::vector<BillsLocalData> bills = co_await m_billsDao.getAllBills();
    std::vector<PendingFlag> flags = ruleFlags(bills, loaded.rules);
    const auto count = flags.size();
    co_await _createFlags(std::move(flags));
    _appendLog(count == 0 ? QStringLiteral("✓ No rule violations detected")
                          : QStringLiteral("⚠️ Found ") + QString::number(count)
                              + QStringLiteral(" bills with rule violations"));
}

// Each bill whose comma-separated codes include both codes of a rule gets one UNBUNDLING_SUSPECT
// flag per such rule, scored 0.85. Per bill, either code pairs or per-code rule lists are probed,
// whichever is cheaper.
std::vector<AuditService::PendingFlag> AuditService::ruleFlags(const std::vector<BillsLocalData> &bills,
                                                               const std::vector<Rule> &rules)
{
    // Rules indexed by their compared codes (trimmed, upper case), so that a bill only looks at the
    // rules that can fire on it; the flags still come out in rule order per bill.
    QHash<QString, int> codeIds;
    // Each distinct code gets the next dense id from 0, and a repeated code returns its first id.
    const auto codeId = [&codeIds](const QString &code) {
        auto it = codeIds.constFind(code);
        if (it == codeIds.constEnd())
            it = codeIds.insert(code, static_cast<int>(codeIds.size()));
        return *it;
    };
    std::vector<int> code2Of(rules.size());
    std::vector<std::vector<int>> byCode1;
    QHash<quint64, std::vector<int>> byPair;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const int c1 = codeId(AuditText::trimmed(rules[r].code1).toUpper());
        const int c2 = codeId(AuditText::trimmed(rules[r].code2).toUpper());
        code2Of[r] = c2;
        // byCode1 grows when c1 is new; ids that appear only as second codes are covered by the
        // resize after the loop.
        if (static_cast<std::size_t>(c1) >= byCode1.size())
            byCode1.resize(codeIds.size());
        byCode1[c1].push_back(static_cast<int>(r));
        // The key holds c1 in the high 32 bits and c2 in the low 32, so the order of the two codes
        // matters in the key.
        byPair[(static_cast<quint64>(c1) << 32) | static_cast<quint32>(c2)].push_back(static_cast<int>(r));
    }
    byCode1.resize(codeIds.size());

    std::vector<PendingFlag> flags;
    std::vector<std::size_t> billStamp(codeIds.size(), 0); // == bill index + 1 when the bill lists the code
    std::vector<int> present;
    std::vector<int> fired;
    // Stamping with b + 1 marks the codes this bill lists without clearing billStamp between
    // bills.
    for (std::size_t b = 0; b < bills.size(); ++b) {
        const BillsLocalData &bill = bills[b];
        if (!bill.codes || bill.codes->isEmpty())
            continue;
        const QStringList pieces = bill.codes->split(QLatin1Char(','));
        present.clear();
        QStringList billCodes;
        billCodes.reserve(pieces.size());
        for (const QString &piece : pieces) {
            billCodes.append(AuditText::trimmed(piece));
            const auto it = codeIds.constFind(billCodes.last().toUpper());
            // A code the bill lists twice is added to present once, and codes no rule mentions are
            // ignored.
            if (it != codeIds.constEnd() && billStamp[*it] != b + 1) {
                billStamp[*it] = b + 1;
                present.push_back(*it);
            }
        }
        if (present.empty())
            continue;
        fired.clear();
        std::size_t byCodeCost = 0;
        for (int c : present)
            byCodeCost += byCode1[c].size();
        // present² pair lookups against the total number of rules under the present codes; for
        // example, 4 codes with 10 rules give 16 > 10, so the rule lists are walked.
        if (present.size() * present.size() <= byCodeCost) {
            for (int c1 : present)
                for (int c2 : present) {
                    const auto it = byPair.constFind((static_cast<quint64>(c1) << 32) | static_cast<quint32>(c2));
                    if (it != byPair.constEnd())
                        fired.insert(fired.end(), it->begin(), it->end());
                }
        } else {
            for (int c1 : present)
                for (int r : byCode1[c1])
                    if (billStamp[code2Of[r]] == b + 1)
                        fired.push_back(r);
        }
        if (fired.empty())
            continue;
        // Each rule is gathered at most once on either path, and sorting puts the rules back in
        // rule order.
        std::sort(fired.begin(), fired.end());

        // The trimmed pieces keep the bill's own case and order, including repeats, and every flag
        // of the bill shares them.
        nlohmann::ordered_json codesJson = nlohmann::ordered_json::array();
        for (const QString &c : billCodes)
            codesJson.push_back(utf8(c));
        const nlohmann::ordered_json codeType = textOrNull(bill.codeType);
        for (int r : fired) {
            const Rule &rule = rules[r];
            nlohmann::ordered_json d;
            d["reason"] = "Unbundling rule violation detected";
            d["ruleId"] = utf8(rule.id);
            d["code1"] = utf8(rule.code1);
            d["code2"] = utf8(rule.code2);
            d["description"] = utf8(rule.description.value_or(QStringLiteral("No description")));
            d["ruleSource"] = utf8(rule.sourceFile);
            d["billCodes"] = codesJson;
            d["billCodeType"] = codeType;
            flags.push_back(PendingFlag{bill.id, std::move(d), QStringLiteral("UNBUNDLING_SUSPECT"), 0.85});
        }
    }
    return flags;
}
