#pragma once

#include "models/eob_fields.h"
#include "models/file_item.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTextStream>

#include <optional>

/// The one vocabulary of the tool's JSON: keys in lower camel case; ids as texts; a day as
/// "YYYY-MM-DD" and a moment as ISO 8601 with its offset; amounts as integer cents under keys
/// ending in "Cents"; a value not known is null and its key is always there. Two records keep
/// the form their stores give them: a document's "fields" (the extracted fields' own keys) and a
/// finding's "details" (the audit's record, amounts in dollars).
namespace CliJson {
using Json = nlohmann::ordered_json;

Json text(const QString &s);
Json text(const std::optional<QString> &s);
Json cents(const std::optional<qint64> &c);
Json day(const QDate &d);
Json day(const std::optional<QDate> &d);
Json moment(const QDateTime &t);

/// What list and show print of every document: id, name, kind ("bill", "eob" or "batch"), type,
/// path, days, the batch it belongs to (a batch: the ids of its members), whether it was read, and
/// its fields.
Json document(const FileItem &item);
/// An EOB's claim and service lines.
Json eob(const EobFields &fields);

/// Prints `j` on `out`, indented by `indent` (compact when negative), and a line break.
void print(QTextStream &out, const Json &j, int indent = -1);
} // namespace CliJson
