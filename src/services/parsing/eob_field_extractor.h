#pragma once

#include "models/eob_fields.h"
#include "models/page_words.h"
#include "models/parsed_fields.h"

#include <QString>
#include <QStringList>

#include <optional>

/// Picks the fields of an explanation of benefits out of its OCR text: labelled values
/// ("Provider:", "Date of service:", "Amount billed", "Plan paid", "Claim number" ...) and the
/// rows of its service table, read against the table's column header. Totals come from their
/// labels, else from the table's total row, else from the sum of the rows; figures that do not
/// add up are kept as printed. Stateless; never fails on any text.
class EobFieldExtractor {
public:
    EobFields extract(const QString &text) const;
    /// The same with the word boxes of the same recognition: lines rebuilt as the page shows
    /// them and the service tables read by column. Without words, extract(text).
    EobFields extract(const QString &text, const QList<PageWords> &pages) const;

    /// The fields the confirm dialog and the document list show for an EOB: provider, amount
    /// billed, service date (local midnight), the service codes and the first service's
    /// description.
    static ParsedFields parsedFieldsOf(const EobFields &eob);

    /// Money written with two decimals ("$1,250.00", "0.00") in cents; none when it does not read.
    static std::optional<qint64> centsOf(const QString &money);
    /// The first date in the text (MM/DD/YYYY, MM/DD/YY, YYYY-MM-DD, "March 5, 2024"); none when
    /// there is none or it is not a real date.
    static std::optional<QDate> firstDate(const QString &text);

private:
    struct Table {
        QList<EobLine> lines;
        std::optional<EobLine> totals;
    };
    static Table readTable(const QStringList &lines);
    static std::optional<qint64> labelledAmount(const QString &text, const QString &labels);
};
