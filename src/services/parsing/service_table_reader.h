#pragma once

#include "models/eob_fields.h"
#include "services/parsing/visual_line.h"

#include <QList>

#include <optional>

/// Reads the service tables of an explanation of benefits by geometry first, words second: a
/// heading line (with up to two lines above it when headings are stacked, "Co-Ins" over "%" over
/// "Amt") names what each column holds, abbreviations and split labels included; the columns of
/// figures are found from the alignment of their right edges over all rows, and each is given the
/// heading it stands under, in order. A row holds a date or a code, or figures in two columns; a
/// row whose figures fail the arithmetic of an EOB line is read again with the figures filling the
/// columns from the right or the left, and marked uncertain when neither adds up. Each table ends
/// at its total row, at the next heading or at the end of its page. A heading line printed as
/// running text, without a column gap, is not read as one. Stateless; never fails.
class ServiceTableReader {
public:
    enum class Column {
        Date,
        Code,
        Description,
        Billed,
        Allowed,
        Paid,
        Deductible,
        Copay,
        Coinsurance,
        NotCovered,
        Patient,
        Remark,
        Other
    };

    struct Table {
        QList<Column> columns;
        QList<EobLine> lines;
        /// The table's total row, when it prints one.
        std::optional<EobLine> totals;
        bool hasPatientColumn = false;
    };

    static QList<Table> read(const QList<VisualLine> &lines);

    /// What a heading names (its words run together, letters only, lower case); Other when it
    /// names none of the columns.
    static Column columnNamed(const QString &heading);
    /// A figure with two decimals ("$1,250.00", "(12.50)"), in cents.
    static std::optional<qint64> moneyOf(const QString &word);
    /// Sets the amount of `line` that `column` holds; nothing for a column without an amount.
    static void assign(EobLine &line, Column column, qint64 cents);
    /// Takes away the amount of `line` that `column` holds.
    static void clear(EobLine &line, Column column);
};
