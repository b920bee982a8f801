#pragma once

#include <QStringView>

#include <optional>

/// Dollar amounts in document text, read exactly in cents.
namespace AmountReader {

/// The largest amount of the form \d{1,3}(?:,\d{3})*(?:\.\d{2})? (matches taken left to right, as a
/// global search finds them), in cents; an amount whose cents do not fit 64 bits is passed over.
/// None when the text holds no amount.
std::optional<qint64> largestCents(QStringView text);

} // namespace AmountReader
