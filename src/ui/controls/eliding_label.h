#pragma once

#include <QLabel>

/// A label that shows its text on at most `maxLines` lines, the last one cut with an ellipsis when
/// the text is longer. The full text stays the accessible name and the tooltip.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(
        const QString &text, int maxLines = 1, Qt::TextElideMode mode = Qt::ElideRight, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();

    QString m_fullText;
    int m_maxLines;
    Qt::TextElideMode m_mode;
};
