/*
 * Parses code-pair edit rows, tab-separated with two codes, a before-1996 marker, effective and
 * deletion dates, a modifier indicator and an optional rationale, from a plain text file, a zip on
 * disk or zip bytes in memory. Bytes arrive in 1 MB chunks through feed, which splits lines and
 * carries a partial line into the next chunk; each text is opened with beginText and closed with
 * endText, and takeTable runs once at the end. Edits, shared rationales, the byte total and the
 * bad-row count span all texts of one reader, while line number, carry and row count restart per
 * text. NotEdits marks a text that holds no edit rows; other AppExceptions mark damage or a limit.
 */
#include "services/audit/code_pair_edit_reader.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

constexpr qint64 kChunkBytes = 1 << 20;

std::string_view trimmed(std::string_view s)
{
    // Strips spaces, carriage returns and double quotes at both ends, but never tabs.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r' || s.front() == '"'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '"'))
        s.remove_suffix(1);
    return s;
}

// YYYYMMDD with a real calendar day; none otherwise.
std::optional<quint32> dateField(std::string_view s)
{
    if (s.size() != 8)
        return std::nullopt;
    quint32 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + quint32(c - '0');
    }
    const quint32 y = v / 10000, m = (v / 100) % 100, d = v % 100;
    static constexpr std::array<quint32, 13> kDays {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The year must be at least 1900; February allows 29 here, and the leap-year test below
    // rejects it in common years, including centuries not divisible by 400.
    if (y < 1900 || m < 1 || m > 12 || d < 1 || d > kDays[m])
        return std::nullopt;
    if (m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)))
        return std::nullopt;
    return v;
}

// Splits at tabs into at most N fields; the last one keeps any further tabs.
template <std::size_t N> std::size_t splitTabs(std::string_view line, std::array<std::string_view, N> &out)
{
    std::size_t n = 0;
    // Stops one short of N so the last slot takes the rest of the line, tabs included; "a\tb"
    // gives 2 fields, and callers check the count.
    while (n + 1 < N) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            break;
        out[n++] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    out[n++] = line;
    return n;
}

// Why a line is not an edit row; empty when it is one (`edit` and `rationale` then filled).
const char *parseRow(std::string_view line, CodePairEdit &edit, std::string_view &rationale)
{
    std::array<std::string_view, 7> f;
    const std::size_t n = splitTabs(line, f);
    // Six columns are required; the seventh, the rationale, is optional.
    if (n < 6)
        return "fewer than six tab-separated columns";
    const auto c1 = CodePairEditTable::packCode(trimmed(f[0]));
    const auto c2 = CodePairEditTable::packCode(trimmed(f[1]));
    if (!c1 || !c2)
        return "a code is not one to six letters or digits";
    const std::string_view before = trimmed(f[2]);
    if (!before.empty() && before != "*")
        return "the third column is neither \"*\" nor empty";
    const auto effective = dateField(trimmed(f[3]));
    if (!effective)
        return "the effective date is not a date written YYYYMMDD";
    const std::string_view del = trimmed(f[4]);
    // Starts as no deletion, so "*" or an empty column keeps that; a non-date makes it none and
    // fails the row.
    std::optional<quint32> deletion = CodePairEdit::kNoDeletion;
    if (del != "*" && !del.empty())
        deletion = dateField(del);
    if (!deletion)
        return "the deletion date is neither \"*\" nor a date written YYYYMMDD";
    const std::string_view ind = trimmed(f[5]);
    if (ind.size() != 1 || (ind[0] != '0' && ind[0] != '1' && ind[0] != '9'))
        return "the modifier indicator is not 0, 1 or 9";
    edit.code1 = *c1;
    edit.code2 = *c2;
    edit.before1996 = before.empty() ? 0 : 1;
    edit.effective = *effective;
    edit.deletion = *deletion;
    edit.indicator = quint8(ind[0] - '0');
    // The rationale is a view into `line`, so it must be copied before that buffer changes.
    rationale = n > 6 ? trimmed(f[6]) : std::string_view();
    return nullptr;
}

