#pragma once

#include "design_system/app_icons.h"

#include <QWidget>

/// A faded glyph drawn at any size (the welcome card's large dashboard icon), in the theme in force.
class FadedGlyph : public QWidget {
public:
    FadedGlyph(AppIcons::Glyph glyph, int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcons::Glyph m_glyph;
    int m_size;
};
