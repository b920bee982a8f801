#pragma once

#include <QString>
#include <QtGlobal>

/// What the rules folder's listing says of one rule file.
struct RuleFileInfo {
    QString name;
    /// "CSV rules", "JSON rules" or "Code-pair edits".
    QString kind;
    /// Rules or edit rows taken from the file.
    qint64 rows = 0;
    /// Earliest and latest effective date of its edits, YYYYMMDD; 0 for rule files without dates.
    quint32 firstEffective = 0;
    quint32 lastEffective = 0;
    /// Why the file could not be read; empty when it was.
    QString error;

    bool operator==(const RuleFileInfo &) const = default;
};
