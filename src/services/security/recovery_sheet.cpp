/*
 * Draws the one-page recovery sheet on a PDF painter: a title, the date and database path, the
 * code in a rounded box, and three paragraphs of instructions and warnings. Lengths are in points
 * scaled by unitsPerPoint. A running y offset moves down after each block. paragraph measures the
 * wrapped text first, so the next block starts below it.
 */
#include "services/security/recovery_sheet.h"

#include "services/pdf/pdf_output.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

void RecoverySheet::write(const QString &path, const QString &code, const QString &databasePath, const QDate &made)
{
    PdfOutput pdf(path);
    QPainter &p = pdf.painter();
    const qreal pt = PdfOutput::unitsPerPoint();
    const qreal left = 56 * pt;
    // 595 points is an A4 page's width; 56-point margins on both sides leave 483 points for text.
    const qreal width = (595 - 2 * 56) * pt;
    qreal y = 64 * pt;

    auto paragraph = [&](const QString &text, const QFont &font, qreal after) {
        p.setFont(font);
        // The 2000-point height is only room to measure in; boundingRect gives the height the
        // wrapped text really takes, which moves y.
        const QRectF box(left, y, width, 2000 * pt);
        const QRectF used = p.boundingRect(box, Qt::TextWordWrap, text);
        p.drawText(box, Qt::TextWordWrap, text);
        y += used.height() + after * pt;
    };
    QFont title(QStringLiteral("Sans Serif"));
    title.setPointSizeF(20);
    title.setBold(true);
    QFont body(QStringLiteral("Sans Serif"));
    body.setPointSizeF(11);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSizeF(15);
    mono.setBold(true);

    p.setPen(Qt::black);
    paragraph(QStringLiteral("Tallywick recovery code"), title, 14);
    paragraph(
        QStringLiteral("Made on %1 for the database %2.").arg(made.toString(Qt::ISODate), databasePath), body, 18);

    // The code in rows of four groups, in a box, so that it can be copied by hand.
    const QStringList groups = code.split(QLatin1Char('-'));
    QStringList rows;
    // A 56-character code has 14 groups, giving rows of 4, 4, 4 and 2 groups joined by two spaces.
    for (qsizetype i = 0; i < groups.size(); i += 4)
        rows << groups.mid(i, 4).join(QStringLiteral("  "));
    p.setFont(mono);
    // Each row gets 1.5 line spacings; the box adds 24 points, 12 above the first row and 12 below
    // the last.
    const qreal lineHeight = QFontMetricsF(mono, pdf.device()).lineSpacing() * 1.5;
    const QRectF box(left, y, width, lineHeight * qreal(rows.size()) + 24 * pt);
    p.setPen(QPen(Qt::black, 1.5 * pt));
    p.drawRoundedRect(box, 8 * pt, 8 * pt);
    qreal rowY = y + 12 * pt;
    for (const QString &row : std::as_const(rows)) {
        p.drawText(QRectF(left, rowY, width, lineHeight), Qt::AlignCenter, row);
        rowY += lineHeight;
    }
    // The next paragraph starts 22 points below the box, measured from its full height.
    y += box.height() + 22 * pt;

    paragraph(QStringLiteral("This code is the key of your Tallywick database. If the computer's keyring loses the "
                             "key (a reinstalled system, a new computer, a reset keyring), run\n"
                             "    tallywick-cli key recover\n"
                             "or choose \"Enter Recovery Code\" in Tallywick, and type the code. Letters may be typed "
                             "in either case; the dashes do not matter."),
        body, 12);
    paragraph(QStringLiteral("Anyone holding this sheet and your database file can read your records. Keep it on "
                             "paper, in a safe place, away from the computer."),
        body, 12);
    paragraph(QStringLiteral("Without this code or a backup, the database cannot be read by anyone: its data cannot be "
                             "recovered."),
        body, 0);
    pdf.finish();
}
