/*
 * Groups bills by a shared key, the normalised description for duplicates or the amount in cents
 * for double charges, then splits each group into clusters of bills that match a first bill, and
 * emits one flag per clustered bill. Provider and date are worked out only for bills in groups of
 * two or more, and pairTest reads them. Clusters form greedily in bill order with a placed mark,
 * so a bill joins at most one cluster. Flags come group by group, in the order each key first
 * occurs, and within a cluster in bill order.
 */
#include "services/audit/bill_cluster_detector.h"

#include "base/display_format.h"
#include "services/audit/audit_json.h"
#include "services/audit/audit_service.h"
#include "services/audit/midnight_cache.h"

#include <QHash>

#include <algorithm>

std::vector<AuditFlag> BillClusterDetector::detect(
    const std::vector<BillsLocalData> &bills, Kind kind, qint64 &sizeTotal)
{
    const bool duplicates = kind == Kind::duplicates;

    // Groups in the order their keys first occur, each in bill order.
    std::vector<std::vector<std::size_t>> groups;
    if (duplicates) {
        QHash<QString, std::size_t> index;
        for (std::size_t i = 0; i < bills.size(); ++i) {
            const auto &description = bills[i].description;
            // Bills without a description, or with an empty one, join no group and are never
            // flagged as duplicates.
            if (!description || description->isEmpty())
                continue;
            const QString key = AuditService::_normalizeDescription(*description);
            auto it = index.constFind(key);
            if (it == index.constEnd()) {
                // The hash maps a key to its group's position; a new key gets the next position
                // and an empty group, which the push below fills.
                it = index.insert(key, groups.size());
                groups.emplace_back();
            }
            groups[*it].push_back(i);
        }
    } else {
        QHash<qint64, std::size_t> index;
        for (std::size_t i = 0; i < bills.size(); ++i) {
            // A bill with no amount joins no double-charge group, so the amount can be
            // dereferenced unchecked when its flag is built.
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
    std::vector<std::optional<QString>> provider(bills.size());
    std::vector<std::optional<qint64>> dateMs(bills.size());
    // A singleton group can never cluster, so its bill keeps an empty provider and date and is
    // never tested.
    for (const auto &group : groups) {
        if (group.size() < 2)
            continue;
        for (std::size_t i : group) {
            if (bills[i].provider)
                provider[i] = AuditService::_normalizeProvider(*bills[i].provider);
            dateMs[i] = midnight.parse(bills[i].visitDateFull);
        }
    }
    // A later bill is tested only against the anchor, so matching is not transitive: if A matches
    // B and B matches C but C fails with A, the cluster is A and B, and C gets no flag unless a
    // later bill matches it.
    const auto pairTest = [&](std::size_t a, std::size_t b) {
        if (!dateMs[a] || !dateMs[b] || !MidnightCache::withinWindow(*dateMs[a], *dateMs[b]))
            return false;
        // Both present: normalised texts; otherwise equal only when both are absent.
        if (provider[a] != provider[b])
            return false;
        if (duplicates) {
            const auto &x = bills[a].amountCents;
            const auto &y = bills[b].amountCents;
            // A missing amount on either side does not block a duplicate match; only two known,
            // different amounts do.
            return !x || !y || *x == *y;
        }
        return true;
    };

    std::vector<AuditFlag> flags;
    std::vector<char> placed(bills.size(), 0);
    std::vector<std::size_t> cluster;
    // Reset because the caller passes the accumulator in; it ends equal to the number of flags
    // returned.
    sizeTotal = 0;
    for (const auto &group : groups) {
        if (group.size() < 2)
            continue;
        for (std::size_t pos = 0; pos < group.size(); ++pos) {
            const std::size_t anchor = group[pos];
            if (placed[anchor])
                continue;
            // Example: in group [0, 2, 5], bill 5 matches bill 0 and bill 2 matches neither, so
            // anchor 0 gives cluster {0, 5}; anchor 2 then finds 5 placed, stays alone and yields
            // no flag; sizeTotal grows by 2.
            cluster.assign(1, anchor);
            for (std::size_t later = pos + 1; later < group.size(); ++later) {
                const std::size_t b = group[later];
                if (!placed[b] && pairTest(anchor, b)) {
                    placed[b] = 1;
                    cluster.push_back(b);
                }
            }
            // An anchor that matched nothing is dropped without a flag and never revisited, since
            // later anchors only look forward.
            if (cluster.size() < 2)
                continue;
            // Every member's flag carries the same full lists of ids and source paths, its own
            // included.
            nlohmann::ordered_json ids = nlohmann::ordered_json::array();
            nlohmann::ordered_json paths = nlohmann::ordered_json::array();
            for (std::size_t m : cluster) {
                ids.push_back(bills[m].id);
                paths.push_back(AuditJson::utf8(bills[m].sourcePath));
            }
            const auto count = static_cast<qint64>(cluster.size());
            for (std::size_t m : cluster) {
                const BillsLocalData &bill = bills[m];
                nlohmann::ordered_json d;
                if (duplicates) {
                    d["reason"] = AuditJson::utf8(QStringLiteral("Same description appears multiple times: '")
                        + bill.description.value_or(QString()) + QLatin1Char('\''));
                    d["provider"] = AuditJson::textOrNull(bill.provider);
                    d["amount"]
                        = bill.amountCents ? AuditService::dollars(*bill.amountCents) : nlohmann::ordered_json(nullptr);
                    d["date"] = AuditJson::utf8(bill.visitDateFull);
                    d["duplicateCount"] = count;
                    d["duplicateBillIds"] = ids;
                    d["relatedFilePaths"] = paths;
                    flags.push_back(AuditFlag {bill.id, std::move(d), QStringLiteral("DUPLICATE"), 0.85});
                } else {
                    const qint64 cents = *bill.amountCents;
                    d["reason"] = AuditJson::utf8(QStringLiteral("Same amount ") + DisplayFormat::money(cents)
                        + QStringLiteral(" appears on multiple bills (possible double charge)"));
                    d["provider"] = AuditJson::textOrNull(bill.provider);
                    d["amount"] = AuditService::dollars(cents);
                    d["date"] = AuditJson::utf8(bill.visitDateFull);
                    d["doubleChargeCount"] = count;
                    d["doubleChargeBillIds"] = ids;
                    d["relatedFilePaths"] = paths;
                    flags.push_back(AuditFlag {bill.id, std::move(d), QStringLiteral("DOUBLE_CHARGE"), 0.9});
                }
            }
            placed[anchor] = 1;
            sizeTotal += count;
        }
    }
    return flags;
}
