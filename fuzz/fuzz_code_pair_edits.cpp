// The code-pair edit reader, fed as a text file and as a zip archive would be.
#include "services/audit/code_pair_edit_reader.h"

#include <QBuffer>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {
// Traps when a parsed table breaks its rules: edits out of sorted order, an indicator other than
// 0, 1 or 9, a rationale index past the rationale list, or an edit that its own code pair does not
// find.
void check(const CodePairEditTable &table)
{
    const auto &edits = table.edits();
    if (!std::is_sorted(edits.begin(), edits.end()))
        __builtin_trap();
    for (const CodePairEdit &e : edits) {
        if (e.indicator != 0 && e.indicator != 1 && e.indicator != 9)
            __builtin_trap();
        if (e.rationale >= table.rationales().size() || table.find(e.code1, e.code2).empty())
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The same bytes are read three ways: as text through the buffer, as a zip archive, and by the
    // quick format test.
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only an AppException counts as a proper rejection; any other exception escapes and stops the
    // fuzzer.
    try {
        check(CodePairEditReader::readText(buffer, QStringLiteral("fuzz.txt")));
    } catch (const AppException &) {
    }
    try {
        check(CodePairEditReader::readZipBytes(bytes, QStringLiteral("fuzz.zip")));
    } catch (const AppException &) {
    }
    // The answer is ignored; only a crash or a sanitizer report matters here.
    CodePairEditReader::looksLikeEdits(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return 0;
}
