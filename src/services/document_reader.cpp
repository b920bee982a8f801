/*
 * Works out a document's kind and fields. The kind is the one given, or else the recogniser's
 * guess from the text. EOBs take their fields from the EOB extractor and every other kind from the
 * general parser.
 */
#include "services/document_reader.h"

#include "services/eob_field_extractor.h"
#include "services/layout_reader.h"

DocumentReader::Reading DocumentReader::read(const QString &text, std::optional<DocumentKind> kind) const
{
    Reading r;
    r.kind = kind ? *kind : m_recognizer.recognise(text);
    r.fields = r.kind == DocumentKind::Eob ? EobFieldExtractor::parsedFieldsOf(EobFieldExtractor().extract(text))
                                           : m_parsing.parse(text);
    return r;
}

DocumentReader::Reading DocumentReader::read(const QString &text, const QList<PageWords> &pages,
                                             std::optional<DocumentKind> kind) const
{
    if (!LayoutReader::hasWords(pages))
        return read(text, kind);
    Reading r;
    // With page words present, the kind is recognised from the text the layout rebuilds rather
    // than from the plain text, while both extractors still receive the plain text and the pages.
    r.kind = kind ? *kind : m_recognizer.recognise(LayoutReader::text(pages));
    r.fields = r.kind == DocumentKind::Eob ? EobFieldExtractor::parsedFieldsOf(EobFieldExtractor().extract(text, pages))
                                           : m_parsing.parse(text, pages);
    return r;
}
