#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

/// One recognised word with its box on the page (pixels of the recognised image, or points of a
/// PDF page for its text layer) and the recogniser's confidence.
struct OcrWord {
    QString text;
    QRect box;
    /// 0–100 from Tesseract; -1 where no confidence exists (a PDF's own text layer).
    double confidence = -1;
    /// Tesseract's block, paragraph and line numbers on the page (0 when unknown).
    int block = 0;
    int paragraph = 0;
    int line = 0;
    bool operator==(const OcrWord &) const = default;
};

/// The words of one page, in the order the recogniser gave them.
struct PageWords {
    int page = 1;
    QSize size;
    QList<OcrWord> words;
    /// Recognised, but with too few words or too little confidence to be read: its text is
    /// not handed on, so that nothing is guessed from it.
    bool notRead = false;
    /// Turned by this many degrees clockwise before it was recognised (0, 90, 180 or 270); the
    /// boxes are those of the turned image.
    int rotation = 0;
    bool operator==(const PageWords &) const = default;

    /// Reads Tesseract's TSV output (a header line, then one row per page, block, paragraph,
    /// line and word). Word rows with empty text are dropped; a malformed row is skipped.
    /// Several pages in one output give one PageWords each.
    static QList<PageWords> fromTesseractTsv(const QString &tsv);
    /// The mean confidence of the words that have one; -1 when none has.
    double meanConfidence() const;
    /// The words as Tesseract prints its plain text: the words of a line joined by single
    /// spaces, a line break after each line, and an empty line between paragraphs and blocks.
    QString text() const;
};
