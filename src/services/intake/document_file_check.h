#pragma once

#include <QString>

#include <optional>

/// Whether a file may become a stored document: a PDF, PNG, JPEG, TIFF or BMP by its content (not
/// only its name), with something in it. Reads and decodes the file: call it off the user
/// interface thread.
namespace DocumentFileCheck {
/// Why the file is not stored, as the end of a sentence ("is empty", "is not a PDF, PNG, JPEG,
/// TIFF or BMP file"); none when it may be stored.
std::optional<QString> refusal(const QString &path);
} // namespace DocumentFileCheck
