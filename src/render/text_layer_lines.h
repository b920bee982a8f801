#pragma once

#include <QList>
#include <QRectF>
#include <QString>

/// Rebuilds the lines of a page from its words and their boxes, in the shape a text recogniser
/// gives: words of one visual line joined by single spaces, lines from top to bottom, and an
/// empty line where two lines stand further apart than lines usually do.
class TextLayerLines {
public:
    struct Word {
        QString text;
        QRectF box; // page coordinates, y growing downwards
    };

    /// The text of the words; empty when there are none.
    static QString assemble(QList<Word> words);
};
