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
