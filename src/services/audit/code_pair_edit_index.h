#pragma once

#include "models/code_pair_edit_table.h"

#include <QString>

#include <optional>

/// The parsed edits of one code-pair edit file, kept in the rules folder's ".index" subfolder so
/// that the next load reads one checksummed block instead of parsing millions of rows. An index
/// is used only when its magic, version, length and checksum hold and the source file still has
/// the size and modification time it was built from; anything else means parse again.
class CodePairEditIndex {
public:
    static constexpr char kMagic[8] = {'T', 'W', 'P', 'A', 'I', 'R', 'S', '\0'};
    static constexpr quint32 kVersion = 1;

    /// Where the index of `sourcePath` lives.
    static QString indexPath(const QString &sourcePath);
    /// The table stored for `sourcePath`, or none when missing, stale or damaged.
    static std::optional<CodePairEditTable> load(const QString &sourcePath);
    /// Writes the index of `sourcePath` (atomically). Throws AppException on failure.
    static void save(const QString &sourcePath, const CodePairEditTable &table);
    /// Removes the index of `sourcePath`, if any.
    static void remove(const QString &sourcePath);
};
