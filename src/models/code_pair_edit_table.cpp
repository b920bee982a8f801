/*
 * Turns procedure codes into base-37 numbers and back, formats yyyymmdd dates, and keeps code-pair
 * edits in a vector that find searches by binary search. The constructor sorts the edits only when
 * they are out of order and records their earliest and latest effective dates. find relies on that
 * order keeping all rows of one (code1, code2) pair together, and starts at the first row not less
 * than the pair.
 */
#include "models/code_pair_edit_table.h"

#include <algorithm>

namespace {
constexpr int kCodeSlots = 6;

// Digit 0 is kept for padding. Digits map to 1–10 and letters of either case to 11–36, and any
// other character gives -1.
int codeDigit(char c)
{
    if (c >= '0' && c <= '9')
        return 1 + (c - '0');
    if (c >= 'A' && c <= 'Z')
        return 11 + (c - 'A');
    if (c >= 'a' && c <= 'z')
        return 11 + (c - 'a');
    return -1;
}
} // namespace

std::optional<quint32> CodePairEditTable::packCode(std::string_view code)
{
    if (code.empty() || code.size() > kCodeSlots)
        return std::nullopt;
    // Padded on the right with 0, so that codes of equal length sort as their texts do.
    quint32 value = 0;
    // Six places of 37 reach at most 37^6 − 1 = 2,565,726,408, which fits in a quint32. For "A1",
    // A is 11 and 1 is 2, followed by four zeros: (11·37 + 2)·37^4 = 409·1,874,161 = 766,531,849.
    for (std::size_t i = 0; i < kCodeSlots; ++i) {
        int d = 0;
        if (i < code.size()) {
            d = codeDigit(code[i]);
            if (d < 0)
                return std::nullopt;
        }
        value = value * 37 + quint32(d);
    }
    return value;
}

std::optional<quint32> CodePairEditTable::packCode(const QString &code)
{
    // toLatin1 turns characters outside Latin-1 into '?', which codeDigit rejects, so such codes
    // give none.
    if (code.size() > kCodeSlots)
        return std::nullopt;
    const QByteArray latin = code.toLatin1();
    return packCode(std::string_view(latin.constData(), std::size_t(latin.size())));
}

QString CodePairEditTable::unpackCode(quint32 packed)
{
    char chars[kCodeSlots];
    for (int i = kCodeSlots - 1; i >= 0; --i) {
        const int d = int(packed % 37);
        packed /= 37;
        // Padding zeros are dropped wherever they fall, and letters come back upper case, so "a1"
        // packs and unpacks as "A1".
        chars[i] = d == 0 ? '\0' : d <= 10 ? char('0' + d - 1) : char('A' + d - 11);
    }
    QString out;
    for (char c : chars)
        if (c)
            out.append(QLatin1Char(c));
    return out;
}

QString CodePairEditTable::dateText(quint32 d)
{
    // No check is made on the value: 20240307 gives "2024-03-07" and 0 gives "0000-00-00".
    return QStringLiteral("%1-%2-%3")
        .arg(d / 10000, 4, 10, QLatin1Char('0'))
        .arg((d / 100) % 100, 2, 10, QLatin1Char('0'))
        .arg(d % 100, 2, 10, QLatin1Char('0'));
}

CodePairEditTable::CodePairEditTable(std::vector<CodePairEdit> edits, QStringList rationales, QString sourceFile)
    : m_edits(std::move(edits)), m_rationales(std::move(rationales)), m_sourceFile(std::move(sourceFile))
{
    // Published files come sorted by the two codes; only an unsorted one pays for the sort.
    if (!std::is_sorted(m_edits.begin(), m_edits.end()))
        std::stable_sort(m_edits.begin(), m_edits.end());
    // Both dates stay 0 for an empty table.
    if (!m_edits.empty()) {
        const auto [lo, hi] = std::minmax_element(
            m_edits.begin(), m_edits.end(), [](const auto &a, const auto &b) { return a.effective < b.effective; });
        m_firstEffective = lo->effective;
        m_lastEffective = hi->effective;
    }
}

std::span<const CodePairEdit> CodePairEditTable::find(quint32 code1, quint32 code2) const
{
    const auto less
        = [](const CodePairEdit &e, std::pair<quint32, quint32> key) { return std::pair(e.code1, e.code2) < key; };
    const auto key = std::pair(code1, code2);
    const auto first = std::lower_bound(m_edits.begin(), m_edits.end(), key, less);
    auto last = first;
    // Walks forward over the rows of the equal pair; an absent pair gives an empty span.
    while (last != m_edits.end() && last->code1 == code1 && last->code2 == code2)
        ++last;
    return {first, last};
}

QString CodePairEditTable::rationale(const CodePairEdit &edit) const
{
    // An index past the table gives an empty text.
    return edit.rationale < m_rationales.size() ? m_rationales[edit.rationale] : QString();
}
