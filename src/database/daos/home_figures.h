#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

/// What the dashboard's home shows, counted by the store in one round trip. Documents are bill
/// and EOB rows; the rows that stand for a batch upload are no documents. Amounts in cents; each
/// sum comes with the number of documents that carry the amount.
struct HomeFigures {
    struct RecentDocument {
        qint64 id = 0;
        bool eob = false;
        QString sourcePath;
        QDateTime importedAt;
        bool operator==(const RecentDocument &) const = default;
    };

    qint64 bills = 0;
    qint64 eobs = 0;
    /// Bills with no EOB dated within three days either side: the audit's MISSING_EOB rule,
    /// judged on what is stored now.
    qint64 billsWithoutEob = 0;
    /// Bills marked not read, or lacking their amount, provider or date.
    qint64 billsNeedingReview = 0;

    qint64 billedCents = 0;
    qint64 billsWithAmount = 0;
    /// The patient's share as the EOBs state it.
    qint64 eobOweCents = 0;
    qint64 eobsWithOwe = 0;
    /// What the bills ask the patient to pay (their amount due).
    qint64 amountDueCents = 0;
    qint64 billsWithAmountDue = 0;

    /// Stored findings per flag type, in type order.
    std::vector<std::pair<QString, qint64>> flagCounts;
    /// When the last audit that completed without failing ended; none before any.
    std::optional<QDateTime> lastAuditAt;
    /// The newest documents first, at most five.
    std::vector<RecentDocument> recent;

    bool operator==(const HomeFigures &) const = default;
};
