#pragma once

#include "models/document_kind.h"
#include "models/page_words.h"
#include "models/parsed_fields.h"
#include "models/recognized_document.h"
#include "services/parsing/document_kind_recognizer.h"
#include "services/parsing/parsing_service.h"

#include <QString>

#include <optional>

/// One document's text read as what it is: its kind recognised (unless the user fixed it) and its
/// fields picked out by the rules of that kind.
class DocumentReader {
public:
    struct Reading {
        DocumentKind kind = DocumentKind::Bill;
        ParsedFields fields;
    };

    explicit DocumentReader(ParsingService parsing = {}) : m_parsing(std::move(parsing)) { }

    /// `kind` given: the text is read as that kind without recognising it.
    Reading read(const QString &text, std::optional<DocumentKind> kind = std::nullopt) const;
    /// A recognised document: read from its text and words, or, when it could not be read
    /// reliably, empty fields marked not read (as a bill unless `kind` says otherwise).
    Reading read(const RecognizedDocument &document, std::optional<DocumentKind> kind = std::nullopt) const;
    /// Empty fields, marked not read.
    static ParsedFields notReadFields();
    /// The same with the word boxes of the same recognition (see ParsingService and
    /// EobFieldExtractor); without words, read(text, kind).
    Reading read(
        const QString &text, const QList<PageWords> &pages, std::optional<DocumentKind> kind = std::nullopt) const;

private:
    ParsingService m_parsing;
    DocumentKindRecognizer m_recognizer;
};
