// The JSON rule reader.
#include "services/audit/rule_file_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::vector<Rule> rules;
    try {
        RuleFileReader::readJson(bytes, QStringLiteral("fuzz.json"), rules);
    } catch (...) {
        if (!rules.empty())
            __builtin_trap(); // a document that does not decode yields no rules
    }
    for (const Rule &rule : rules) {
        if (rule.code1.isEmpty() || rule.code2.isEmpty())
            __builtin_trap();
    }
    return 0;
}
