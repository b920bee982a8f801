/*
 * Shows text clipped to a line budget. setFullText stores the whole string, and relayout rebuilds
 * the displayed text from it whenever the text, size or font changes. With one line, the font
 * metrics' elision is used directly. With more lines, the text is wrapped with a text layout and
 * only the remainder is elided on the last allowed line. The size hints ask for no minimum width
 * and exactly maxLines line heights.
 */
#include "ui/controls/eliding_label.h"

#include <QEvent>
#include <QTextOption>

#include <QTextLayout>
#include <algorithm>

ElidingLabel::ElidingLabel(const QString &text, int maxLines, Qt::TextElideMode mode, QWidget *parent)
    : QLabel(parent), m_maxLines(std::max(1, maxLines)), m_mode(mode)
{
    // The Ignored horizontal policy lets layouts shrink the label below its full text width, which
    // is what makes elision happen at all.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidingLabel::setFullText(const QString &text)
{
    m_fullText = text;
    setToolTip(text);
    setAccessibleName(text);
    relayout();
    updateGeometry();
}

QSize ElidingLabel::minimumSizeHint() const
{
    return {0, fontMetrics().lineSpacing() * m_maxLines};
}

QSize ElidingLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_fullText), fontMetrics().lineSpacing() * m_maxLines};
}

void ElidingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void ElidingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

void ElidingLabel::relayout()
{
    // Kept at least 1 px so elision still produces a result on a zero-width widget.
    const int width = std::max(1, contentsRect().width());
    const QFontMetrics metrics = fontMetrics();
    if (m_maxLines == 1) {
        setText(metrics.elidedText(m_fullText, m_mode, width));
        return;
    }
    // Wrap anywhere (paths have no spaces), then cut the last allowed line.
    QTextLayout layout(m_fullText, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Once lines holds m_maxLines - 1 entries, this line becomes the last one, and everything
        // from its start to the end of the text is elided to the width. For example, with maxLines
        // 2 the first line is kept as laid out and the second gets the rest with an ellipsis.
        if (lines.size() == m_maxLines - 1) {
            lines.append(metrics.elidedText(m_fullText.mid(line.textStart()), m_mode, width));
            break;
        }
        lines.append(m_fullText.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    setText(lines.join(QLatin1Char('\n')));
}
