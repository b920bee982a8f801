// The CSV rule reader, fed as a file would be.
#include "services/audit/rule_file_reader.h"
#include "services/audit/rules_loader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Read through a QBuffer so the reader gets a device, as it would with a real file.
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::vector<Rule> rules;
    // A thrown rejection is fine, but any rows already added must still carry both codes.
    try {
        RuleFileReader::readCsv(buffer, QStringLiteral("fuzz.csv"), rules);
    } catch (...) {
    }
    for (const Rule &rule : rules) {
        if (rule.code1.isEmpty() || rule.code2.isEmpty())
            __builtin_trap();
    }
    // The line splitter gets at most the first 4096 bytes as one string, line breaks included,
    // which keeps each run bounded.
    RulesLoader::_parseCsvLine(QString::fromUtf8(bytes.left(4096)));
    return 0;
}
