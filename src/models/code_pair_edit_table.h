#pragma once

#include "models/code_pair_edit.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

/// The edits of one published code-pair edit file, held compactly: a vector of packed edits
/// sorted by (code1, code2, effective date) and the few distinct rationale texts in a string
/// table, so that a pair is found by binary search without a string per row.
class CodePairEditTable {
public:
    /// The most distinct rationale texts kept; rows past it share the last entry's text.
    static constexpr std::size_t kMaxRationales = 65535;

    /// A procedure code of one to six letters or digits as a number (base 37, case folded);
    /// none for anything else.
    static std::optional<quint32> packCode(std::string_view code);
    static std::optional<quint32> packCode(const QString &code);
    static QString unpackCode(quint32 packed);
    /// "2024-03-07" from 20240307.
    static QString dateText(quint32 yyyymmdd);

    CodePairEditTable() = default;
    CodePairEditTable(std::vector<CodePairEdit> edits, QStringList rationales, QString sourceFile);

    /// The edits of the ordered pair (code1 in column 1, code2 in column 2), by effective date.
    std::span<const CodePairEdit> find(quint32 code1, quint32 code2) const;

    const std::vector<CodePairEdit> &edits() const { return m_edits; }
    const QStringList &rationales() const { return m_rationales; }
    QString rationale(const CodePairEdit &edit) const;
    std::size_t size() const { return m_edits.size(); }
    /// Base name of the file the edits came from.
    const QString &sourceFile() const { return m_sourceFile; }

    /// Earliest and latest effective date of the edits (0 when empty).
    quint32 firstEffective() const { return m_firstEffective; }
    quint32 lastEffective() const { return m_lastEffective; }

private:
    std::vector<CodePairEdit> m_edits;
    QStringList m_rationales;
    QString m_sourceFile;
    quint32 m_firstEffective = 0;
    quint32 m_lastEffective = 0;
};
