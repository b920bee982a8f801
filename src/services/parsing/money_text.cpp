/*
 * Finds sums of money in a line with one pattern and turns each into whole cents with its
 * position; amountsIn runs figuresIn and drops the figures marked negative.
 */
#include "services/parsing/money_text.h"

#include <QRegularExpression>

QList<MoneyText::Figure> MoneyText::figuresIn(const QString &line)
{
    static const QRegularExpression money(
        QStringLiteral("(?<![\\w.,/$-])(-\\s?)?\\(?((?:\\$|RM|USD)\\s?)?(\\d{1,3}(?:\\s?,\\s?\\d{3})+|\\d+)(?:\\s?[.,]"
                       "\\s?(\\d{2}))?(?![\\d.,/:]?\\d)(?!\\s?%)"));
    QList<Figure> found;
    auto it = money.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool currency = m.capturedLength(2) > 0;
        const bool cents = m.capturedLength(4) > 0;
        // A bare number with neither currency nor cents, such as 2024, is skipped.
        if (!currency && !cents)
            continue;
        QString whole = m.captured(3);
        whole.remove(QLatin1Char(',')).remove(QLatin1Char(' '));
        bool ok = false;
        const qint64 dollars = whole.toLongLong(&ok);
        // Whole parts above a hundred million, or too long to parse, are dropped.
        if (!ok || dollars > 100'000'000)
            continue;
        // Cents are the whole part times 100 plus the two-digit part: "$1,234.50" gives 123450 and
        // "9,90" gives 990.
        found.append({dollars * 100 + (cents ? m.captured(4).toLongLong() : 0), m.capturedStart(0), m.capturedEnd(0),
            m.capturedLength(1) > 0});
    }
    return found;
}

QList<MoneyText::Figure> MoneyText::amountsIn(const QString &line)
{
    QList<Figure> out = figuresIn(line);
    out.removeIf([](const Figure &f) { return f.negative; });
    return out;
}
