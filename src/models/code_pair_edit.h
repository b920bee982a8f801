#pragma once

#include <QtGlobal>

#include <cstdint>
#include <tuple>

/// One published code-pair edit, packed: 20 bytes, so that two million of them fit in 40 MB.
/// Codes are packed by CodePairEditTable::packCode; dates are YYYYMMDD numbers, compared as such.
struct CodePairEdit {
    /// The deletion date of an edit that has none ("*" in the file).
    static constexpr quint32 kNoDeletion = 99991231;

    quint32 code1 = 0;
    quint32 code2 = 0;
    quint32 effective = 0;
    quint32 deletion = kNoDeletion;
    /// Index into the table's rationale texts.
    quint16 rationale = 0;
    /// 0: never together; 1: together only with a distinct-service modifier; 9: not applicable.
    quint8 indicator = 0;
    /// The code pair was in existence before 1996 ("*" in the third column).
    quint8 before1996 = 0;

    /// In force on `date` (YYYYMMDD): from the effective date up to the day before the deletion date.
    bool appliesOn(quint32 date) const { return effective <= date && date < deletion; }

    friend bool operator<(const CodePairEdit &a, const CodePairEdit &b)
    {
        return std::tie(a.code1, a.code2, a.effective) < std::tie(b.code1, b.code2, b.effective);
    }
    bool operator==(const CodePairEdit &) const = default;
};
static_assert(sizeof(CodePairEdit) == 20, "the index file stores the edits as they are in memory");
