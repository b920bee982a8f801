#pragma once

#include <QString>

#include <optional>

/// One unbundling rule: two procedure codes that must not be billed together.
struct Rule {
    QString id;
    QString code1;
    QString code2;
    std::optional<QString> description;
    /// Base name of the file the rule came from.
    QString sourceFile;

    bool operator==(const Rule &) const = default;
};
