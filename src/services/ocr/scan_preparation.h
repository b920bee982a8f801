#pragma once

#include <QImage>
#include <QSize>
#include <QString>

/// Prepares a user's picture of a page for recognition: how far to enlarge a small scan or
/// photo so that its type comes out at about 300 dpi, turning it, and writing it as the
/// uncompressed grey image Tesseract reads fastest.
class ScanPreparation {
public:
    /// The resolution recognition reads best at.
    static constexpr int kTargetDpi = 300;
    /// Scans at this resolution or above are recognised as they are.
    static constexpr int kEnoughDpi = 250;
    /// Type at least this high (pixels of a word's box) is read well.
    static constexpr int kEnoughWordHeight = 20;
    /// The most a picture is enlarged (a larger factor only enlarges the blur).
    static constexpr double kMaxScale = 3.0;

    /// Whether a picture of `pixels` may be a whole page scanned below kEnoughDpi: shaped like a
    /// page and small enough. Only then is it worth decoding to learn its resolution.
    static bool mightBeSmallPage(QSize pixels);
    /// The factor by which a picture of `pixels` that states `statedDpi` should be enlarged
    /// before recognition; 1 when it is large enough or says nothing usable. The stated
    /// resolution counts only when it makes the picture a sheet of paper (about 8½ × 11 in or
    /// A4, either way round): phones and screenshots state resolutions that mean nothing. Other
    /// pictures are left as they are until their words show how large their type is
    /// (scaleForWordHeight).
    static double scaleFor(QSize pixels, double statedDpi);
    /// The factor that brings words of `medianHeight` pixels to a well-read height; 1 when they are.
    static double scaleForWordHeight(int medianHeight);
    /// The picture in grey levels, enlarged by `scale` and turned clockwise by `degrees` (a
    /// multiple of 90).
    static QImage prepared(const QImage &picture, double scale, int degrees);
    /// Writes `grey` as PGM to `path`; false when it cannot.
    static bool writePgm(const QImage &grey, const QString &path);
};