struct ZipCloser {
    // zip_discard closes the archive without writing anything back.
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

bool endsWithTxt(const char *name)
{
    const std::size_t n = std::strlen(name);
    return n >= 4 && QByteArray(name + n - 4).toLower() == ".txt";
}

CodePairEditTable readArchive(zip_t *raw, const QString &sourceFile, qint64 sizeHint)
{
    // Owning the archive from here means every throw below still closes it.
    std::unique_ptr<zip_t, ZipCloser> archive(raw);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > CodePairEditReader::kMaxArchiveEntries)
        throw AppException(QStringLiteral("The archive lists too many entries"));
    CodePairEditReader reader(sourceFile, sizeHint);
    int texts = 0;
    std::vector<char> buffer(kChunkBytes);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        // Spreadsheet copies and read-me documents travel in the same archive; only text is read.
        if (!endsWithTxt(st.name) || std::strstr(st.name, "__MACOSX"))
            continue;
        const QString name = QString::fromUtf8(st.name);
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!file)
            throw AppException(QStringLiteral("Cannot open ") + name + QStringLiteral(" in the archive: ")
                + QString::fromUtf8(zip_strerror(archive.get())));
        reader.beginText(name);
        try {
            for (;;) {
                const zip_int64_t got = zip_fread(file.get(), buffer.data(), zip_uint64_t(buffer.size()));
                if (got < 0)
                    throw AppException(QStringLiteral("The archive is damaged (") + name + QStringLiteral("): ")
                        + QString::fromUtf8(zip_file_strerror(file.get())));
                if (got == 0)
                    break;
                reader.feed(std::string_view(buffer.data(), std::size_t(got)));
            }
            // A NotEdits from this text skips only this text, and it has added no edits, since
            // NotEdits is raised only while the text has no rows.
            reader.endText();
            ++texts;
        } catch (const CodePairEditReader::NotEdits &) {
            // A read-me in text form, say: not an edit file, passed over.
        }
    }
    // An archive where no text yields rows is itself not an edit file.
    if (texts == 0)
        throw CodePairEditReader::NotEdits(QStringLiteral("The archive holds no code-pair edit text file"));
    return reader.takeTable();
}

} // namespace

CodePairEditReader::CodePairEditReader(QString sourceFile, qint64 sizeHint) : m_sourceFile(std::move(sourceFile))
{
    // Rows run to about 40 bytes; reserving up front spares the vector's regrowth copies.
    if (sizeHint > 0)
        m_edits.reserve(std::size_t(std::min<qint64>(std::min<qint64>(sizeHint, kMaxTextBytes) / 36, kMaxRows)));
}

bool CodePairEditReader::looksLikeEdits(std::string_view head)
{
    int lines = 0;
    // Judges at most kMaxPreambleLines complete lines; true at the first that parses as a row,
    // false for an empty head.
    while (!head.empty() && lines < kMaxPreambleLines) {
        const std::size_t nl = head.find('\n');
        // A cut-off last line of the head is not judged.
        if (nl == std::string_view::npos)
            return false;
        CodePairEdit edit;
        std::string_view rationale;
        if (!parseRow(head.substr(0, nl), edit, rationale))
            return true;
        head.remove_prefix(nl + 1);
        ++lines;
    }
    return false;
}

void CodePairEditReader::beginText(QString textName)
{
    m_textName = std::move(textName);
    m_carry.clear();
    m_lineNumber = 0;
    m_textRows = 0;
}

void CodePairEditReader::feed(std::string_view bytes)
{
    // beginText does not reset this total, so the cap covers every text of an archive together.
    m_textBytes += qint64(bytes.size());
    if (m_textBytes > kMaxTextBytes)
        throw AppException(
            QStringLiteral("The text is larger than ") + QString::number(kMaxTextBytes >> 20) + QStringLiteral(" MB"));
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        if (nl == std::string_view::npos) {
            // A line too long for any edit row is damage, not something to keep buffering.
            if (m_carry.size() + bytes.size() > 64 * 1024)
                damaged(QStringLiteral("a line is longer than 64 KB"));
            m_carry.append(bytes);
            return;
        }
        // A line wholly inside the chunk is parsed in place without copying.
        if (m_carry.empty()) {
            line(bytes.substr(0, nl));
        } else {
            m_carry.append(bytes.substr(0, nl));
            line(m_carry);
            m_carry.clear();
        }
        bytes.remove_prefix(nl + 1);
    }
}

void CodePairEditReader::endText()
{
    if (!m_carry.empty()) {
        // Moved into a local first so m_carry is already empty even if line() throws.
        const std::string last = std::move(m_carry);
        m_carry.clear();
        line(last);
    }
    if (m_textRows == 0)
        throw NotEdits(QStringLiteral("No code-pair edit rows found"));
}

CodePairEditTable CodePairEditReader::takeTable()
{
    m_edits.shrink_to_fit();
    CodePairEditTable table(std::move(m_edits), std::move(m_rationales), m_sourceFile);
    // Resets the moved-from members so the reader holds nothing afterwards.
    m_edits = {};
    m_rationales = {};
    m_rationaleIds.clear();
    return table;
}

