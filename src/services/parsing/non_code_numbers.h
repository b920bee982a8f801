#pragma once

#include "services/parsing/text_rules.h"

#include <QList>
#include <QStringView>

/// Where a document's text prints numbers that are not procedure codes although they have a
/// code's shape: account, claim, member and policy numbers (the token after such a label, and
/// hyphenated identifiers such as NO-55821), phone numbers, ZIP codes after a state, and street
/// numbers of addresses.
namespace NonCodeNumbers {

/// The spans of such numbers and of sums of money, in order of position; they may overlap.
QList<TextRules::Span> in(QStringView text);
/// The same without the sums of money: the numbers that name something rather than count it.
QList<TextRules::Span> identifiersIn(QStringView text);
/// True when [start, end) overlaps one of the spans.
bool overlaps(const QList<TextRules::Span> &spans, qsizetype start, qsizetype end);

} // namespace NonCodeNumbers
