/*
 * Pure functions that turn a FileItem into the strings, chips, glyphs and colours that cards, list
 * rows and screen readers share. Chips come from a static table of rules tested in order, where
 * each group keeps only its first match. title, displayName and summaryLine build on one another:
 * the title prefers the parsed provider, and the summary then appends the display name so it is
 * not lost.
 */
#include "ui/documents/file_item_texts.h"

#include "base/display_format.h"
#include "design_system/app_palette_tokens.h"

#include <functional>

namespace {

// A single rule pairs a test with its card text, row text and colour.
struct ChipRule {
    std::function<bool(const FileItem &)> applies;
    QString cardText;
    QString rowText;
    QRgb colour;
    // Rules of one group exclude each other: the first that applies wins.
    int group;
};

// One line per chip; a new kind of chip is a new line here.
const QList<ChipRule> &chipTable()
{
    // Order matters within group 0: "Not read" beats "Parsed", and "Parsed" beats "Needs review".
    // Groups 1 and 2 stand alone, so a parsed EOB with no service date read gets "EOB", "Parsed"
    // and "No date".
    static const QList<ChipRule> table {
        // An explanation of benefits is not a bill: said first, before its state.
        {[](const FileItem &i) { return i.isEob(); }, QStringLiteral("EOB"), QStringLiteral("EOB"), 0xFF6A7FDB, 1},
        // Stored with empty fields because its pages could not be read reliably: not "Parsed".
        {[](const FileItem &i) { return i.parsed() && i.parsed()->isNotRead(); }, QStringLiteral("Not read"),
            QStringLiteral("Not read"), AppPalette::errorRed, 0},
        {[](const FileItem &i) { return i.parsed().has_value(); }, QStringLiteral("Parsed"), QStringLiteral("Parsed"),
            AppPalette::successGreen, 0},
        {[](const FileItem &i) { return i.hasOcrText(); }, QStringLiteral("Needs review"),
            QStringLiteral("Needs Review"), 0xFFFF9800, 0},
        // Filed under its upload day because no date of service was read.
        {[](const FileItem &i) { return i.parsed() && !i.parsed()->isNotRead() && !i.parsed()->serviceDateRead(); },
            QStringLiteral("No date"), QStringLiteral("No date"), 0xFF8A8F98, 2},
    };
    return table;
}

} // namespace

QString FileItemTexts::importDate(const QDateTime &uploadDate)
{
    // Converted to local time first, so the day shown is the user's day.
    return DisplayFormat::date(uploadDate.toLocalTime().date());
}

QString FileItemTexts::displayName(const FileItem &item)
{
    // Renamed only when the type is "batch", a batch id exists and the name equals it. For
    // example, 12 member ids give "Bulk Upload (12 files)"; a missing id list counts as 0.
    if (item.type() == QLatin1String("batch") && item.batchId() && item.name() == *item.batchId()) {
        const int n = item.batchFileIds() ? int(item.batchFileIds()->size()) : 0;
        return QStringLiteral("Bulk Upload (") + QString::number(n) + QStringLiteral(" files)");
    }
    return item.name();
}

QString FileItemTexts::serviceDate(const QDate &date)
{
    return DisplayFormat::date(date);
}

QString FileItemTexts::title(const FileItem &item)
{
    // A provider that is empty or only whitespace after simplified() falls back to the display
    // name.
    if (!item.isBatch() && item.parsed() && item.parsed()->provider()) {
        const QString provider = item.parsed()->provider()->simplified();
        if (!provider.isEmpty())
            return provider;
    }
    return displayName(item);
}

QString FileItemTexts::summaryLine(const FileItem &item)
{
    // A batch is recognised either by the flag or by the "batch" type.
    if (item.isBatch() || item.type() == QLatin1String("batch"))
        return memberCountText(item);
    QStringList parts;
    if (item.parsed() && item.parsed()->amountCents())
        parts << dollars(*item.parsed()->amountCents());
    if (item.serviceDate().isValid())
        parts << serviceDate(item.serviceDate());
    // The placeholder appears only when neither an amount nor a valid service date exists.
    if (parts.isEmpty())
        parts << QStringLiteral("No amount read");
    // The file's own name follows once the title shows the provider instead.
    if (title(item) != displayName(item))
        parts << displayName(item);
    return parts.join(QStringLiteral(" · "));
}

