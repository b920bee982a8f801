#pragma once

#include "ui/controls/hover_tracker.h"

#include "design_system/app_icons.h"

#include <QColor>
#include <QString>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

/// A tile of the audit summary: icon, label and a value that counts up from 0 (numbers) or is
/// shown as given (text). The tile grows and fades in after its delay.
class MetricCard : public QWidget {
    Q_OBJECT
public:
    /// `value` holds an int (qint64), a double or a QString.
    MetricCard(AppIcons::Glyph icon, const QString &label, const QVariant &value, const QColor &start,
        const QColor &end, const QString &suffix = {}, int delayMs = 0, QWidget *parent = nullptr);

    /// The value as shown now: the count so far with its suffix, or the text.
    QString valueText() const;
    /// The value as shown when the count has arrived.
    QString finalText() const;
    QSize sizeHint() const override { return {180, 112}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString format(double shown) const;

    AppIcons::Glyph m_icon;
    QString m_label;
    QVariant m_value;
    QColor m_start;
    QColor m_end;
    QString m_suffix;
    int m_delayMs;
    bool m_started = false;
    HoverTracker *m_hover;
    QVariantAnimation m_count;
    QVariantAnimation m_entry;
};
