#pragma once

#include "services/parsing/text_rules.h"

#include <QList>
#include <QStringView>

#include <optional>

/// Dollar amounts in document text, read exactly in cents.
namespace AmountReader {

/// The largest amount of the form \d{1,3}(?:,\d{3})*(?:\.\d{2})? (matches taken left to right, as a
/// global search finds them), in cents; an amount whose cents do not fit 64 bits is passed over.
/// None when the text holds no amount.
std::optional<qint64> largestCents(QStringView text);
/// The same, passing over every number whose digits overlap one of `skip` (procedure codes, so
/// that "CPT 73560" is not read as 735 dollars).
std::optional<qint64> largestCents(QStringView text, const QList<TextRules::Span> &skip);

} // namespace AmountReader
