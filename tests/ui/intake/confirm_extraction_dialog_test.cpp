// The confirm dialog's labelled-total suggestion beside the amount field.
#include "ui/ui_fixture.h"

#include "design_system/app_theme.h"
#include "ui/intake/confirm_extraction_dialog.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// A fixed clock handed to every dialog, so nothing the dialog works out from the current time
// depends on when the test runs.
const QDateTime kNow(QDate(2024, 3, 14), QTime(15, 0));

// Only the amount varies between tests; the other found fields stay fixed. The amount is in whole
// cents, so 89600 is shown as 896.00 and 24500 as 245.00.
ParsedFields withAmount(std::optional<qint64> cents)
{
    return ParsedFields(ParsedFields::Fields {
        .provider = QStringLiteral("Riverside Clinic"),
        .codeType = std::nullopt,
        .codes = std::nullopt,
        .amountCents = cents,
        .detectedDate = QDateTime(QDate(2024, 4, 2), QTime(0, 0)),
        .description = std::nullopt,
        .visitName = std::nullopt,
        .amountDueCents = std::nullopt,
        .notRead = std::nullopt,
        .userFields = std::nullopt,
        .serviceDateRead = std::nullopt,
    });
}

// A bill whose largest number is the phone number's first group, as recognition reads it.
const QString kBill
    = QStringLiteral("RIVERSIDE CLINIC\nDATE: 04/02/2024\nOffice visit $185.00\nTotal Charges: $896.00\n"
                     "Insurance Payments: $512.30\nAMOUNT DUE: $383.70\nCall (217) 555-0148");

// The amount found is the 896.00 total charges, while the text also has an AMOUNT DUE line of
// 383.70. The dialog should offer that labelled figure as a one-click replacement next to the
// amount field.
TEST(ConfirmExtractionDialogTest, LabelledTotalIsOneClickBesideTheAmount)
{
    ConfirmExtractionDialog dialog(kBill, withAmount(89600), kNow, nullptr);
    showWindow(dialog, {720, 680});
    QPushButton *use = dialog.suggestedTotalButton();
    ASSERT_TRUE(use);
    EXPECT_EQ(use->text(), QStringLiteral("Use $383.70 — Amount due"));
    EXPECT_EQ(use->accessibleName(), use->text());
    // The tooltip quotes the whole recognised line the suggestion came from, so the user can check
    // its source.
    EXPECT_EQ(use->toolTip(), QStringLiteral("AMOUNT DUE: $383.70"));
    EXPECT_EQ(dialog.amountField()->text(), QStringLiteral("896.00")) << "the field starts as found";
    EXPECT_EQ(use->parentWidget(), dialog.amountField()->parentWidget()) << "in the amount row";

    // Reached by Tab right after the amount, and pressed with the keyboard.
    dialog.amountField()->setFocus();
    // Tab order is checked with a real key press: the button must come straight after the amount
    // field.
    QTest::keyClick(dialog.amountField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), use);
    QTest::keyClick(use, Qt::Key_Space);
    EXPECT_EQ(dialog.amountField()->text(), QStringLiteral("383.70"));
    // Saving is called directly, so the stored value is exactly what the pressed suggestion wrote
    // into the field: "383.70" becomes 38370 cents.
    dialog._handleSave();
    ASSERT_TRUE(dialog.answer());
    EXPECT_EQ(dialog.answer()->amountCents(), 38370);
}

// Three cases with no button: the text has no labelled total, the labelled total equals the amount
// already found (24500 cents against "$245.00"), and both the text and the amount are empty.
TEST(ConfirmExtractionDialogTest, NoButtonWithoutALabelledTotalOrWhenItIsTheAmountFound)
{
    ConfirmExtractionDialog unlabelled(
        QStringLiteral("Office visit $185.00\nLab work $42.00"), withAmount(18500), kNow, nullptr);
    EXPECT_EQ(unlabelled.suggestedTotalButton(), nullptr);
    ConfirmExtractionDialog same(QStringLiteral("Total Due: $245.00"), withAmount(24500), kNow, nullptr);
    EXPECT_EQ(same.suggestedTotalButton(), nullptr);
    ConfirmExtractionDialog empty(QString(), withAmount(std::nullopt), kNow, nullptr);
    EXPECT_EQ(empty.suggestedTotalButton(), nullptr);
    // Offered when nothing was found at all.
    ConfirmExtractionDialog nothingFound(
        QStringLiteral("Balance due $ 1 ,234.50"), withAmount(std::nullopt), kNow, nullptr);
    ASSERT_TRUE(nothingFound.suggestedTotalButton());
    EXPECT_EQ(nothingFound.suggestedTotalButton()->text(), QStringLiteral("Use $1234.50 — Balance due"));
}

// Pictures for a person to look at, light and dark (under /tmp, not compared).
TEST(ConfirmExtractionDialogTest, LooksRightInBothThemes)
{
    // Both themes are rendered and written out for a person to look at. Only the save's success is
    // checked.
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        ConfirmExtractionDialog dialog(kBill, withAmount(89600), kNow, nullptr);
        showWindow(dialog, {720, 680});
        const QString file
            = QStringLiteral("/tmp/intake_confirm_%1.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(dialog.grab().save(file));
    }
    // Put the light theme back so later tests in the same process don't inherit dark colours.
    AppTheme::apply(false);
}

} // namespace
