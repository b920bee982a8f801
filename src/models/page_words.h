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
    bool operator==(const PageWords &) const = default;

    /// Reads Tesseract's TSV output (a header line, then one row per page, block, paragraph,
    /// line and word). Word rows with empty text are dropped; a malformed row is skipped.
    /// Several pages in one output give one PageWords each.
    static QList<PageWords> fromTesseractTsv(const QString &tsv);
    /// The mean confidence of the words that have one; -1 when none has.
    double meanConfidence() const;
};
