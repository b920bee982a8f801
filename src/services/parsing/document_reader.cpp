/*
 * Reads one document into a kind and its fields: the kind is the one given, else the recogniser's
 * guess, and an EOB goes through EobFieldExtractor while every other kind goes through the parsing
 * service. The word-box overload falls back to the plain-text one when the pages hold no words.
 * The RecognizedDocument overload hands an unread document empty fields marked not read, without
 * reading it.
 */
#include "services/parsing/document_reader.h"

#include "services/parsing/eob_field_extractor.h"
#include "services/parsing/layout_reader.h"

DocumentReader::Reading DocumentReader::read(const QString &text, std::optional<DocumentKind> kind) const
{
    Reading r;
    r.kind = kind ? *kind : m_recognizer.recognise(text);
    r.fields = r.kind == DocumentKind::Eob ? EobFieldExtractor::parsedFieldsOf(EobFieldExtractor().extract(text))
                                           : m_parsing.parse(text);
    return r;
}

ParsedFields DocumentReader::notReadFields()
{
    ParsedFields::Fields fields;
    fields.notRead = true;
    return ParsedFields(fields);
}

DocumentReader::Reading DocumentReader::read(const RecognizedDocument &document, std::optional<DocumentKind> kind) const
{
    if (document.notRead)
        return Reading {kind.value_or(DocumentKind::Bill), notReadFields()};
    // The one place where a recognised document's page words reach the field rules.
    return read(document.text, document.pages, kind);
}

DocumentReader::Reading DocumentReader::read(
    const QString &text, const QList<PageWords> &pages, std::optional<DocumentKind> kind) const
{
    if (!LayoutReader::hasWords(pages))
        return read(text, kind);
    Reading r;
    // With words, the kind is recognised from the text rebuilt from the layout, not from the raw
    // OCR text, while the field rules still get both the text and the pages.
    r.kind = kind ? *kind : m_recognizer.recognise(LayoutReader::text(pages));
    r.fields = r.kind == DocumentKind::Eob ? EobFieldExtractor::parsedFieldsOf(EobFieldExtractor().extract(text, pages))
                                           : m_parsing.parse(text, pages);
    return r;
}
