#include "database/daos/bills_dao.h"

QCoro::Task<std::vector<BillsLocalData>> BillsDao::getAllBills()
{
    auto job = m_db.run([](SqlConnection &c) { return Tables::selectBills(c); });
    co_return co_await job;
}

QCoro::Task<std::optional<BillsLocalData>> BillsDao::getBillById(qint64 id)
{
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
    auto job = m_db.run(
        [dateFull](SqlConnection &c) { return Tables::selectBills(c, QStringLiteral("\"visit_date_full\" = ?"), {dateFull}); });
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
        if (!s[i].isDigit() || s[i].unicode() > 127)
            continue;
        qsizetype run = 0;
        qsizetype j = i + 1;
        while (j < n && s[j].unicode() >= '0' && s[j].unicode() <= '9') {
            ++run;
            ++j;
        }
        if (run > 0 && run % 3 == 0)
            out.append(QLatin1Char(','));
    }
    return out;
}

bool containsLower(const std::optional<QString> &field, const QString &lowerQuery)
{
    return field && field->toLower().contains(lowerQuery);
}
} // namespace

bool BillsDao::matches(const BillsLocalData &b, const QString &q)
{
    if (b.sourcePath.toLower().contains(q))
        return true;
    if (containsLower(b.provider, q) || containsLower(b.description, q) || containsLower(b.codes, q))
        return true;
    if (b.amountCents) {
        const qint64 cents = *b.amountCents;
        const qint64 absCents = cents < 0 ? -cents : cents;
        const QString a = (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(absCents / 100)
            + QLatin1Char('.') + QStringLiteral("%1").arg(absCents % 100, 2, 10, QLatin1Char('0'));
        if (a.contains(q))
            return true;
        QString bare = a;
        bare.remove(QLatin1Char('.'));
        QString bareQuery = q;
        bareQuery.remove(QLatin1Char('.'));
        if (bare.contains(bareQuery))
            return true;
        if ((QLatin1Char('$') + a).toLower().contains(q))
            return true;
        if (withThousandsSeparators(a).contains(q))
            return true;
    }
    return containsLower(b.rawText, q);
}

std::vector<BillsLocalData> BillsDao::filterBills(std::vector<BillsLocalData> bills, const QString &query)
{
    if (query.isEmpty())
        return bills;
    const QString q = query.toLower();
    std::vector<BillsLocalData> kept;
    for (auto &b : bills)
        if (matches(b, q))
            kept.push_back(std::move(b));
    return kept;
}

QCoro::Task<std::vector<BillsLocalData>> BillsDao::searchBills(QString query)
{
    // Filtered on the worker so the user-interface thread only receives the hits.
    auto job = m_db.run(
        [query](SqlConnection &c) { return filterBills(Tables::selectBills(c), query); });
    co_return co_await job;
}

QCoro::Task<qint64> BillsDao::insertBill(BillsLocalCompanion row)
{
    auto job = m_db.run([row = std::move(row)](SqlConnection &c) { return Tables::insertBill(c, row); });
    co_return co_await job;
}

QCoro::Task<qint64> BillsDao::updateBill(BillsLocalData r)
{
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
    const qint64 id = r.id;
    auto job = m_db.run([id, row = std::move(row)](SqlConnection &c) { return Tables::updateBill(c, id, row); });
    co_return co_await job;
}

QCoro::Task<qint64> BillsDao::deleteBill(qint64 id)
{
    auto job = m_db.run(
        [id](SqlConnection &c) { return c.execute(QStringLiteral("DELETE FROM \"bills_local\" WHERE \"id\" = ?"), {id}); });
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
