#pragma once

#include <QRgb>

/// Contrast of text against what it is drawn on, as WCAG 2 defines it: the ratio of the two
/// relative luminances, each plus 0.05, from 1 (none) to 21 (black on white). The text tokens
/// keep every text colour at kMinimumText or more against every surface of its theme.
namespace AppContrast {

/// Normal-size text needs at least this ratio to be read comfortably.
inline constexpr double kMinimumText = 4.5;

/// Relative luminance of an opaque colour (0 black to 1 white); alpha is ignored.
double luminance(QRgb colour);
/// The colour as it shows when drawn with its alpha over an opaque background.
QRgb over(QRgb colour, QRgb background);
/// Contrast of `foreground` (may be translucent) drawn over the opaque `background`.
double ratio(QRgb foreground, QRgb background);
/// `colour` (opaque) mixed toward white on a dark background or toward black on a light one, in
/// small steps, until it reaches `minimum` against `background`: a type or state colour that
/// vanishes on one theme (navy on black, red on a dark red tint) keeps its hue and becomes legible.
QRgb legibleOn(QRgb colour, QRgb background, double minimum);

} // namespace AppContrast