void CodePairEditReader::line(std::string_view text)
{
    ++m_lineNumber;
    // Blank lines still advance the line number used in messages and in the preamble limit.
    if (text.find_first_not_of(" \t\r") == std::string_view::npos)
        return;
    CodePairEdit edit;
    std::string_view rationale;
    const char *why = parseRow(text, edit, rationale);
    if (!why) {
        if (qint64(m_edits.size()) >= kMaxRows)
            throw AppException(
                QStringLiteral("More than ") + QString::number(kMaxRows) + QStringLiteral(" code-pair edits"));
        edit.rationale = rationaleId(rationale);
        m_edits.push_back(edit);
        ++m_textRows;
        return;
    }
    // Before this text's first row, unreadable lines pass as preamble, up to kMaxPreambleLines by
    // line number; past that the text is no edit file.
    if (m_textRows == 0) {
        // Copyright line, title and wrapped column headings.
        if (m_lineNumber > kMaxPreambleLines)
            throw NotEdits(QStringLiteral("No code-pair edit rows found"));
        return;
    }
    // Once rows have started, bad lines are tolerated up to kMaxBadRows across the reader's texts;
    // the next one throws with its line number and reason.
    if (++m_badRows > kMaxBadRows)
        damaged(QStringLiteral("line ") + QString::number(m_lineNumber) + QStringLiteral(": ") + QLatin1String(why));
}

quint16 CodePairEditReader::rationaleId(std::string_view text)
{
    const auto it = m_rationaleIds.find(text);
    if (it != m_rationaleIds.end())
        return it->second;
    // Past the rationale limit, each new text gets the last id and so shows the last stored
    // rationale.
    if (m_rationales.size() >= qsizetype(CodePairEditTable::kMaxRationales))
        return quint16(CodePairEditTable::kMaxRationales - 1);
    const auto id = quint16(m_rationales.size());
    m_rationales.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
    // The key is an owned copy because the view points into a chunk buffer that is reused.
    m_rationaleIds.emplace(std::string(text), id);
    return id;
}

void CodePairEditReader::damaged(const QString &why) const
{
    throw AppException(QStringLiteral("Damaged code-pair edit file (") + m_textName + QStringLiteral("): ") + why);
}

CodePairEditTable CodePairEditReader::readText(QIODevice &in, const QString &sourceFile)
{
    // The source name doubles as the text name in damage messages.
    CodePairEditReader reader(sourceFile, in.size());
    reader.beginText(sourceFile);
    QByteArray buffer(kChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0)
            throw AppException(QStringLiteral("Cannot read the file: ") + in.errorString());
        if (got == 0)
            break;
        reader.feed(std::string_view(buffer.constData(), std::size_t(got)));
    }
    reader.endText();
    return reader.takeTable();
}

CodePairEditTable CodePairEditReader::readZip(const QString &path)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        zip_error_t z;
        zip_error_init_with_code(&z, error);
        const QString text = QString::fromUtf8(zip_error_strerror(&z));
        zip_error_fini(&z);
        throw AppException(QStringLiteral("Not a readable zip archive: ") + text);
    }
    // The archive's size times eight serves as a guess at the unpacked size, for reservation only.
    return readArchive(archive, QFileInfo(path).fileName(), QFileInfo(path).size() * 8);
}

CodePairEditTable CodePairEditReader::readZipBytes(const QByteArray &bytes, const QString &sourceFile)
{
    zip_error_t z;
    zip_error_init(&z);
    // The 0 tells libzip not to free the buffer, so `bytes` must outlive the archive, which
    // readArchive closes before returning.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &z);
    if (!source) {
        zip_error_fini(&z);
        throw AppException(QStringLiteral("Not a readable zip archive"));
    }
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &z);
    if (!archive) {
        const QString text = QString::fromUtf8(zip_error_strerror(&z));
        // A failed open leaves the source with the caller, so it is freed here; on success the
        // archive owns it.
        zip_source_free(source);
        zip_error_fini(&z);
        throw AppException(QStringLiteral("Not a readable zip archive: ") + text);
    }
    zip_error_fini(&z);
    return readArchive(archive, sourceFile, bytes.size() * 8);
}

CodePairEditTable CodePairEditReader::readFile(const QString &path)
{
    // Only the name decides: ".zip" in any case is read as an archive, anything else as plain
    // text.
    if (path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return readZip(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Cannot open file: ") + file.errorString());
    return readText(file, QFileInfo(path).fileName());
}
