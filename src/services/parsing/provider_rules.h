#pragma once

#include <QString>

#include <optional>

/// The provider rules of document parsing: the labelled name, facility and doctor patterns tried in
/// order on a document's OCR text.
class ProviderRules {
public:
    /// The provider's name, or none when no rule finds one.
    static std::optional<QString> extract(const QString &text);
};
