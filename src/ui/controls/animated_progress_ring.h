#pragma once

#include "design_system/app_icons.h"

#include <QVariantAnimation>
#include <QWidget>

/// The audit's circular progress: a gradient arc over a grey track, a stage icon and the
/// percentage in the centre, and a pulsing halo while the audit runs.
class AnimatedProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedProgressRing(QWidget *parent = nullptr);

    void setProgress(double progress);
    void setRunning(bool running);
    double progress() const { return m_progress; }
    bool isRunning() const { return m_running; }
    /// The glyph for a progress value: magnifier, document, rule, check circle.
    static AppIcons::Glyph stageIcon(double progress);
    /// The percentage text once the count has arrived: "15%".
    static QString percentText(double progress);
    /// The value drawn now (moves toward the progress over 500 ms).
    double shownProgress() const { return m_shown; }

    QSize sizeHint() const override { return {140, 140}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
    double m_shown = 0;
    bool m_running = false;
    AppIcons::Glyph m_icon;
    AppIcons::Glyph m_previousIcon;
    QVariantAnimation m_value;
    QVariantAnimation m_iconFade;
    QVariantAnimation m_pulse;
};
