#pragma once

#include <QString>

/// Decides whether the text layer of a PDF page can stand in for recognising the page. A scan
/// often carries a hidden layer from some other recogniser, a stamp or a page number only, or
/// text in fonts without a character map; such a page is recognised like a scan.
///
/// A layer is usable when all of these hold:
///  - it has at least kMinLetters letters;
///  - at most 1 % of its visible characters are replacement, control or private-use characters;
///  - at least 60 % of its visible characters are letters or digits;
///  - at least 70 % of its words are plausible: a number or amount (digits with , . / - : %
///    and a currency sign), a code (up to two letters, digits, up to two letters: 99213, J1100),
///    or a word in one case pattern (lower, Capitalised or UPPER) that, from four letters on,
///    has a vowel. Words joined by - or / count part by part.
class TextLayerQuality {
public:
    static constexpr int kMinLetters = 20;

    struct Verdict {
        bool usable = false;
        /// Why a layer was refused, for the debug log; empty when usable.
        QString reason;
    };
    static Verdict judge(const QString &text);
    static bool isUsable(const QString &text) { return judge(text).usable; }
};
