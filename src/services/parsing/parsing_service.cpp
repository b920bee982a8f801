#include "services/parsing/parsing_service.h"

#include "models/visit_date.h"
#include "services/parsing/bill_amount_reader.h"
#include "services/parsing/layout_reader.h"
#include "services/parsing/non_code_numbers.h"
#include "services/parsing/printed_date.h"
#include "services/parsing/provider_rules.h"
#include "services/parsing/service_line_finder.h"
#include "services/parsing/text_rules.h"
#include "services/parsing/total_suggester.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

// Every scanner below answers the question "where does the rule's pattern match, and with which
// groups" the way an ECMAScript engine (non-Unicode mode) would, including the order in which a
// backtracking engine tries alternatives and quantifier counts. Positions are UTF-16 code units;
// a view's ends count as the ends of the text (a \b or $ at a view's edge behaves as at the text's).

namespace {

// ---- character classes -------------------------------------------------------------------------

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

// ---- description -------------------------------------------------------------------------------

constexpr std::array<std::u16string_view, 19> kKeywords {u"surgery", u"examination", u"consultation", u"therapy",
    u"check up", u"checkup", u"injection", u"procedure", u"treatment", u"diagnostic", u"test", u"scan", u"x-ray",
    u"xray", u"ultrasound", u"mri", u"ct scan", u"lab work", u"laboratory"};

// "\b([A-Za-z\s]{0,30}?" + keyword + "[A-Za-z\s]{0,30}?)\b" at p, both quantifiers lazy.
Span keywordPhraseAt(const Scan &s, qsizetype p, std::u16string_view keyword)
{
    if (!s.boundary(p))
        return {};
    const auto inClass = [](char16_t c) { return isLetter(c) || isSpace(c); };
    const qsizetype len = qsizetype(keyword.size());
    for (qsizetype i = 0; i <= 30; ++i) {
        const qsizetype k = p + i;
        if (s.literalAt(k, keyword)) {
            for (qsizetype j = 0; j <= 30; ++j) {
                const qsizetype e = k + len + j;
                if (s.boundary(e))
                    return {p, e};
                if (!inClass(s.at(e)))
                    break;
            }
        }
        if (!inClass(s.at(k)))
            break;
    }
    return {};
}

Span firstKeywordPhrase(const Scan &s, std::u16string_view keyword)
{
    const QStringView kw(keyword.data(), qsizetype(keyword.size()));
    // A match starts at most 30 characters before an occurrence of the keyword, so only those
    // starts need trying, in increasing order.
    qsizetype nextStart = 0;
    for (qsizetype k = s.t.indexOf(kw); k >= 0; k = s.t.indexOf(kw, k + 1)) {
        for (qsizetype p = std::max(nextStart, k - 30); p <= k; ++p) {
            const Span m = keywordPhraseAt(s, p, keyword);
            if (m.found())
                return m;
        }
        nextStart = k + 1;
    }
    return {};
}

QString capitaliseFirst(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

} // namespace

ParsedFields ParsingService::parse(const QString &text) const
{
    ParsedFields::Fields f;
    f.codes = _extractCodes(text);
    f.amountCents = _extractAmount(text);
    f.detectedDate = _extractDate(text);
    f.description = _extractDescription(text);
    f.provider = _extractProvider(text);
    f.codeType = f.codes ? _determineCodeType(*f.codes) : std::nullopt;
    return ParsedFields(std::move(f));
}

ParsedFields ParsingService::parse(const QString &text, const QList<PageWords> &pages) const
{
    const QString source = LayoutReader::hasWords(pages) ? LayoutReader::text(pages) : text;
    ParsedFields::Fields f = parse(source).fields();
    if (const auto due = TotalSuggester::suggest(text, pages))
        f.amountDueCents = due->totalCents;
    return ParsedFields(std::move(f));
}

std::optional<QString> ParsingService::_extractCodes(QStringView text) const
{
    const Scan s(text);
    QStringList codes;
    QSet<QString> seen;
    // Account, claim, member and phone numbers, ZIP codes and street numbers have the shape of
    // codes but are not.
    const QList<Span> notCodes = NonCodeNumbers::in(text);
    // One pass per code shape; `width` characters whose first satisfies `first` and the rest are
    // digits, with a boundary on both sides.
    const auto pass = [&](qsizetype width, auto first) {
        for (qsizetype i = 0; i < s.n;) {
            if (s.boundary(i) && first(s.at(i)) && s.digitRun(i + 1, width - 1) == width - 1 && s.boundary(i + width)) {
                const QString code = s.mid(i, i + width);
                if (!NonCodeNumbers::overlaps(notCodes, i, i + width) && !seen.contains(code)) {
                    seen.insert(code);
                    codes.append(code);
                }
                i += width;
            } else {
                ++i;
            }
        }
    };
    pass(5, [](char16_t c) { return c >= u'1' && c <= u'9'; });
    pass(5, isUpper);
    pass(3, isDigit);
    if (codes.isEmpty())
        return std::nullopt;
    return codes.join(QStringLiteral(", "));
}

std::optional<QString> ParsingService::_determineCodeType(const QString &codes) const
{
    for (const QString &rawPart : codes.split(QLatin1Char(','))) {
        const QString part = TextRules::trimSpaces(rawPart);
        const Scan s(part);
        if (s.n == 5 && isUpper(s.at(0)) && s.digitRun(1, 4) == 4)
            return QStringLiteral("HCPCS");
        if (s.n == 5 && s.digitRun(0, 5) == 5)
            return QStringLiteral("CPT");
        if (s.n == 3 && s.digitRun(0, 3) == 3)
            return QStringLiteral("DRG");
    }
    return QStringLiteral("OTHER");
}

std::optional<qint64> ParsingService::_extractAmount(QStringView text) const
{
    // The total charges, not the largest number: years, dates, ZIP codes, phone, account and
    // claim numbers and codes are no money.
    return BillAmountReader::chargesCents(text.toString());
}

std::optional<QDateTime> ParsingService::_extractDate(QStringView text) const
{
    // The date the document labels as the date of service wins; then the earliest date of its
    // service lines. Statement, print, processed, due and pay-by dates never count, so they are
    // taken out of the text before the plain date patterns look at it.
    const QStringList lines = TextRules::withValidUtf16(text.toString()).split(QLatin1Char('\n'));
    if (const auto service = PrintedDate::labelledServiceDate(lines))
        return QDateTime(*service, QTime(0, 0), Qt::LocalTime);
    std::optional<QDate> earliest;
    for (const ServiceLineFinder::ServiceLine &line : ServiceLineFinder::find(lines))
        if (line.date && (!earliest || *line.date < *earliest))
            earliest = line.date;
    if (earliest)
        return QDateTime(*earliest, QTime(0, 0), Qt::LocalTime);
    QString serviceText;
    serviceText.reserve(text.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        for (const PrintedDate::Occurrence &d : PrintedDate::allIn(line))
            if (ServiceLineFinder::isOtherDate(lines, i, d.start))
                line.replace(d.start, d.end - d.start, QString(d.end - d.start, QLatin1Char('#')));
        if (i > 0)
            serviceText += QLatin1Char('\n');
        serviceText += line;
    }
    const Scan s(serviceText);
    const auto isSep = [](char16_t c) { return c == u'/' || c == u'-'; };
    // \d{1,2} followed by a separator: the digits' length, or 0.
    const auto field = [&](qsizetype i, auto sep) -> qsizetype {
        if (!isDigit(s.at(i)))
            return 0;
        if (isDigit(s.at(i + 1)) && sep(s.at(i + 2)))
            return 2;
        return sep(s.at(i + 1)) ? 1 : 0;
    };
    const auto number = [&](qsizetype from, qsizetype len) { return s.t.mid(from, len).toInt(); };
    const auto valid = [](int month, int day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; };
    const auto makeDate = [](int year, int month, int day) {
        const std::optional<QDate> date = VisitDate::fromParts(year, month, day);
        return date ? QDateTime(*date, QTime(0, 0), Qt::LocalTime) : QDateTime();
    };
    struct Found {
        int month = 0, day = 0, year = 0;
    };

    // 1: DATE\s*:?\s*(\d{1,2})[/-](\d{1,2})[/-](\d{2,4}), case-insensitive
    const auto labelled = [&]() -> std::optional<Found> {
        for (qsizetype i = 0; i < s.n; ++i) {
            if (!s.literalAt(i, u"date"))
                continue;
            qsizetype j = i + 4 + s.spaceRun(i + 4);
            if (s.at(j) == u':')
                j += 1 + s.spaceRun(j + 1);
            const qsizetype m = field(j, isSep);
            const qsizetype d = m ? field(j + m + 1, isSep) : 0;
            if (!d)
                continue;
            const qsizetype y0 = j + m + 1 + d + 1;
            const qsizetype y = s.digitRun(y0, 4);
            if (y < 2)
                continue;
            const int year = number(y0, y);
            return Found {number(j, m), number(j + m + 1, d), year > 99 ? year : 2000 + year};
        }
        return std::nullopt;
    };
    // 2 and 3: \b(\d{1,2})[/-](\d{1,2})[/-](\d{yearDigits})\b
    const auto numeric = [&](qsizetype yearDigits) -> std::optional<Found> {
        for (qsizetype i = 0; i < s.n; ++i) {
            if (!s.boundary(i))
                continue;
            const qsizetype m = field(i, isSep);
            const qsizetype d = m ? field(i + m + 1, isSep) : 0;
            if (!d)
                continue;
            const qsizetype y0 = i + m + 1 + d + 1;
            if (s.digitRun(y0, yearDigits) != yearDigits || !s.boundary(y0 + yearDigits))
                continue;
            const int year = number(y0, yearDigits);
            return Found {number(i, m), number(i + m + 1, d), yearDigits == 2 ? 2000 + year : year};
        }
        return std::nullopt;
    };
    // 4: \b(\d{4})-(\d{1,2})-(\d{1,2})\b
    const auto iso = [&]() -> std::optional<Found> {
        const auto dash = [](char16_t c) { return c == u'-'; };
        for (qsizetype i = 0; i < s.n; ++i) {
            if (!s.boundary(i) || s.digitRun(i, 4) != 4 || s.at(i + 4) != u'-')
                continue;
            const qsizetype m0 = i + 5;
            const qsizetype m = field(m0, dash);
            if (!m)
                continue;
            const qsizetype d0 = m0 + m + 1;
            qsizetype d = 0;
            if (isDigit(s.at(d0)) && isDigit(s.at(d0 + 1)) && s.boundary(d0 + 2))
                d = 2;
            else if (isDigit(s.at(d0)) && s.boundary(d0 + 1))
                d = 1;
            if (!d)
                continue;
            return Found {number(m0, m), number(d0, d), number(i, 4)};
        }
        return std::nullopt;
    };

    // Only each pattern's first match counts; a failed test passes on to the next pattern.
    for (int pattern = 1; pattern <= 4; ++pattern) {
        const std::optional<Found> c = pattern == 1 ? labelled()
            : pattern == 2                          ? numeric(4)
            : pattern == 3                          ? numeric(2)
                                                    : iso();
        if (c && valid(c->month, c->day))
            return makeDate(c->year, c->month, c->day);
    }
    return std::nullopt;
}

std::optional<QString> ParsingService::_extractDescription(const QString &text) const
{
    const QString lower = text.toLower();
    const Scan s(lower);
    for (const std::u16string_view keyword : kKeywords) {
        const Span m = firstKeywordPhrase(s, keyword);
        if (!m.found())
            continue;
        const QString phrase = TextRules::trimSpaces(s.t.mid(m.start, m.end - m.start));
        if (phrase.size() < qsizetype(keyword.size()) || phrase.size() > 50)
            continue;
        QStringList pieces = phrase.split(QLatin1Char(' '));
        for (QString &piece : pieces)
            piece = capitaliseFirst(piece);
        return pieces.join(QLatin1Char(' '));
    }
    for (const std::u16string_view keyword : kKeywords) {
        const QStringView kw(keyword.data(), qsizetype(keyword.size()));
        if (lower.contains(kw))
            return capitaliseFirst(kw.toString());
    }
    return std::nullopt;
}

std::optional<QString> ParsingService::_extractProvider(const QString &text) const
{
    return ProviderRules::extract(text);
}
