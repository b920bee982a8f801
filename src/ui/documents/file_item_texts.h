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

    /// The upload's day, as every date is written.
    static QString importDate(const QDateTime &uploadDate);
    /// The service date as every date is written.
    static QString serviceDate(const QDate &date);
    /// What a card leads with: the provider that was read, else the name shown.
    static QString title(const FileItem &item);
    /// The line under the title: amount and service date, then the file's name when the title is
    /// the provider; a batch's member count.
    static QString summaryLine(const FileItem &item);
    /// The name shown: a batch read back from the store is named by its batch id, which means
    /// nothing to a person; it is shown as the upload named it, "Bulk Upload (N files)".
    static QString displayName(const FileItem &item);
    /// "N file in batch" / "N files in batch".
    static QString memberCountText(const FileItem &item);
    /// "N file" / "N files".
    static QString fileCountText(int count);
    /// Money as every screen writes it ("$16,704.00").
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
    /// What a screen reader says besides the name: type, file name, dates, status, amount.
    static QString accessibleDescription(const FileItem &item);
};
