/*
 * Paints one glyph in a fixed square, in 35% opacity white on dark themes or navy on light ones,
 * choosing the colour at every paint.
 */
#include "ui/controls/faded_glyph.h"

#include "design_system/app_theme.h"

#include <QPainter>

FadedGlyph::FadedGlyph(AppIcons::Glyph glyph, int size, QWidget *parent) : QWidget(parent), m_glyph(glyph), m_size(size)
{
    setFixedSize(size, size);
}

void FadedGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool dark = AppTheme::isDark();
    AppIcons::paint(p, m_glyph, QRectF(rect()),
        AppTheme::colour(
            dark ? AppPalette::withOpacity(AppPalette::white, 0.35) : AppPalette::withOpacity(AppPalette::navy, 0.35)),
        m_size);
}