QString FileItemTexts::fileCountText(int count)
{
    // Singular only for exactly 1; 0 reads "0 files".
    return QString::number(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

QString FileItemTexts::memberCountText(const FileItem &item)
{
    const int n = item.batchFileIds() ? int(item.batchFileIds()->size()) : 0;
    return fileCountText(n) + QStringLiteral(" in batch");
}

QString FileItemTexts::dollars(qint64 cents)
{
    return DisplayFormat::money(cents);
}

QList<FileItemTexts::Chip> FileItemTexts::chips(const FileItem &item, Variant variant)
{
    QList<Chip> out;
    QList<int> groupsTaken;
    for (const ChipRule &rule : chipTable()) {
        // Once a group is taken, later rules of that group are not even evaluated.
        if (groupsTaken.contains(rule.group) || !rule.applies(item))
            continue;
        groupsTaken.append(rule.group);
        out.append(Chip {variant == Variant::card ? rule.cardText : rule.rowText, rule.colour});
    }
    return out;
}

QString FileItemTexts::kindActionText(const FileItem &item)
{
    return item.isEob() ? QStringLiteral("Mark as bill") : QStringLiteral("Mark as EOB");
}

QString FileItemTexts::kindChangedText(DocumentKind kind)
{
    return kind == DocumentKind::Eob ? QStringLiteral("Marked as EOB") : QStringLiteral("Marked as bill");
}

AppIcons::Glyph FileItemTexts::typeGlyph(const QString &type, Variant variant)
{
    if (type == QLatin1String("batch"))
        return AppIcons::photoLibrary;
    if (type == QLatin1String("pdf"))
        return AppIcons::pictureAsPdf;
    if (type == QLatin1String("image"))
        return AppIcons::image;
    // Note and report glyphs exist only on cards; rows show the generic file glyph for them.
    if (variant == Variant::card) {
        if (type == QLatin1String("note"))
            return AppIcons::note;
        if (type == QLatin1String("report"))
            return AppIcons::assessment;
    }
    return AppIcons::insertDriveFile;
}

QColor FileItemTexts::typeColour(const QString &type, bool dark)
{
    QColor c;
    if (type == QLatin1String("batch"))
        c = QColor::fromRgba(AppPalette::lightBlue);
    else if (type == QLatin1String("pdf"))
        c = QColor(0xE5, 0x39, 0x35);
    else if (type == QLatin1String("image"))
        c = QColor(0x1E, 0x88, 0xE5);
    else if (type == QLatin1String("note"))
        c = QColor(0xFF, 0xB3, 0x00);
    else if (type == QLatin1String("report"))
        c = QColor(0x43, 0xA0, 0x47);
    else
        return dark ? QColor(0x3A, 0x3A, 0x3A) : QColor(0xEE, 0xEE, 0xEE);
    // Known types get a translucent tint, while unknown types return an opaque grey earlier and
    // skip this.
    c.setAlphaF(dark ? 0.22 : 0.12);
    return c;
}

QString FileItemTexts::accessibleDescription(const FileItem &item)
{
    QStringList parts;
    // A non-batch item is described by its upper-cased type, such as "PDF".
    if (item.isBatch())
        parts << QStringLiteral("Batch, ") + memberCountText(item);
    else
        parts << item.type().toUpper();
    if (title(item) != displayName(item))
        parts << title(item);
    if (!item.isBatch() && item.serviceDate().isValid())
        parts << QStringLiteral("service date ") + serviceDate(item.serviceDate());
    parts << QStringLiteral("added ") + importDate(item.uploadDate());
    // Uses the card wording, so the reader says "Needs review" rather than the row's capitalised
    // text.
    for (const Chip &chip : chips(item, Variant::card))
        parts << chip.text;
    if (item.parsed() && item.parsed()->amountCents())
        parts << dollars(*item.parsed()->amountCents());
    return parts.join(QStringLiteral(", "));
}
