#pragma once

// Invented code-pair edit files in the published layout (preamble, tab-separated rows, CRLF or
// LF), as text or inside a zip archive. Every code, date and rationale here is made up.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <zip.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace CodePairEditFiles {

struct Row {
    QString code1;
    QString code2;
    bool before1996 = false;
    QString effective = QStringLiteral("20200101");
    QString deletion = QStringLiteral("*");
    char indicator = '0';
    QString rationale = QStringLiteral("Invented rationale: second service inside the first");
};

/// A copyright line, the title, and column headings wrapped over four lines.
inline QByteArray preamble(const char *eol)
{
    QByteArray out;
    for (const char *line : {
             "Copyright 2026 Tallywick test data. Invented code pairs, not a published file.",
             "Column1/Column2 Edits",
             "Column 1\tColumn 2\t*=in existence\tEffective\tDeletion\tModifier\tPTP Edit Rationale",
             "\t\tprior to 1996\tDate\tDate\t0=not allowed\t",
             "\t\t\t\t*=no data\t1=allowed\t",
             "\t\t\t\t\t9=not applicable\t",
         }) {
        out += line;
        out += eol;
    }
    return out;
}

inline QByteArray rowText(const Row &r, const char *eol)
{
    return r.code1.toLatin1() + '\t' + r.code2.toLatin1() + '\t' + (r.before1996 ? "*" : "") + '\t'
        + r.effective.toLatin1() + '\t' + r.deletion.toLatin1() + '\t' + r.indicator + '\t' + r.rationale.toUtf8()
        + eol;
}

inline QByteArray text(const std::vector<Row> &rows, bool crlf = true)
{
    const char *eol = crlf ? "\r\n" : "\n";
    QByteArray out = preamble(eol);
    for (const Row &r : rows)
        out += rowText(r, eol);
    return out;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

/// A zip archive holding the given members (name, content), deflated as published archives are.
inline void writeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &members)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.toStdString());
    for (const auto &[name, content] : members) {
        // The archive reads the buffers when it is closed; they live in `members` until then.
        zip_source_t *source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("cannot add " + name.toStdString());
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot close " + path.toStdString());
}

/// A zip archive holding one file from disk (read when the archive is closed, not held in memory).
inline void writeZipOfFile(const QString &path, const QString &memberName, const QString &filePath)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.toStdString());
    zip_source_t *source = zip_source_file(archive, QFile::encodeName(filePath).constData(), 0, -1);
    if (!source || zip_file_add(archive, memberName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0
        || zip_close(archive) != 0)
        throw std::runtime_error("cannot write " + path.toStdString());
}

/// Invented rows in the published order (column 1 code, then column 2 code): 5-digit codes, about
/// forty pairs per column 1 code, indicators 0, 1 and 9, some deleted, a handful of rationales.
inline void writeGenerated(const QString &path, qint64 rowCount, bool crlf = true)
{
    static const char *const kRationales[] = {
        "Invented rationale: second service inside the first",
        "Invented rationale: the two services exclude each other",
        "Invented rationale: more extensive service includes the lesser one",
        "Invented rationale: approach shared by both services",
        "Invented rationale: standard preparation of the first service",
        "Invented rationale: not separately reported on one date",
    };
    const char *eol = crlf ? "\r\n" : "\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    QByteArray out = preamble(eol);
    constexpr int kPerCode = 40;
    qint64 written = 0;
    for (qint64 c1 = 0; written < rowCount; ++c1) {
        const qint64 code1 = 10000 + c1;
        for (int k = 0; k < kPerCode && written < rowCount; ++k, ++written) {
            const qint64 code2 = 10000 + (c1 + 1 + k * 211) % 89999;
            const qint64 n = c1 * kPerCode + k;
            out += QByteArray::number(code1) + '\t' + QByteArray::number(code2) + '\t' + (n % 7 == 0 ? "*" : "") + '\t'
                + (n % 7 == 0 ? "19960101" : "20180401") + '\t' + (n % 11 == 0 ? "20230101" : "*") + '\t' + "019"[n % 3]
                + '\t' + kRationales[n % 6] + eol;
            if (out.size() > (1 << 20)) {
                f.write(out);
                out.clear();
            }
        }
    }
    f.write(out);
}

} // namespace CodePairEditFiles
