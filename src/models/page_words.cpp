/*
 * Turns Tesseract's tab-separated output into one PageWords per page, then summarises a page as a
 * mean confidence or as plain text. Rows are taken in input order. A change of page number opens a
 * new entry, a level-1 row sets that page's size, and a level-5 row appends a word; rows of other
 * levels can open a page but add nothing to it. text() rebuilds line and paragraph breaks from the
 * block, paragraph and line numbers stored on each word, so it relies on the words keeping the
 * order the parser appended them in.
 */
#include "models/page_words.h"

#include <QStringList>

QList<PageWords> PageWords::fromTesseractTsv(const QString &tsv)
{
    // level page_num block_num par_num line_num word_num left top width height conf text
    QList<PageWords> pages;
    const QStringList rows = tsv.split(QLatin1Char('\n'));
    // The row is taken by value so that the '\r' of CRLF output can be chopped off a copy.
    for (QString row : rows) {
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        const QStringList c = row.split(QLatin1Char('\t'));
        // Eleven columns are needed to reach conf; the text column itself may be missing.
        if (c.size() < 11)
            continue;
        bool ok = true;
        // n holds the ten integer columns; a single one that does not parse as an integer drops
        // the whole row.
        int n[10];
        for (int i = 0; i < 10 && ok; ++i)
            n[i] = c[i].toInt(&ok);
        if (!ok)
            continue; // the header line, or a damaged row
        bool confOk = false;
        const double conf = c[10].toDouble(&confOk);
        const int level = n[0], pageNumber = n[1];
        // Rows with a page number below 1 are dropped.
        if (pageNumber < 1)
            continue;
        // Only a change from the last entry's page opens a new entry, so pages that interleave (1,
        // 2, 1) give three entries, not two.
        if (pages.isEmpty() || pages.last().page != pageNumber) {
            PageWords p;
            p.page = pageNumber;
            pages.append(p);
        }
        PageWords &page = pages.last();
        if (level == 1) {
            // Level 1 is the page row; its width and height columns give the page size.
            page.size = QSize(n[8], n[9]);
        } else if (level == 5) {
            // The text is the last column; a tab inside it cannot occur in Tesseract's output.
            const QString text = c.size() > 11 ? c.mid(11).join(QLatin1Char(' ')).trimmed() : QString();
            if (text.isEmpty())
                continue;
            OcrWord w;
            w.text = text;
            w.box = QRect(n[6], n[7], n[8], n[9]);
            // A conf that does not parse becomes -1, the marker meanConfidence skips.
            w.confidence = confOk ? conf : -1;
            w.block = n[2];
            w.paragraph = n[3];
            w.line = n[4];
            page.words.append(std::move(w));
        }
    }
    return pages;
}

double PageWords::meanConfidence() const
{
    double sum = 0;
    int count = 0;
    for (const OcrWord &w : words) {
        if (w.confidence >= 0) {
            sum += w.confidence;
            ++count;
        }
    }
    // With no confidence of 0 or more the result is -1, and nothing is divided by zero; for
    // example, 80, 90 and -1 give 85.
    return count ? sum / count : -1;
}

QString PageWords::text() const
{
    QString text;
    const OcrWord *previous = nullptr;
    for (const OcrWord &w : words) {
        if (previous) {
            // For example, words at (block, paragraph, line) (1,1,1) "a", (1,1,1) "b", (1,1,2) "c"
            // and (2,1,1) "d" give "a b\nc\n\nd".
            const bool sameParagraph = w.block == previous->block && w.paragraph == previous->paragraph;
            if (sameParagraph && w.line == previous->line)
                text += QLatin1Char(' ');
            else
                text += sameParagraph ? QStringLiteral("\n") : QStringLiteral("\n\n");
        }
        text += w.text;
        previous = &w;
    }
    return text;
}
