/*
 * A fixed 40-pixel spinning arc that shows no value; its animation runs only between show and hide
 * events.
 */
#pragma once

#include <QVariantAnimation>
#include <QWidget>

/// An indeterminate circular progress indicator.
class CircularProgress : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgress(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The arc's start angle in degrees, from 0 to 360, looping forever.
    QVariantAnimation m_spin;
};
