#include "design_system/app_fonts.h"

#include "platform/asset_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QWidget>

#include <cmath>

namespace {
QString s_fontDir;

QFont::Weight qtWeight(int cssWeight)
{
    // QFont::Weight uses the same 100-900 scale in Qt 6.
    return static_cast<QFont::Weight>(cssWeight);
}

QStringList candidateDirs()
{
    QStringList dirs;
    const QString env = qEnvironmentVariable("TALLYWICK_FONT_DIR");
    if (!env.isEmpty())
        dirs << env;
    for (const QString &assets : AssetDirectory::candidates())
        dirs << assets + QStringLiteral("/fonts");
#ifdef TALLYWICK_BUILD_FONT_DIR
    dirs << QStringLiteral(TALLYWICK_BUILD_FONT_DIR);
#endif
    return dirs;
}
} // namespace

QStringList AppFonts::loadBundledFonts()
{
    static const QStringList families = [] {
        for (const QString &dir : candidateDirs()) {
            const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
            if (files.isEmpty())
                continue;
            for (const QFileInfo &file : files)
                QFontDatabase::addApplicationFont(file.absoluteFilePath());
            s_fontDir = dir;
            break;
        }
        // The icon font also comes from the system package when the build did not stage it.
        if (!QFontDatabase::families().contains(QStringLiteral("Material Icons"))) {
            QFontDatabase::addApplicationFont(
                QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        }
        QStringList available;
        for (const QString &family : {QString::fromLatin1(AppTypography::textFamily),
                 QString::fromLatin1(AppTypography::displayFamily), QStringLiteral("Material Icons"), emojiFamily}) {
            if (QFontDatabase::families().contains(family))
                available << family;
        }
        return available;
    }();
    return families;
}

QString AppFonts::fontDirectory()
{
    loadBundledFonts();
    return s_fontDir;
}

QFont AppFonts::font(const TextStyleToken &style)
{
    return font(style, style.size, style.weight);
}

QFont AppFonts::font(const TextStyleToken &style, double size, int weight)
{
    QFont f;
    // A family that is not installed must fall back to the system's text face, not to the next
    // entry: the colour emoji face as the primary font draws (and decodes) every glyph as a bitmap.
    // A generic name ("Sans Serif") would lose to the emoji face too: the installed face it resolves to.
    static const QStringList loaded = loadBundledFonts();
    static const QString systemFamily = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    QString family = QString::fromLatin1(style.family);
    if (!loaded.contains(family))
        family = systemFamily;
    f.setFamilies({family, emojiFamily});
    f.setPixelSize(static_cast<int>(std::lround(size)));
    f.setWeight(qtWeight(weight));
    if (style.letterSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *style.letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void AppFonts::apply(QWidget *widget, const TextStyleToken &style, const char *tone)
{
    widget->setFont(font(style));
    widget->setProperty("tone", QString::fromLatin1(tone));
}

QString AppFonts::lineHeightHtml(const QString &text, const TextStyleToken &style, Qt::Alignment alignment)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    const int percent = static_cast<int>(std::lround(style.lineHeight.value_or(1.0) * 100.0));
    const char *align = (alignment & Qt::AlignHCenter) ? "center" : (alignment & Qt::AlignRight) ? "right" : "left";
    return QStringLiteral("<div style=\"line-height:%1%;\" align=\"%2\">%3</div>")
        .arg(percent)
        .arg(QLatin1String(align), escaped);
}

void AppFonts::setBodyText(QLabel *label, const QString &text, Qt::Alignment alignment)
{
    label->setTextFormat(Qt::RichText);
    label->setText(lineHeightHtml(text, AppTypography::body, alignment));
}
