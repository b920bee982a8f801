#pragma once

#include "design_system/app_icons.h"
#include "models/file_item.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

/// The texts, chips, icons and colours shared by the file cards and the list rows.
class FileItemTexts {
public:
    enum class Variant { card, row };

    struct Chip {
        QString text;
        QRgb colour;
    };

    /// "Today", "Yesterday", "N days ago", then M/D/YYYY (whole days since the upload).
    static QString importDate(const QDateTime &uploadDate, const QDateTime &now);
    /// YYYY-MM-DD.
    static QString serviceDate(const QDate &date);
    /// The name shown: a batch read back from the store is named by its batch id, which means
    /// nothing to a person; it is shown as the upload named it, "Bulk Upload (N files)".
    static QString displayName(const FileItem &item);
    /// "N file in batch" / "N files in batch".
    static QString memberCountText(const FileItem &item);
    /// "N file" / "N files".
    static QString fileCountText(int count);
    /// "$" and two decimals.
    static QString dollars(qint64 cents);
    /// The chips of an item, left to right, from the chip table.
    static QList<Chip> chips(const FileItem &item, Variant variant);
    static AppIcons::Glyph typeGlyph(const QString &type, Variant variant);
    /// The faint tint behind a card's type icon.
    static QColor typeColour(const QString &type, bool dark);
    /// The card action that turns a document into the other kind: "Mark as EOB" for a bill,
    /// "Mark as bill" for an EOB.
    static QString kindActionText(const FileItem &item);
    /// The notice once it has: "Marked as EOB" / "Marked as bill".
    static QString kindChangedText(DocumentKind kind);
    /// What a screen reader says besides the name: type, import date, status, amount.
    static QString accessibleDescription(const FileItem &item, const QDateTime &now);
};
