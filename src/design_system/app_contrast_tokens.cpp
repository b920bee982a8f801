/*
 * Computes WCAG 2 contrast: channels are linearised from sRGB and weighted into relative
 * luminance. Translucent text is first flattened onto its background, and legibleOn blends a
 * colour stepwise toward white or black until the ratio reaches the minimum.
 */
#include "design_system/app_contrast_tokens.h"

#include <algorithm>
#include <cmath>

namespace AppContrast {

namespace {
double linear(int channel)
{
    const double c = channel / 255.0;
    // sRGB decoding: linear below 0.04045, a 2.4 power above; channel 128 gives about 0.216.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
} // namespace

double luminance(QRgb colour)
{
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

QRgb over(QRgb colour, QRgb background)
{
    const double a = qAlpha(colour) / 255.0;
    const auto mix = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1 - a))); };
    return qRgb(mix(qRed(colour), qRed(background)), mix(qGreen(colour), qGreen(background)),
        mix(qBlue(colour), qBlue(background)));
}

double ratio(QRgb foreground, QRgb background)
{
    const double a = luminance(over(foreground, background));
    const double b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QRgb legibleOn(QRgb colour, QRgb background, double minimum)
{
    // A background with luminance below 0.2 counts as dark, so text moves toward white.
    const QRgb toward = luminance(background) < 0.2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    QRgb c = qRgb(qRed(colour), qGreen(colour), qBlue(colour));
    // Each step blends step/20 of the target over the original colour, not the last result, so
    // step 20 is the pure target. The loop stops at the first step that meets minimum.
    for (int step = 1; step <= 20 && ratio(c, background) < minimum; ++step)
        c = over(qRgba(qRed(toward), qGreen(toward), qBlue(toward), step * 255 / 20),
            qRgb(qRed(colour), qGreen(colour), qBlue(colour)));
    return c;
}

} // namespace AppContrast
