#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

/// The band pinned above the files while a date filter is active: "Showing files uploaded on …"
/// or "… from … – …", and "Clear". Takes no space without a filter.
class DateRangeSummaryBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    explicit DateRangeSummaryBar(QWidget *parent = nullptr);

    void setRange(std::optional<QDate> start, std::optional<QDate> end);
    /// The sentence for a range; empty when both days are absent.
    static QString text(std::optional<QDate> start, std::optional<QDate> end);
    /// "MMM d, yyyy" in English (United States).
    static QString formatDay(const QDate &day);
    QString currentText() const;
    QPushButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    void clearRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    QPushButton *m_clear;
};
