#pragma once

#include "models/rule.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

class QIODevice;

/// Reads the rules of one CSV or JSON rule file within limits, so that no file a user drops into
/// the rules folder can exhaust memory or stack: only regular files up to kMaxFileBytes, CSV
/// rows one at a time, JSON elements one at a time and nested at most kMaxJsonDepth deep.
/// Failures throw AppException; the rules read before a failure stay in `rules`.
class RuleFileReader {
public:
    static constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
    static constexpr int kMaxJsonDepth = 64;

    /// Throws unless `path` is a regular file (or a link to one) no larger than kMaxFileBytes.
    static void checkFile(const QString &path);

    /// The rules of a CSV file, read row by row.
    static void readCsvFile(const QString &path, std::vector<Rule> &rules);
    static void readCsv(QIODevice &in, const QString &sourceFile, std::vector<Rule> &rules);
    /// The rules of CSV text held in memory.
    static void readCsvText(QStringView text, const QString &sourceFile, std::vector<Rule> &rules);

    /// The rules of a JSON file: a top-level array of objects; anything else yields none.
    static void readJsonFile(const QString &path, std::vector<Rule> &rules);
    static void readJson(const QByteArray &bytes, const QString &sourceFile, std::vector<Rule> &rules);
};
