#pragma once

#include "models/page_words.h"

#include <QList>
#include <QString>

/// What text extraction found in one document: the text handed to the field rules, and the
/// words of every page with their boxes, from the same reading as the text.
struct RecognizedDocument {
    /// Pages joined as the plain text has always been ("--- Page N ---" before each page of a
    /// document of several). A page not read is left out of a document that was; a document not
    /// read at all keeps what was recognised on it, to be looked at, not read.
    QString text;
    /// One entry per page that gave words (recognised or read from a PDF's text layer), in
    /// page order. A page read from a text layer has boxes in points and no confidences.
    QList<PageWords> pages;
    /// Pages were recognised, and none of them could be read reliably: the document's fields
    /// are left empty rather than guessed.
    bool notRead = false;
    bool operator==(const RecognizedDocument &) const = default;
};
