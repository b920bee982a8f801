// Field extraction over any OCR text.
#include "services/parsing/parsing_service.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ParsingService parsing;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ParsedFields fields = parsing.parse(text);
    // The JSON form must read back as the same fields.
    if (ParsedFields::fromJsonText(fields.toJsonText()) != fields)
        __builtin_trap();
    return 0;
}
