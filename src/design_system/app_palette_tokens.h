#pragma once

#include <QRgb>

/// The application's colours as 32-bit ARGB values.
namespace AppPalette {

inline constexpr QRgb navy = 0xFF1F324F;
inline constexpr QRgb lightBlue = 0xFF6BA7F2;
/// A blue between navy and lightBlue that still carries white text.
inline constexpr QRgb deepBlue = 0xFF2F6DB5;
inline constexpr QRgb softBlue = 0xFF97BAD4;
inline constexpr QRgb warmGrey = 0xFFC0B8AD;
/// Warm grey deep enough for secondary text on the light surfaces (warmGrey itself is for lines,
/// borders and fills: as text it reads at under 2:1).
inline constexpr QRgb mutedGrey = 0xFF6F685F;
inline constexpr QRgb darkGrey = 0xFF515250;
inline constexpr QRgb offWhite = 0xFFF9F9F9;
inline constexpr QRgb gold = 0xFFEACF74;
inline constexpr QRgb errorRed = 0xFFCB5A51;
inline constexpr QRgb pageBlack = 0xFF121212;
inline constexpr QRgb surfaceBlack = 0xFF1E1E1E;
inline constexpr QRgb cardBlack = 0xFF2D2D2D;
inline constexpr QRgb successGreen = 0xFF4CAF50;
inline constexpr QRgb white = 0xFFFFFFFF;

/// The colour with its alpha replaced by the opacity (0 to 1), rounded to the nearest step.
constexpr QRgb withOpacity(QRgb colour, double opacity)
{
    const double clamped = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
    const auto alpha = static_cast<QRgb>(clamped * 255.0 + 0.5);
    return (alpha << 24) | (colour & 0x00FFFFFFu);
}

} // namespace AppPalette
