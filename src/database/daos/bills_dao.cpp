/*
 * Reads, searches and writes bill rows through the database worker: each coroutine method runs one
 * job through m_db.run and awaits its result. Search matches a lower-cased query against source
 * path, provider, description, codes, the amount in several printed forms and raw text. matches
 * and filterBills do this on loaded records, while searchBills tests the engine's bytes row by row
 * through TextMatcher and rowMatches, decoding only the hits. The static exists is for callers
 * already on the worker.
 */
#include "database/daos/bills_dao.h"

#include <algorithm>
#include <functional>

QCoro::Task<std::vector<BillsLocalData>> BillsDao::getAllBills()
{
    auto job = m_db.run([](SqlConnection &c) { return Tables::selectBills(c); });
    co_return co_await job;
}

QCoro::Task<std::optional<BillsLocalData>> BillsDao::getBillById(qint64 id)
{
    // The id is matched with =, and the first row, if any, is taken; an unknown id gives nullopt.
    auto job = m_db.run([id](SqlConnection &c) -> std::optional<BillsLocalData> {
        auto rows = Tables::selectBills(c, QStringLiteral("\"id\" = ?"), {id});
        if (rows.empty())
            return std::nullopt;
        return rows.front();
    });
    co_return co_await job;
}

QCoro::Task<std::vector<BillsLocalData>> BillsDao::getBillsForVisit(QString dateFull)
{
    auto job = m_db.run([dateFull](SqlConnection &c) {
        return Tables::selectBills(c, QStringLiteral("\"visit_date_full\" = ?"), {dateFull});
    });
    co_return co_await job;
}

namespace {
// "12345.67" -> "12,345.67": a comma after every digit followed by a multiple of three digits up
// to the next non-digit.
QString withThousandsSeparators(const QString &s)
{
    QString out;
    out.reserve(s.size() + s.size() / 3);
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        out.append(s[i]);
        // Only ASCII digits can be followed by a comma; a sign, point or other character is copied
        // as it is.
        if (!s[i].isDigit() || s[i].unicode() > 127)
            continue;
        qsizetype run = 0;
        qsizetype j = i + 1;
        while (j < n && s[j].unicode() >= '0' && s[j].unicode() <= '9') {
            ++run;
            ++j;
        }
        // A comma follows a digit whose trailing digit run is a positive multiple of three: in
        // 1234567.89, after 1 (run 6) and 4 (run 3), giving 1,234,567.89.
        if (run > 0 && run % 3 == 0)
            out.append(QLatin1Char(','));
    }
    return out;
}

bool containsLower(const std::optional<QString> &field, const QString &lowerQuery)
{
    // An absent field never matches; a present one is lower-cased before the search, while the
    // query must already be lower-case.
    return field && field->toLower().contains(lowerQuery);
}
} // namespace

