#pragma once

#include "base/app_exception.h"
#include "models/code_pair_edit_table.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QIODevice;

/// Reads published code-pair edit files as they are distributed: the tab-separated text (a few
/// preamble lines, then one edit a row: column 1 code, column 2 code, "*" when in existence before
/// 1996, effective date, deletion date or "*", modifier indicator, rationale; CRLF or LF), or the
/// zip archive that holds it, read directly. Rows are parsed from the bytes as they stream in, so
/// only the packed table stays in memory. Damage throws AppException naming the line.
class CodePairEditReader {
public:
    /// Thrown when a text has no edit rows at all (another kind of text file).
    class NotEdits : public AppException {
    public:
        using AppException::AppException;
    };

    /// Damaged rows tolerated after the preamble before the whole file counts as damaged.
    static constexpr int kMaxBadRows = 10;
    /// Lines before the first edit row that may be preamble.
    static constexpr int kMaxPreambleLines = 200;
    /// The most text read from one file or archive member (a zip bomb stops here).
    static constexpr qint64 kMaxTextBytes = 1LL << 30;
    static constexpr int kMaxArchiveEntries = 10'000;
    /// The most edit rows kept from one file (320 MB packed); a published file has a few million.
    static constexpr qint64 kMaxRows = 16'000'000;

    explicit CodePairEditReader(QString sourceFile, qint64 sizeHint = 0);

    /// Whether the start of a text (its first few kilobytes) holds an edit row after its preamble.
    static bool looksLikeEdits(std::string_view head);

    /// The edits of a .txt or .zip file (by extension, any case).
    static CodePairEditTable readFile(const QString &path);
    static CodePairEditTable readZip(const QString &path);
    static CodePairEditTable readText(QIODevice &in, const QString &sourceFile);
    /// The edits of a zip archive held in memory (the fuzz target's way in).
    static CodePairEditTable readZipBytes(const QByteArray &bytes, const QString &sourceFile);

    /// Starts a new text (a file or an archive member): line numbers and preamble start again;
    /// the text read so far still counts towards kMaxTextBytes.
    void beginText(QString textName);
    void feed(std::string_view bytes);
    /// Ends the current text; throws NotEdits when it held no edit row.
    void endText();
    /// The table of every text read; the reader is empty afterwards.
    CodePairEditTable takeTable();

    qint64 badRows() const { return m_badRows; }

private:
    void line(std::string_view text);
    quint16 rationaleId(std::string_view text);
    [[noreturn]] void damaged(const QString &why) const;

    QString m_sourceFile;
    QString m_textName;
    std::vector<CodePairEdit> m_edits;
    QStringList m_rationales;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };
    std::unordered_map<std::string, quint16, Hash, std::equal_to<>> m_rationaleIds;
    std::string m_carry;
    qint64 m_lineNumber = 0;
    qint64 m_textRows = 0;
    qint64 m_badRows = 0;
    qint64 m_textBytes = 0;
};
