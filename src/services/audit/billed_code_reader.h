#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

/// A procedure code of a bill with the modifiers written after it (76942-59, "76942 59 RT").
struct BilledCode {
    QString code;
    QStringList modifiers;
};

/// Reads a bill's codes with their modifiers, for the code-pair edits. The stored codes text
/// keeps what the confirm dialog was given (a modifier typed there stays after its code); the
/// field reader keeps bare codes, so the bill's recognised text is searched for each code
/// followed by modifiers as well.
class BilledCodeReader {
public:
    /// The codes of the codes text, in order and each once, with the modifiers found for each.
    static std::vector<BilledCode> read(const std::optional<QString> &codesText, const std::optional<QString> &rawText);
    /// Modifiers that mark a distinct service: 59, XE, XS, XP, XU and the anatomic ones
    /// (LT, RT, E1-E4, FA, F1-F9, TA, T1-T9, LC, LD, LM, RC, RI).
    static bool isDistinctServiceModifier(const QString &modifier);
    static bool hasDistinctServiceModifier(const BilledCode &code);
};