bool BillsDao::matches(const BillsLocalData &b, const QString &q)
{
    if (b.sourcePath.toLower().contains(q))
        return true;
    if (containsLower(b.provider, q) || containsLower(b.description, q) || containsLower(b.codes, q))
        return true;
    // The amount is printed as sign, whole units, point and two-digit cents: -123456 gives
    // -1234.56, and 5 gives 0.05.
    if (b.amountCents) {
        const qint64 cents = *b.amountCents;
        const qint64 absCents = cents < 0 ? -cents : cents;
        const QString a = (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(absCents / 100)
            + QLatin1Char('.') + QStringLiteral("%1").arg(absCents % 100, 2, 10, QLatin1Char('0'));
        if (a.contains(q))
            return true;
        // Points are dropped on both sides, so a query of 123456 still finds -1234.56 through
        // -123456.
        QString bare = a;
        bare.remove(QLatin1Char('.'));
        QString bareQuery = q;
        bareQuery.remove(QLatin1Char('.'));
        if (bare.contains(bareQuery))
            return true;
        // Prefixed with a dollar sign, so a query like $12.50 matches 1250 cents.
        if ((QLatin1Char('$') + a).toLower().contains(q))
            return true;
        // With separators, 123456789 cents gives 1,234,567.89.
        if (withThousandsSeparators(a).contains(q))
            return true;
    }
    // Raw text is tried only when nothing else matched.
    return containsLower(b.rawText, q);
}

std::vector<BillsLocalData> BillsDao::filterBills(std::vector<BillsLocalData> bills, const QString &query)
{
    // An empty query keeps every bill in the given order; otherwise hits are moved out of the
    // by-value vector, keeping their order.
    if (query.isEmpty())
        return bills;
    const QString q = query.toLower();
    std::vector<BillsLocalData> kept;
    for (auto &b : bills)
        if (matches(b, q))
            kept.push_back(std::move(b));
    return kept;
}

namespace {
// Case-insensitive search for an ASCII needle (already lower-case) in UTF-8 bytes, without
// decoding them. A hit is a hit for the lower-cased text too; a miss is final only when the
// bytes are all ASCII, since a few non-ASCII letters lower-case to ASCII (U+212A KELVIN SIGN).
class TextMatcher {
public:
    // The searcher is built only for an all-ASCII query; it holds iterators into m_needle, so
    // m_needle is not changed after this.
    explicit TextMatcher(const QString &lowerQuery)
        : m_query(lowerQuery),
          m_ascii(std::all_of(lowerQuery.cbegin(), lowerQuery.cend(), [](QChar c) { return c.unicode() < 0x80; }))
    {
        if (m_ascii) {
            m_needle = lowerQuery.toLatin1();
            m_searcher.emplace(m_needle.cbegin(), m_needle.cend(), Hash {}, Equal {});
        }
    }

    bool contains(QByteArrayView utf8) const
    {
        if (m_ascii) {
            if (std::search(utf8.begin(), utf8.end(), *m_searcher) != utf8.end())
                return true;
            // A miss is final only when every byte is below 0x80; otherwise, as for a non-ASCII
            // query, the bytes are decoded, lower-cased and searched as a QString.
            if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                return false;
        }
        return QString::fromUtf8(utf8).toLower().contains(m_query);
    }

private:
    // Folds only A to Z. Hash folds too, so two chars that Equal calls equal always hash alike, as
    // the searcher requires.
    static char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
    struct Hash {
        size_t operator()(char c) const { return std::hash<char>()(lower(c)); }
    };
    struct Equal {
        bool operator()(char a, char b) const { return lower(a) == lower(b); }
    };
    QString m_query;
    bool m_ascii;
    QByteArray m_needle;
    std::optional<std::boyer_moore_horspool_searcher<QByteArray::const_iterator, Hash, Equal>> m_searcher;
};

// Follows the order of matches on the raw columns: source path, then the non-null provider,
// description and codes, then the amount, then raw text. The query must be non-empty and
// lower-cased.
bool rowMatches(const SqlQuery &q, const TextMatcher &text, const QString &lowerQuery)
{
    // Column order of Tables::selectBillsSql: 2 provider, 3 amount_cents, 5 codes,
    // 6 description, 7 source_path, 8 raw_text; the tests run in the searched order.
    if (text.contains(q.utf8(7)))
        return true;
    for (int col : {2, 6, 5})
        if (!q.isNull(col) && text.contains(q.utf8(col)))
            return true;
    if (!q.isNull(3)) {
        // A record carrying the amount and an empty source path lets matches test the amount
        // forms, since an empty path cannot contain a non-empty query.
        BillsLocalData amountOnly;
        amountOnly.sourcePath = QString();
        amountOnly.amountCents = q.int64(3);
        if (BillsDao::matches(amountOnly, lowerQuery))
            return true;
    }
    return !q.isNull(8) && text.contains(q.utf8(8));
}
} // namespace

QCoro::Task<std::vector<BillsLocalData>> BillsDao::searchBills(QString query)
{
    // Filtered on the worker straight from the engine's bytes: only the hits are decoded and
    // handed to the caller.
    auto job = m_db.run([query](SqlConnection &c) {
        // An empty query returns every bill unfiltered, so TextMatcher never gets an empty needle.
        if (query.isEmpty())
            return Tables::selectBills(c);
        const QString lowerQuery = query.toLower();
        const TextMatcher text(lowerQuery);
        std::vector<BillsLocalData> kept;
        SqlQuery q = c.query(Tables::selectBillsSql());
        // rowMatches indexes the columns of selectBillsSql, and readBill decodes a row only after
        // it has matched.
        while (q.next())
            if (rowMatches(q, text, lowerQuery))
                kept.push_back(Tables::readBill(q));
        return kept;
    });
    co_return co_await job;
}

QCoro::Task<qint64> BillsDao::insertBill(BillsLocalCompanion row)
{
    auto job = m_db.run([row = std::move(row)](SqlConnection &c) { return Tables::insertBill(c, row); });
    co_return co_await job;
}

QCoro::Task<qint64> BillsDao::updateBill(BillsLocalData r)
{
    // The record's values go into a companion row, and the id is passed separately to
    // Tables::updateBill, whose result is returned.
    BillsLocalCompanion row;
    row.visitDateFull = r.visitDateFull;
    row.provider = r.provider;
    row.amountCents = r.amountCents;
    row.codeType = r.codeType;
    row.codes = r.codes;
    row.description = r.description;
    row.sourcePath = r.sourcePath;
    row.rawText = r.rawText;
    row.parsedFieldsJson = r.parsedFieldsJson;
    row.views = r.views;
    row.amountDueCents = r.amountDueCents;
    const qint64 id = r.id;
    auto job = m_db.run([id, row = std::move(row)](SqlConnection &c) { return Tables::updateBill(c, id, row); });
    co_return co_await job;
}

QCoro::Task<qint64> BillsDao::deleteBill(qint64 id)
{
    auto job = m_db.run([id](SqlConnection &c) {
        // Returns execute's result for the delete; an unknown id deletes nothing.
        return c.execute(QStringLiteral("DELETE FROM \"bills_local\" WHERE \"id\" = ?"), {id});
    });
    co_return co_await job;
}

QCoro::Task<void> BillsDao::incrementViews(qint64 id)
{
    // One statement, so two overlapping calls each count exactly once.
    auto job = m_db.run([id](SqlConnection &c) {
        c.execute(QStringLiteral("UPDATE \"bills_local\" SET \"views\" = \"views\" + 1 WHERE \"id\" = ?"), {id});
    });
    co_await job;
}

bool BillsDao::exists(SqlConnection &conn, qint64 id)
{
    // scalar gives std::monostate when SELECT 1 finds no row, so any other value means the id is
    // stored.
    return !std::holds_alternative<std::monostate>(
        conn.scalar(QStringLiteral("SELECT 1 FROM \"bills_local\" WHERE \"id\" = ?"), {id}));
}
