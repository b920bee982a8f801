// ParsedFields from stored JSON text, and its round trip.
#include "models/parsed_fields.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Parsed with exceptions turned off: invalid JSON yields a discarded value and the input is
    // skipped.
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;
    // Anything fromJson accepts must write and read back as equal fields; a thrown rejection is
    // fine.
    try {
        const ParsedFields fields = ParsedFields::fromJson(json);
        if (ParsedFields::fromJsonText(fields.toJsonText()) != fields)
            __builtin_trap();
    } catch (...) {
    }
    // The raw bytes also go straight to the text reader, so invalid JSON and bad UTF-8 reach it
    // too.
    try {
        (void)ParsedFields::fromJsonText(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (...) {
    }
    return 0;
}
