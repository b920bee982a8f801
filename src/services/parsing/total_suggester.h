#pragma once

#include "models/page_words.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

/// Finds the amount a document asks the patient to pay: the amount on a line labelled as that
/// total ("Amount due", "Balance due", "Patient responsibility", "You owe", "Total", …; never the
/// total charges, which are the bill's amount), read through the usual recognition slips (Tota1, T0TAL, AMOUNT DUE:,
/// $ 1 ,234.50). Lines that only look like totals are passed over: cash tendered, change,
/// payments, adjustments, taxes, and a total that a tax line follows (a subtotal). Numbers
/// without a cents part or a dollar sign (phone numbers, dates, account numbers) are not amounts.
///
/// When several labelled lines qualify, the label that asks the patient most directly wins
/// (amount/balance due, you owe, patient responsibility over a plain total); among equals, the
/// bottom-most.
class TotalSuggester {
public:
    struct Suggestion {
        qint64 totalCents = 0;
        /// The label in plain words: "Amount due", "Total", …
        QString label;
        /// The line the amount was read from, trimmed.
        QString line;
        bool operator==(const Suggestion &) const = default;
    };

    static std::optional<Suggestion> suggest(const QString &text);
    /// The same read on the page as it looks: with the word boxes of the same recognition, a
    /// label and its amount in far-apart columns (which the recogniser gives back as separate
    /// blocks) share one line. Without words, suggest(text).
    static std::optional<Suggestion> suggest(const QString &text, const QList<PageWords> &pages);
    /// The suggestion as JSON: {"totalCents": …, "label": "…", "line": "…"}, or {} for none.
    static QString toJsonText(const std::optional<Suggestion> &suggestion);
};
