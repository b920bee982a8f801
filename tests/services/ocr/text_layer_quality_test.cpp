/*
 * Checks TextLayerQuality::judge on a table of texts, deciding whether text already on a page can
 * be used in place of running recognition. Each case pairs a text with the expected answer: bills,
 * receipts in capitals and lightly flawed hidden OCR should pass; page stamps, number-only lines,
 * empty text, badly garbled OCR, unmapped glyphs, replacement characters and symbol runs should
 * fail. Every case checks both the flag and the reason, so a rejection must always explain itself.
 */
#include "services/ocr/text_layer_quality.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// name becomes the gtest parameter name, so it may hold only letters, digits and underscores;
// usable is the verdict judge must give.
struct LayerCase {
    const char *name;
    const char *text;
    bool usable;
};

// An empty fixture; it exists only so TEST_P can draw its cases from the instantiation below.
class TextLayerQualityTest : public ::testing::TestWithParam<LayerCase> { };

TEST_P(TextLayerQualityTest, DecidesWhetherTheLayerStandsInForRecognition)
{
    const LayerCase c = GetParam();
    const TextLayerQuality::Verdict verdict = TextLayerQuality::judge(QString::fromUtf8(c.text));
    // The reason is streamed so that a failed case shows why judge decided as it did.
    EXPECT_EQ(verdict.usable, c.usable) << verdict.reason.toStdString();
    // Ties the reason to the flag: a usable verdict must carry an empty reason, and a rejection a
    // non-empty one.
    EXPECT_EQ(verdict.reason.isEmpty(), c.usable);
}

// The lambda names each instance after its case, for example
// Cases/TextLayerQualityTest.DecidesWhetherTheLayerStandsInForRecognition/NoText.
INSTANTIATE_TEST_SUITE_P(Cases, TextLayerQualityTest,
    ::testing::Values(
        LayerCase {"ItemisedBill",
            "RIVERSIDE MEDICAL CENTER\n1200 Harbor Avenue, Springfield, IL 62704\n"
            "Statement Date: 03/21/2024 Service Date: 03/07/2024\n99213 Office visit, established patient $185.00\n"
            "J1100 Dexamethasone sodium phosphate 1 mg $18.60\nPatient Balance Due: $383.70",
            true},
        LayerCase {"ReceiptInCapitals",
            "WALGREENS #4471\nSUBTOTAL 12.98\nTAX 1.07\nTOTAL 14.05\nVISA CREDIT 14.05\nTHANK YOU FOR SHOPPING", true},
        LayerCase {"GoodHiddenOcrWithAFewSlips",
            "Riverside Medica1 Center\nStatement of account for Jordan Smith\nTota1 Charges $896.00\n"
            "Insurance payments $512.30\nPatient balance due $383.70\nPlease remit by 04/20/2024",
            true},
        LayerCase {"PageNumberStampOnly", "Page 1 of 2", false},
        LayerCase {"BatesNumberAndDate", "ACME-000123 03/21/2024", false},
        LayerCase {
            "NumbersWithoutLetters", "03/07/2024 99213 $185.00 80053 $96.40 (217) 555-0148 88231904 62704", false},
        LayerCase {"NoText", "", false},
        LayerCase {"PoorHiddenOcr",
            "R1vers1de Mcd1ca! Cntr hgrbr Avnue Sprngfld 1L 6Z7O4 Stmnt Dt O3/Zl/ZO24 "
            "Pt8ent: J0rdqn Smth Acct 8823l9O4 0ffce vst estblshd ptnt $l85.OO tl1rpy",
            false},
        LayerCase {"FontWithoutCharacterMap",
            "\x01\x02\x03\x04 \x05\x06\x07 \x08\x0e\x0f\x10\x11 \x12\x13\x14 abcdefghijklmnopqrstuvw", false},
        LayerCase {"ReplacementCharacters",
            "Riverside \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd Center Statement \xef\xbf\xbd\xef\xbf\xbd of account "
            "balance due",
            false},
        LayerCase {"MostlySymbols",
            "~~~ ### *** ||| ::: ;;; ^^^ %%% Statement of account balance due ... --- +++ ===", false}),
    [](const ::testing::TestParamInfo<LayerCase> &info) { return std::string(info.param.name); });

} // namespace
