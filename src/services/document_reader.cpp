#include "services/document_reader.h"

#include "services/eob_field_extractor.h"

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
        return Reading{kind.value_or(DocumentKind::Bill), notReadFields()};
    // WORDS HANDED ON: the one place where a recognised document's page words reach the field
    // rules. Once the rules take them, this reads read(document.text, document.pages, kind);
    // until then the text alone is read.
    return read(document.text, kind);
}
