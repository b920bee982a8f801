/*
 * Declares a card whose height follows its width: layouts ask heightForWidth, and sizeHint reports
 * that height at 380 px. It holds the insight lines, a clock started on the first show, and a
 * timer that repaints while the lines animate.
 */
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

/// "Summary Insights": one plain-language line per finding, each sliding in after the card fades in.
class SummaryInsightCard : public QWidget {
    Q_OBJECT
public:
    explicit SummaryInsightCard(const QStringList &insights, QWidget *parent = nullptr);

    const QStringList &insights() const { return m_insights; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {380, heightForWidth(380)}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int lineHeight(const QString &text, int width) const;

    QStringList m_insights;
    QElapsedTimer m_clock;
    QTimer m_frames;
};
