/*
 * Finds a healthcare provider's name in a document's OCR text by trying a fixed sequence of rules
 * and returning the first name any of them yields. Most rules are hand-written scanners over
 * TextRules::Scan that reproduce a case-insensitive regex, including which alternative and
 * quantifier count a backtracking engine would settle on. The facility word tables, alternativeEnd
 * and FacilityNameMatcher are shared among those scanners; the matcher serves both the
 * name-with-facility rule and the header rule. The letterhead and provider-box rules use
 * QRegularExpression on whole lines instead. extract first rewrites apostrophe variants so every
 * rule sees one form, then runs the rules in order; two of them see only the first 500 characters.
 */
#include "services/parsing/provider_rules.h"

#include "services/parsing/text_rules.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <string_view>

// Each rule is a scanner reproducing an ECMAScript pattern (non-Unicode mode), including the order
// in which a backtracking engine tries alternatives and quantifier counts.

namespace {

using TextRules::asciiLower;
using TextRules::collapseSpaces;
using TextRules::isDigit;
using TextRules::isLetter;
using TextRules::isLower;
using TextRules::isSpace;
using TextRules::isUpper;
using TextRules::isWord;
using TextRules::wordCount;
using Scan = TextRules::Scan;
using Span = TextRules::Span;

// ---- facility words ----------------------------------------------------------------------------

// An alternative such as "Medical\s+Center": lower-case words separated by one or more spaces.
using Alternative = std::array<std::u16string_view, 2>;

// Entries are lower case and follow the pattern's alternation order, so the first entry that
// matches at a position wins.
constexpr std::array<Alternative, 4> kFacilityWords {
    {{u"hospital", {}}, {u"clinic", {}}, {u"medical", u"center"}, {u"health", u"center"}}};

// Two-word entries come before their one-word prefixes, so at "Health Center" the match takes both
// words instead of stopping after "Health".
constexpr std::array<Alternative, 11> kProviderWords {
    {{u"hospital", {}}, {u"clinic", {}}, {u"medical", u"center"}, {u"health", u"center"}, {u"medical", u"group"},
        {u"associates", {}}, {u"group", {}}, {u"practice", {}}, {u"center", {}}, {u"healthcare", {}}, {u"health", {}}}};

// Returns the index just past alt at i, or -1. A two-word alternative needs at least one
// whitespace character between its words: "medical  center" (two spaces) ends at i + 7 + 2 + 6 = i
// + 15, while "medicalcenter" fails.
qsizetype alternativeEnd(const Scan &s, qsizetype i, const Alternative &alt)
{
    if (!s.literalAt(i, alt[0]))
        return -1;
    qsizetype j = i + qsizetype(alt[0].size());
    if (alt[1].empty())
        return j;
    const qsizetype ws = s.spaceRun(j);
    if (ws == 0 || !s.literalAt(j + ws, alt[1]))
        return -1;
    return j + ws + qsizetype(alt[1].size());
}

// "(?:alt1|alt2|...)\b" at i: the end of the first alternative followed by a boundary.
template <size_t N>
qsizetype alternativesThenBoundary(const Scan &s, qsizetype i, const std::array<Alternative, N> &alts)
{
    // Array order is the regex's alternation order: an alternative whose end lacks a word
    // boundary, such as "health" inside "healthcare", is passed over and the next one is tried.
    for (const Alternative &alt : alts) {
        const qsizetype end = alternativeEnd(s, i, alt);
        if (end >= 0 && s.boundary(end))
            return end;
    }
    return -1;
}

// "\b(Hospital|Clinic|Medical\s+Center|Health\s+Center)\b", case-insensitive: every match in order.
QList<Span> allFacilityWords(const Scan &s)
{
    QList<Span> out;
    // As in a global regex search, the scan resumes at a match's end, so matches never overlap.
    for (qsizetype i = 0; i < s.n;) {
        if (s.boundary(i)) {
            const qsizetype end = alternativesThenBoundary(s, i, kFacilityWords);
            if (end >= 0) {
                out.append({i, end});
                i = end;
                continue;
            }
        }
        ++i;
    }
    return out;
}

// "(?:Hospital|Clinic|Medical\s+Center|Health\s+Center)$", case-insensitive.
bool endsWithFacilityWord(QStringView v)
{
    const Scan s(v);
    for (const Alternative &alt : kFacilityWords) {
        const auto last = alt[1].empty() ? alt[0] : alt[1];
        const qsizetype lastStart = s.n - qsizetype(last.size());
        if (!s.literalAt(lastStart, last))
            continue;
        // No boundary is checked before the word, as the pattern has no \b, so a word such as
        // "Polyclinic" also ends with one.
        if (alt[1].empty())
            return true;
        // Walk back over the whitespace before the last word; j < lastStart below requires at
        // least one such character, as \s+ does. For "KK Medical  Center", "center" sits at n - 6,
        // j moves back two, and "medical" must end at j.
        qsizetype j = lastStart;
        while (j > 0 && isSpace(s.at(j - 1)))
            --j;
        if (j < lastStart && s.literalAt(j - qsizetype(alt[0].size()), alt[0]))
            return true;
    }
    return false;
}

// "\b([A-Z][<class>]{min,max}(?:<alternatives>))\b", case-insensitive, where <class> holds letters,
// whitespace and & . ' -. The greedy quantifier makes the match end at the last facility word that
// starts within reach of the class run. Starts are tried in increasing order, so the matcher keeps
// a frontier: for each position up to it, where the latest facility word start at or before it
// is (in a ring covering more than one start's reach), and the end of the current class run. Each
// position is examined once, whatever the text.
template <size_t N> class FacilityNameMatcher {
public:
    // Collects the first letter of every alternative so advanceTo can pass over, without a full
    // comparison, positions where no facility word can begin.
    FacilityNameMatcher(const Scan &s, const std::array<Alternative, N> &alts) : m_s(s), m_alts(alts)
    {
        for (const Alternative &alt : alts)
            m_firsts += alt[0][0];
    }

    // Starts must be given in increasing order.
    Span matchAt(qsizetype i, qsizetype min, qsizetype max)
    {
        // The leading [A-Z] must be a letter at a word boundary; the pattern is case-insensitive,
        // so any letter isLetter accepts will do.
        if (!isLetter(m_s.at(i)) || !m_s.boundary(i))
            return {};
        const qsizetype from = i + 1;
        // A start inside the current class run shares that run's end, so a run is measured only
        // when a start lies outside it; with increasing starts each character is scanned into a
        // run about once.
        if (from < m_runFrom || from > m_runEnd) {
            m_runFrom = from;
            m_runEnd = from;
            while (m_runEnd < m_s.n && inClass(m_s.t[m_runEnd].unicode()))
                ++m_runEnd;
        }
        // The quantifier takes k class characters, min <= k <= max, and the facility word must
        // begin at from + k; lo and hi bound that start. For min 2, max 60 and a 100-character run
        // from 11, lo is 13 and hi is 71.
        const qsizetype run = std::min(m_runEnd - from, max);
        const qsizetype lo = from + min;
        const qsizetype hi = from + run;
        if (hi < lo)
            return {};
        // Greedy backtracking tries k from its largest value down, so the answer is the latest
        // facility word start in [lo, hi], which m_lastWord holds for hi once the frontier reaches
        // it. hi equals min(run end, from + max) and never falls across increasing starts, so that
        // entry is still in the ring, and any start at or above lo lies within max - min of it.
        advanceTo(hi);
        const qsizetype word = m_lastWord[slot(hi)];
        if (word < lo)
            return {};
        return {i, m_wordEnd[slot(word)]};
    }

private:
    static constexpr qsizetype kRing = 128; // more than one start's reach (1 + 60 + 1)
    static size_t slot(qsizetype q) { return size_t(q % kRing); }

    static bool inClass(char16_t c)
    {
        return isLetter(c) || isSpace(c) || c == u'&' || c == u'.' || c == u'\'' || c == u'-';
    }

    // Extends the frontier one position at a time up to q, recording for each position the end of
    // the facility word starting there (or -1) and the latest such start at or before it, carried
    // on from the previous position; entries more than kRing positions old are overwritten.
    void advanceTo(qsizetype q)
    {
        while (m_frontier < q) {
            const qsizetype p = ++m_frontier;
            // asciiLower folds the character so upper-case text meets the lower-case first
            // letters.
            const bool candidate = m_firsts.find(asciiLower(m_s.at(p))) != std::u16string::npos;
            const qsizetype end = candidate ? alternativesThenBoundary(m_s, p, m_alts) : -1;
            const qsizetype previous = p > 0 ? m_lastWord[slot(p - 1)] : -1;
            m_wordEnd[slot(p)] = end;
            m_lastWord[slot(p)] = end >= 0 ? p : previous;
        }
    }

    const Scan &m_s;
    const std::array<Alternative, N> &m_alts;
    std::u16string m_firsts;
    // Last position advanceTo has recorded; -1 before any.
    qsizetype m_frontier = -1;
    std::array<qsizetype, kRing> m_wordEnd {};
    std::array<qsizetype, kRing> m_lastWord {};
    // [m_runFrom, m_runEnd) is the most recently measured run of class characters.
    qsizetype m_runFrom = -1;
    qsizetype m_runEnd = -1;
};

// ---- provider rules ----------------------------------------------------------------------------

// Rule 1: "(?:BILLED\s+BY|PROVIDER|FACILITY|SERVICE\s+PROVIDER)\s*:?\s*([A-Z][A-Za-z\s&.,\x27-]{2,80})(?:\n|$)",
// case-insensitive; the first match's group 1.
std::optional<QString> labelledProviderGroup(const Scan &s)
{
    // Tried in this order at each start; the first label that matches is used.
    static constexpr std::array<Alternative, 4> labels {
        {{u"billed", u"by"}, {u"provider", {}}, {u"facility", {}}, {u"service", u"provider"}}};
    const auto inClass = [](char16_t c) {
        return isLetter(c) || isSpace(c) || c == u'&' || c == u'.' || c == u',' || c == u'\'' || c == u'-';
    };
    for (qsizetype i = 0; i < s.n; ++i) {
        const char16_t c = asciiLower(s.at(i));
        // Positions where no label can begin are skipped at once; starts are tried in order and
        // the first that yields a group wins.
        if (c != u'b' && c != u'p' && c != u'f' && c != u's')
            continue;
        qsizetype j = -1;
        // The pattern has no \b before the labels, so a label may also begin inside a longer word.
        for (const Alternative &label : labels) {
            j = alternativeEnd(s, i, label);
            if (j >= 0)
                break;
        }
        if (j < 0)
            continue;
        // However a backtracking engine splits the spaces around the optional colon, the group
        // starts at the same place, so one pass over spaces, an optional colon and more spaces
        // suffices.
        j += s.spaceRun(j);
        if (s.at(j) == u':')
            j += 1 + s.spaceRun(j + 1);
        if (!isLetter(s.at(j)))
            continue;
        qsizetype run = 0;
        // The class holds whitespace and so line breaks; the run may span lines and stops at 80
        // characters or at the first character outside the class.
        while (run < 80 && inClass(s.at(j + 1 + run)))
            ++run;
        // Backing off from the longest run, the group ends at the last newline or text end
        // reachable with at least two class characters after the first letter. For "Provider: Acme
        // Clinic\nSuite 4" the run covers "cme Clinic\nSuite " up to the digit, and backing off
        // stops at the newline, giving "Acme Clinic".
        for (qsizetype k = run; k >= 2; --k) {
            const qsizetype end = j + 1 + k;
            if (s.at(end) == u'\n' || end == s.n)
                return s.mid(j, end);
        }
    }
    return std::nullopt;
}

std::optional<QString> ruleLabelled(const Scan &s)
{
    const auto group = labelledProviderGroup(s);
    if (!group)
        return std::nullopt;
    QString name = TextRules::trimSpaces(*group);
    if (name.size() < 3 || name.size() > 80)
        return std::nullopt;
    // Trailing dots, commas and semicolons are stripped and the rest trimmed again, so "Acme
    // Clinic.," becomes "Acme Clinic"; anything shorter than three characters is dropped.
    qsizetype end = name.size();
    while (end > 0 && (name[end - 1] == u'.' || name[end - 1] == u',' || name[end - 1] == u';'))
        --end;
    name = TextRules::trimSpaces(QStringView(name).left(end));
    if (name.size() < 3)
        return std::nullopt;
    return name;
}

// "\b(Women[\x27]?s?)\b" and its "Children" twin, case-insensitive.
Span possessiveWordAt(const Scan &s, qsizetype i, std::u16string_view word)
{
    if (!s.boundary(i) || !s.literalAt(i, word))
        return {};
    const qsizetype j = i + qsizetype(word.size());
    // Candidate ends in the order the engine tries them: apostrophe and s, apostrophe alone, s
    // alone, then the bare word; the first followed by a boundary wins. For "Women' " the bare
    // "Women" is taken, since an apostrophe before a space forms no boundary.
    std::array<qsizetype, 4> ends {-1, -1, -1, -1};
    if (s.at(j) == u'\'') {
        if (asciiLower(s.at(j + 1)) == u's')
            ends[0] = j + 2;
        ends[1] = j + 1;
    }
    if (asciiLower(s.at(j)) == u's')
        ends[2] = j + 1;
    ends[3] = j;
    for (const qsizetype end : ends)
        if (end >= 0 && s.boundary(end))
            return {i, end};
    return {};
}

// Tries starts from 0 upward and returns the first span the matcher finds, or an empty span.
template <typename Matcher> Span firstMatch(const Scan &s, Matcher matchAt)
{
    for (qsizetype i = 0; i < s.n; ++i) {
        const Span m = matchAt(s, i);
        if (m.found())
            return m;
    }
    return {};
}

// Rule 2: "KK Women's and Children's Hospital" written in any way the OCR left it.
std::optional<QString> ruleWomenAndChildren(QStringView window)
{
    // Matches "KK", or K, whitespace and K, with boundaries on both sides.
    const auto m1At = [](const Scan &s, qsizetype i) -> Span {
        if (!s.boundary(i) || asciiLower(s.at(i)) != u'k')
            return {};
        if (asciiLower(s.at(i + 1)) == u'k' && s.boundary(i + 2))
            return {i, i + 2};
        const qsizetype ws = s.spaceRun(i + 1);
        if (ws > 0 && asciiLower(s.at(i + 1 + ws)) == u'k' && s.boundary(i + 2 + ws))
            return {i, i + 2 + ws};
        return {};
    };
    const auto m2At = [](const Scan &s, qsizetype i) { return possessiveWordAt(s, i, u"women"); };
    const auto m3At = [](const Scan &s, qsizetype i) -> Span {
        if (!s.boundary(i))
            return {};
        if (s.literalAt(i, u"and") && s.boundary(i + 3))
            return {i, i + 3};
        if (s.at(i) == u'&' && s.boundary(i + 1))
            return {i, i + 1};
        return {};
    };
    const auto m4At = [](const Scan &s, qsizetype i) { return possessiveWordAt(s, i, u"children"); };
    const auto m5At = [](const Scan &s, qsizetype i) -> Span {
        if (!s.boundary(i))
            return {};
        const qsizetype end = alternativesThenBoundary(s, i, kFacilityWords);
        return end >= 0 ? Span {i, end} : Span {};
    };

    const Scan sw(window);
    // The first word is sought anywhere in the window, and its text is kept as written, spaces
    // included.
    const Span m1 = firstMatch(sw, m1At);
    if (!m1.found())
        return std::nullopt;
    const QString m1Text = sw.mid(m1.start, m1.end);

    // Each later word is looked for in the 200 characters after the previous one.
    QStringView rest = window.mid(m1.end).left(200);
    // Each call searches the current rest and, on success, moves rest to the 200 characters after
    // the match, so the calls must run in the pattern's order.
    const auto next = [&rest](auto matcher) -> std::optional<QString> {
        const Scan s(rest);
        const Span m = firstMatch(s, matcher);
        if (!m.found())
            return std::nullopt;
        const QString text = s.mid(m.start, m.end);
        rest = rest.mid(m.end).left(200);
        return text;
    };
    // The women and children words only need to be found; the name spells them in a fixed form and
    // keeps the joiner and facility word as written.
    if (!next(m2At))
        return std::nullopt;
    const auto m3Text = next(m3At);
    if (!m3Text || !next(m4At))
        return std::nullopt;
    const auto m5Text = next(m5At);
    if (!m5Text)
        return std::nullopt;
    // For "K K WOMENS & CHILDRENS HOSPITAL" this gives "K K Women's & Children's HOSPITAL", 33
    // characters.
    const QString name = m1Text + QStringLiteral(" Women's ") + *m3Text + QStringLiteral(" Children's ") + *m5Text;
    if (name.size() < 10 || name.size() > 80)
        return std::nullopt;
    return name;
}

// Rule 3: "\b([A-Z]{1,3})\s+([A-Z][a-z]+(?:\x27s)?)", case-insensitive: every match in order.
QList<Span> allInitialsAndName(const Scan &s)
{
    QList<Span> out;
    for (qsizetype i = 0; i < s.n;) {
        if (s.boundary(i)) {
            const qsizetype letters = s.letterRun(i);
            // Only a whole letter run of one to three can be followed by the whitespace that \s+
            // needs, so a longer run fails at this start.
            if (letters >= 1 && letters <= 3) {
                const qsizetype ws = s.spaceRun(i + letters);
                const qsizetype nameStart = i + letters + ws;
                const qsizetype name = s.letterRun(nameStart);
                // The name needs two or more letters and takes a trailing apostrophe-s when
                // present; the pattern ends without \b.
                if (ws > 0 && name >= 2) {
                    qsizetype end = nameStart + name;
                    if (s.at(end) == u'\'' && asciiLower(s.at(end + 1)) == u's')
                        end += 2;
                    out.append({i, end});
                    i = end;
                    continue;
                }
            }
        }
        ++i;
    }
    return out;
}

// "\b([A-Z][a-z]+(?:\x27s)?|[A-Z]{1,3}|and|&)\b", case-insensitive: every match's text in order.
QStringList nameTokens(QStringView text)
{
    const Scan s(text);
    QStringList out;
    for (qsizetype i = 0; i < s.n;) {
        qsizetype end = -1;
        if (s.boundary(i)) {
            const qsizetype letters = s.letterRun(i);
            const qsizetype afterLetters = i + letters;
            // The apostrophe-s form is tried first and needs a boundary after the s; otherwise a
            // whole letter run at a boundary stands for the plain name, the one-to-three-letter
            // form or "and", and a lone "&" comes last. "Women's" gives one token, "KK" another.
            if (letters >= 2 && s.at(afterLetters) == u'\'' && asciiLower(s.at(afterLetters + 1)) == u's'
                && s.boundary(afterLetters + 2))
                end = afterLetters + 2;
            else if (letters >= 1 && s.boundary(afterLetters))
                end = afterLetters;
            else if (s.at(i) == u'&' && s.boundary(i + 1))
                end = i + 1;
        }
        // A start that matches nothing is left one character at a time.
        if (end > i) {
            out.append(s.mid(i, end));
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

bool keepToken(const QString &token)
{
    static const QSet<QString> noise {QStringLiteral("RB"), QStringLiteral("oe"), QStringLiteral("IGP"),
        QStringLiteral("Reg"), QStringLiteral("BLK"), QStringLiteral("RTOOS"), QStringLiteral("KEL"),
        QStringLiteral("INDAH")};
    // Noise is matched as written or in its upper-case form.
    if (noise.contains(token) || noise.contains(token.toUpper()))
        return false;
    const Scan s(token);
    // ^[A-Z]{1,3}$
    if (s.n >= 1 && s.n <= 3 && std::all_of(token.begin(), token.end(), [](QChar c) { return isUpper(c.unicode()); }))
        return true;
    // ^[A-Z][a-z]+(?:\x27s)?$
    qsizetype body = s.n;
    // Only a lower-case s counts here: "Children's" keeps a body of eight letters, capitalised
    // then lower case, and is kept, while "WOMEN'S" fails every test and is dropped.
    if (s.n >= 2 && s.at(s.n - 2) == u'\'' && s.at(s.n - 1) == u's')
        body -= 2;
    if (body >= 2 && isUpper(s.at(0))) {
        bool lower = true;
        for (qsizetype k = 1; k < body; ++k)
            lower = lower && isLower(s.at(k));
        if (lower)
            return true;
    }
    static const QSet<QString> joiners {QStringLiteral("and"), QStringLiteral("&"), QStringLiteral("of"),
        QStringLiteral("the"), QStringLiteral("for"), QStringLiteral("with")};
    // Joiners are matched in any case.
    return joiners.contains(token.toLower());
}

std::optional<QString> ruleAssembled(QStringView window)
{
    const Scan s(window);
    const QList<Span> initials = allInitialsAndName(s);
    if (initials.isEmpty())
        return std::nullopt;
    const QList<Span> facilities = allFacilityWords(s);
    // Pairs are tried by the initials' order, then the facility words' order; the first pair whose
    // assembled name passes wins.
    for (const Span &p : initials) {
        for (const Span &q : facilities) {
            // The facility word must start after the initials begin and fewer than 150 characters
            // past their end; one starting inside the initials match also passes.
            if (!(p.start < q.start && q.start - p.end < 150))
                continue;
            // The name runs up to the facility word, which is appended once below.
            const QString span = TextRules::trimSpaces(window.mid(p.start, q.start - p.start));
            QStringList kept;
            // Tokens outside the name shapes and joiners are dropped. From "KK Womens and
            // Childrens Hospital" the tokens KK, Womens, and, Childrens are kept, and with the
            // facility word the whole phrase is returned.
            for (const QString &token : nameTokens(span))
                if (keepToken(token))
                    kept.append(token);
            kept.append(s.mid(q.start, q.end));
            const QString name = TextRules::trimSpaces(collapseSpaces(kept.join(QLatin1Char(' '))));
            // Accepted only with at least three words, 10 to 80 characters, and a facility word at
            // the end.
            if (wordCount(name) >= 3 && name.size() >= 10 && name.size() <= 80 && endsWithFacilityWord(name))
                return name;
        }
    }
    return std::nullopt;
}

// Rule 4: every match of the name-with-facility-word pattern, the first that looks like a name.
std::optional<QString> ruleNameWithFacility(const Scan &s)
{
    // One matcher serves every start, which holds because i only grows: by one, or to a rejected
    // match's end.
    FacilityNameMatcher matcher(s, kProviderWords);
    for (qsizetype i = 0; i < s.n;) {
        const Span m = matcher.matchAt(i, 2, 60);
        if (!m.found()) {
            ++i;
            continue;
        }
        const QString name = TextRules::trimSpaces(s.t.mid(m.start, m.end - m.start));
        const int words = wordCount(name);
        // A two-word name must exceed 10 characters: "Acme Clinic" (11) passes, while "Abc Clinic"
        // (10) would need a third word.
        if (name.size() >= 3 && name.size() <= 80 && words >= 2 && (name.size() > 10 || words >= 3))
            return name;
        // A rejected match resumes the search at its end, as a global regex search would.
        i = m.end;
    }
    return std::nullopt;
}

// Rule 5: "\b(?:Dr\.?|Doctor)\s+([A-Z][a-z]+(?:\s+[A-Z][a-z]+)*\s*(?:[A-Z][a-z]+)?(?:\s*,\s*(?:MD|DO|DDS|DMD))?)\b",
// case-insensitive, first match. The group's end follows from how a backtracking engine settles
// the trailing optional parts once the run of capitalised words has been taken greedily.
std::optional<Span> doctorGroupAt(const Scan &s, qsizetype g)
{
    // [A-Z][a-z]+ needs a letter run of two or more; the pattern is case-insensitive, so any
    // letters do.
    qsizetype run = s.letterRun(g);
    if (run < 2)
        return std::nullopt;
    qsizetype e = g + run;
    qsizetype lastWordStart = g;
    int words = 1;
    // Takes each following whitespace-separated run of two or more letters, as the greedy
    // (?:\s+[A-Z][a-z]+)* does; words counts them and lastWordStart marks the last.
    for (;;) {
        const qsizetype ws = s.spaceRun(e);
        const qsizetype next = s.letterRun(e + ws);
        if (ws == 0 || next < 2)
            break;
        lastWordStart = e + ws;
        e = lastWordStart + next;
        ++words;
    }
    const qsizetype ws = s.spaceRun(e);
    // (?:\s*,\s*(?:MD|DO|DDS|DMD)) followed by \b
    if (s.at(e + ws) == u',') {
        const qsizetype j = e + ws + 1 + s.spaceRun(e + ws + 1);
        // For "Dr. Jane Smith, MD" the group ends after "MD", giving "Jane Smith, MD".
        for (const std::u16string_view degree : {u"md", u"do", u"dds", u"dmd"}) {
            const qsizetype end = j + qsizetype(degree.size());
            if (s.literalAt(j, degree) && s.boundary(end))
                return Span {g, end};
        }
    }
    // Trailing whitespace before a word character stays in the group, since a boundary holds
    // before that character; otherwise the engine gives the whitespace back and ends after the
    // last word. The caller trims, so both give the same name.
    if (ws > 0)
        return Span {g, isWord(s.at(e + ws)) ? e + ws : e};
    if (!isWord(s.at(e)))
        return Span {g, e};
    // The last word runs into a digit or underscore: the match gives that word up and ends at the
    // whitespace before it, where a boundary holds.
    if (words >= 2)
        return Span {g, lastWordStart};
    return std::nullopt;
}

std::optional<QString> ruleDoctor(const Scan &s)
{
    for (qsizetype i = 0; i < s.n; ++i) {
        if (!s.boundary(i))
            continue;
        qsizetype j = -1;
        // "dr" also matches the start of a longer word such as "Drake"; the whitespace test below
        // then rejects that start.
        if (s.literalAt(i, u"dr"))
            j = i + 2 + (s.at(i + 2) == u'.' ? 1 : 0);
        else if (s.literalAt(i, u"doctor"))
            j = i + 6;
        if (j < 0)
            continue;
        const qsizetype ws = s.spaceRun(j);
        if (ws == 0)
            continue;
        // The first start whose group is found decides: a name outside 3 to 60 characters ends the
        // rule with nothing, as a first-match search would.
        if (const auto group = doctorGroupAt(s, j + ws)) {
            const QString name = TextRules::trimSpaces(s.t.mid(group->start, group->end - group->start));
            if (name.size() >= 3 && name.size() <= 60)
                return name;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Rule 6: the first facility name within the first five lines.
std::optional<QString> ruleHeader(const QString &text)
{
    QStringList lines;
    qsizetype from = 0;
    // At most five lines are taken; text with fewer line breaks gives its remainder as the last
    // line.
    while (lines.size() < 5) {
        const qsizetype nl = text.indexOf(QLatin1Char('\n'), from);
        if (nl < 0) {
            lines.append(text.mid(from));
            break;
        }
        lines.append(text.mid(from, nl - from));
        from = nl + 1;
    }
    // Joining with spaces lets a facility name broken across header lines match as one.
    const QString header = lines.join(QLatin1Char(' '));
    const Scan s(header);
    FacilityNameMatcher matcher(s, kFacilityWords);
    // firstMatch supplies starts in increasing order, as the matcher requires; min 3 puts at least
    // three class characters between the first letter and the facility word.
    const Span m = firstMatch(s, [&matcher](const Scan &, qsizetype i) { return matcher.matchAt(i, 3, 60); });
    if (!m.found())
        return std::nullopt;
    const QString name = TextRules::trimSpaces(s.t.mid(m.start, m.end - m.start));
    if (name.size() >= 3 && name.size() <= 80 && wordCount(name) >= 2)
        return name;
    return std::nullopt;
}

} // namespace

namespace {

// A letterhead: the provider's name standing alone on one of the first lines, told by a word that
// names a medical practice. Names with the facility words below are left to their own rules.
std::optional<QString> ruleLetterhead(const QString &t)
{
    static const QRegularExpression practice(
        QStringLiteral(
            R"(\b(?:pa?ediatrics?|medicine|dermatology|orthopa?edics?|orthopa?edic|cardiology|radiology|imaging|)"
            R"(laborator(?:y|ies)|dental|dentistry|physicians|surgery|surgeons|therapy|chiropractic|pharmacy|)"
            R"(urgent\s+care|oncology|neurology|obstetrics|gyn[a]?ecology|optometry|eye\s+care|podiatry|psychiatry|)"
            R"(counseling|pathology|anesthesia|rehabilitation|wellness|family\s+care|physical\s+therapy)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression notAName(
        QStringLiteral(
            R"(\b(?:statement|explanation|benefits|invoice|receipt|bill|page|patient|account|insurance|claim|form|)"
            R"(member|date|service|visit|total|due|balance)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    // Two to seven space-separated tokens of letters and & . ' -, the first capitalised; a digit
    // anywhere rejects the line.
    static const QRegularExpression nameShape(QStringLiteral(R"(^[A-Z][A-Za-z&.'-]*(?: [A-Za-z&.'-]+){1,6}$)"));
    int looked = 0;
    for (const QString &raw : t.split(QLatin1Char('\n'))) {
        // In text rebuilt from the page, a wide gap parts the letterhead from what stands beside it.
        const QString line = TextRules::collapseSpaces(raw.section(QStringLiteral("   "), 0, 0)).trimmed();
        if (line.isEmpty())
            continue;
        // Only the first four non-blank lines are examined.
        if (++looked > 4)
            break;
        // The line must be at most 60 characters, have the name shape, hold a practice word and
        // none of the document words. "Riverside Pediatrics   Tel" keeps the text before the gap,
        // "Riverside Pediatrics", which passes.
        if (line.size() <= 60 && nameShape.match(line).hasMatch() && practice.match(line).hasMatch()
            && !notAName.match(line).hasMatch())
            return line;
    }
    return std::nullopt;
}

// A form's provider box: the label ("Billing provider info & ph #") on one line, the name on the
// next, the address below it.
std::optional<QString> ruleProviderBox(const QString &t)
{
    // Matches from the role word and "provider" to the end of that line, so capturedEnd sits at
    // its line break.
    static const QRegularExpression label(
        QStringLiteral(R"(\b(?:billing|rendering|treating|attending|servicing)\s+provider\b[^\n]*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    // Like the letterhead shape, but the first letter may be lower case and commas are allowed.
    static const QRegularExpression nameShape(QStringLiteral(R"(^[A-Za-z][A-Za-z&.,'-]*(?: [A-Za-z&.,'-]+){1,6}$)"));
    auto it = label.globalMatch(t);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The first piece is whatever follows the label on its own line.
        const QStringList after = t.mid(m.capturedEnd()).split(QLatin1Char('\n'));
        int looked = 0;
        for (const QString &raw : after) {
            const QString line = TextRules::collapseSpaces(raw.section(QStringLiteral("   "), 0, 0)).trimmed();
            if (line.isEmpty())
                continue;
            // Only the first non-blank line after a label is considered; if it lacks the name
            // shape, the next label match is tried.
            if (++looked > 1)
                break;
            if (line.size() <= 60 && nameShape.match(line).hasMatch())
                return line;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> ProviderRules::extract(const QString &text)
{
    QString t = text;
    // Several multi-character sequences are replaced with a plain apostrophe before any rule runs,
    // so the scanners' apostrophe tests see one form.
    t.replace(QStringLiteral("\u00E2\u20AC\u2122"), QStringLiteral("'"));
    t.replace(QStringLiteral("\u00E2\u20AC\u02DC"), QStringLiteral("'"));
    t.replace(QStringLiteral("\u00E2\u20AC\""), QStringLiteral("'"));
    t.replace(QStringLiteral("\u00E2\u20AC\u2122"), QStringLiteral("'"));
    // Single characters from 0x2018 to 0x201B also become plain apostrophes.
    for (QChar &c : t)
        if (c.unicode() >= 0x2018 && c.unicode() <= 0x201B)
            c = QLatin1Char('\'');
    // The women-and-children and assembled rules see only the first 500 characters; the view
    // refers into t, which outlives every use.
    const QStringView window = QStringView(t).left(500);
    const Scan whole(t);

    // The first rule that yields a name wins; each later rule runs only when all earlier ones
    // found none.
    if (auto name = ruleLabelled(whole))
        return name;
    if (auto name = ruleLetterhead(t))
        return name;
    if (auto name = ruleProviderBox(t))
        return name;
    if (auto name = ruleWomenAndChildren(window))
        return name;
    if (auto name = ruleAssembled(window))
        return name;
    if (auto name = ruleNameWithFacility(whole))
        return name;
    if (auto name = ruleDoctor(whole))
        return name;
    return ruleHeader(t);
}
