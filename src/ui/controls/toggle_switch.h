/*
 * Declares the switch; its size hint is the 44×24 that the constructor fixes as the widget's size.
 */
#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

/// An on/off switch with a sliding knob.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    // 0 is off and 1 is on; fractions appear only during the slide.
    double m_position = 0.0;
    QVariantAnimation m_slide;
};
