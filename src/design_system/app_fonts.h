#pragma once

#include "design_system/app_typography_tokens.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

/// The widget side of the typography: loads the shipped typefaces and turns text styles into fonts.
class AppFonts {
public:
    /// The colour-emoji family placed after every text family, so that symbols such as ✔️ and ⚠️
    /// are drawn in colour rather than taken in black from a text font.
    static inline const QString emojiFamily = QStringLiteral("Noto Color Emoji");

    /// Registers the shipped TTF files (Raleway, Cormorant Garamond, Material Icons) once per
    /// process. Returns the families that are available afterwards.
    static QStringList loadBundledFonts();
    /// Where the shipped fonts were looked for and found (empty when none was found).
    static QString fontDirectory();

    /// The font of a text style: its family first, then the emoji fallback.
    static QFont font(const TextStyleToken &style);
    /// The same style at another size or weight (compact layouts, bolder selected rows).
    static QFont font(const TextStyleToken &style, double size, int weight);

    /// Sets a widget's font from the style and marks its colour tone for the theme's stylesheet
    /// ("headline", "title", "body", "muted", "label", "brand", "faint").
    static void apply(QWidget *widget, const TextStyleToken &style, const char *tone);

    /// Plain text as rich text with a style's line height (the body styles' 1.5), which plain
    /// labels cannot draw; the text is escaped and its line breaks kept.
    static QString lineHeightHtml(
        const QString &text, const TextStyleToken &style, Qt::Alignment alignment = Qt::AlignLeft);
    /// Shows plain text in the label in the body line height.
    static void setBodyText(QLabel *label, const QString &text, Qt::Alignment alignment = Qt::AlignLeft);
};
