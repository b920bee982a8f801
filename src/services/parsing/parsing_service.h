#pragma once

#include "models/page_words.h"
#include "models/parsed_fields.h"
#include "services/parsing/text_rules.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

/// Picks the provider, codes, amount, service date and description out of a document's OCR text by
/// fixed pattern rules. Stateless; never fails.
///
/// The rules were written against ECMAScript regular expressions (non-Unicode mode). Each rule is
/// matched by a small hand-written scanner that reproduces those semantics exactly for the patterns
/// used (ASCII \b and \d, \s including the Unicode spaces, ASCII-only case folding, positions and
/// lengths in UTF-16 code units), in linear or bounded time and without recursion.
class ParsingService {
public:
    ParsedFields parse(const QString &text) const;
    /// The same read with the word boxes of the same recognition: the text is rebuilt line by
    /// line as the page shows it (a label and its figure in far-apart columns on one line), and
    /// the bill's amount due is the labelled total the suggestion reads. Without words, the
    /// recogniser's text is read as it comes.
    ParsedFields parse(const QString &text, const QList<PageWords> &pages) const;

private:
    std::optional<QString> _extractCodes(QStringView text) const;
    std::optional<qint64> _extractAmount(QStringView text) const;
    std::optional<QDateTime> _extractDate(QStringView text) const;
    std::optional<QString> _extractDescription(const QString &text) const;
    std::optional<QString> _extractProvider(const QString &text) const;
    std::optional<QString> _determineCodeType(const QString &codes) const;
};
