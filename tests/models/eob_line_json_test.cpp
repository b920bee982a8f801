/*
 * Checks how EobLineJson reads one key of a stored line as text or as whole cents under two rules.
 * The forgiving rule turns a value of the wrong kind into none, and the strict rule throws
 * std::runtime_error. A missing or null key is none under both.
 */
#include "models/eob_line_json.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Rule = EobLineJson::Rule;

// One line holding a value of every kind the stored form can meet.
const nlohmann::ordered_json kLine = nlohmann::ordered_json::parse(R"({
    "text": "Acme", "whole": 1250, "real": 12.5, "null": null, "flag": true, "list": [1]
})");

TEST(EobLineJson, WrongTypesAreNoneWhenForgivingAndFailuresWhenStrict)
{
    const struct {
        const char *key;
        std::optional<QString> text; // none: no text under either rule
        bool textIsWrongType;
        std::optional<qint64> cents;
        bool centsIsWrongType;
    } cases[] = {
        {"text", QStringLiteral("Acme"), false, std::nullopt, true},
        {"whole", std::nullopt, true, 1250, false},
        {"real", std::nullopt, true, std::nullopt, true},
        {"flag", std::nullopt, true, std::nullopt, true},
        {"list", std::nullopt, true, std::nullopt, true},
        // Missing and null are none under both rules.
        {"null", std::nullopt, false, std::nullopt, false},
        {"missing", std::nullopt, false, std::nullopt, false},
    };
    // Each key is read four ways: as text and as cents, under each rule. Only a string counts as
    // text and only a JSON integer as cents, so 12.5 fails as cents too.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(EobLineJson::text(kLine, c.key, Rule::Forgiving), c.text);
        EXPECT_EQ(EobLineJson::cents(kLine, c.key, Rule::Forgiving), c.cents);
        if (c.textIsWrongType)
            EXPECT_THROW(EobLineJson::text(kLine, c.key, Rule::Strict), std::runtime_error);
        else
            EXPECT_EQ(EobLineJson::text(kLine, c.key, Rule::Strict), c.text);
        if (c.centsIsWrongType)
            EXPECT_THROW(EobLineJson::cents(kLine, c.key, Rule::Strict), std::runtime_error);
        else
            EXPECT_EQ(EobLineJson::cents(kLine, c.key, Rule::Strict), c.cents);
    }
}

TEST(EobLineJson, StrictFailureNamesTheKeyAndTheValue)
{
    try {
        EobLineJson::cents(kLine, "real", Rule::Strict);
        // Reached only if the strict read returns instead of throwing.
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error &e) {
        // The message quotes the key and then shows the offending value as JSON writes it.
        EXPECT_STREQ(e.what(), "\"real\" is not an integer: 12.5");
    }
}

} // namespace
