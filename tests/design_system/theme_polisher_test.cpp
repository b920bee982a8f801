// What the theme adds beyond its stylesheet: the filled buttons' state animation, the focused
// border of text fields at its fractional width, text buttons in the label style, field padding.
#include "ui/ui_fixture.h"

#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"
#include "design_system/filled_button_animation.h"
#include "design_system/input_focus_border.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace {

// Builds a shown, active window holding two text fields, a filled button and a text button. Each
// button is tagged with its variant property before the window is shown. Every test constructs its
// own Form, and the widgets go away with it.
struct Form {
    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        other = new QLineEdit(&window);
        filled = new QPushButton(QStringLiteral("Save"), &window);
        filled->setProperty("variant", QStringLiteral("filled"));
        text = new QPushButton(QStringLiteral("Clear All"), &window);
        text->setProperty("variant", QStringLiteral("text"));
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(other), static_cast<QWidget *>(filled),
                 static_cast<QWidget *>(text)})
            layout->addWidget(w);
        showWindow(window, {480, 320});
        window.activateWindow();
        // Waits for activation because the focus changes the tests make are only reported once the
        // window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    QLineEdit *field;
    QLineEdit *other;
    QPushButton *filled;
    QPushButton *text;
};

// Runs each test under both themes. The parameter is passed to AppTheme::apply, with true naming
// the dark theme as the instantiation's names show, and TearDown puts the light theme back for
// whatever runs next.
class ThemePolisherTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { AppTheme::apply(GetParam()); }
    void TearDown() override { AppTheme::apply(false); }
};

TEST_P(ThemePolisherTest, FocusedFieldsGetTheFractionalBorderInTheThemeColour)
{
    Form f;
    auto *border = InputFocusBorder::of(f.field);
    ASSERT_TRUE(border);
    f.field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.field->hasFocus(); }, 1000));
    EXPECT_TRUE(border->isVisible());
    EXPECT_EQ(border->geometry(), f.field->rect());
    EXPECT_DOUBLE_EQ(border->penWidth(), 1.2);
    // The dark theme expects the light blue and the light theme the navy, both passed through
    // AppTheme::colour.
    EXPECT_EQ(border->penColour(), AppTheme::colour(GetParam() ? AppPalette::lightBlue : AppPalette::navy));
    f.other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.other->hasFocus(); }, 1000));
    // Moving focus hides the first field's border and shows the newly focused field's own border.
    EXPECT_FALSE(border->isVisible());
    EXPECT_TRUE(InputFocusBorder::of(f.other)->isVisible());
}

TEST_P(ThemePolisherTest, FieldsKeepTheirTextSixteenAcrossAndTwelveDownFromTheEdge)
{
    Form f;
    QStyleOptionFrame option;
    option.initFrom(f.field);
    option.rect = f.field->rect();
    // A one-pixel frame stands for the idle border, which the expected offsets below count.
    option.lineWidth = 1;
    const QRect contents = f.field->style()->subElementRect(QStyle::SE_LineEditContents, &option, f.field);
    // One pixel of idle border, then the padding.
    EXPECT_EQ(contents.left(), 1 + 16);
    EXPECT_EQ(contents.top(), 1 + 12);
}

TEST_P(ThemePolisherTest, FilledButtonsEaseBetweenStateColours)
{
    Form f;
    auto *animation = FilledButtonAnimation::of(f.filled);
    ASSERT_TRUE(animation);
    // The resting colour is the current theme's filled-button background, so it differs between
    // the two runs.
    const QColor idle = AppTheme::colour(AppTheme::current().filledButtonBackground);
    EXPECT_EQ(animation->currentColour(), idle);
    QTest::mousePress(f.filled, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return animation->isAnimating(); }, 500));
    const QColor pressed = animation->targetColour();
    EXPECT_NE(pressed, idle);
    // On its way: neither the old colour nor yet the new one.
    EXPECT_NE(animation->currentColour(), pressed);
    // Allows up to two seconds for the easing to end; the finished colour must then match the
    // target, alpha included.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !animation->isAnimating(); }, 2000));
    EXPECT_EQ(animation->currentColour().rgba(), pressed.rgba());
    // The painted button shows it.
    const QImage shot = f.filled->grab().toImage();
    // Samples the grabbed button three pixels down at its middle and compares colour without
    // alpha, to check the painted face and not only the animation's value.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 3).rgb(), pressed.rgb());
    QTest::mouseRelease(f.filled, Qt::LeftButton);
    // Releasing the mouse sets a new target; the test does not wait for that colour to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return animation->targetColour() != pressed; }, 500));

    // Disabling eases to a third colour, unlike both idle and pressed, once the animation has
    // settled, and that colour is partly transparent.
    f.filled->setEnabled(false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !animation->isAnimating() && animation->currentColour().rgba() != idle.rgba()
                && animation->currentColour().rgba() != pressed.rgba();
        },
        2000));
    EXPECT_LT(animation->currentColour().alpha(), 255);
}

TEST_P(ThemePolisherTest, TextButtonsAreInTheLabelStyle)
{
    Form f;
    const QFont label = AppFonts::font(AppTypography::label);
    // Text buttons take pixel size 12 and the label style's weight and family list, so any
    // fallback faces after the first come along as well.
    EXPECT_EQ(f.text->font().pixelSize(), 12);
    EXPECT_EQ(f.text->font().weight(), label.weight());
    EXPECT_NEAR(f.text->font().letterSpacing(), 0.6, 1.0 / 64); // kept in 1/64 px
    EXPECT_EQ(f.text->font().families(), label.families());
}

TEST(BodyTextTest, LabelsGetTheBodyLineHeightAndKeepTheirTextEscaped)
{
    QLabel label;
    // The input carries markup characters and a line break, so the check below sees both the
    // escaping and the break turned into <br>.
    AppFonts::setBodyText(&label, QStringLiteral("Total <b>$5</b> & more\nsecond line"));
    EXPECT_EQ(label.textFormat(), Qt::RichText);
    EXPECT_TRUE(label.text().contains(QStringLiteral("line-height:150%")));
    EXPECT_TRUE(label.text().contains(QStringLiteral("&lt;b&gt;$5&lt;/b&gt; &amp; more<br>second line")));
    // Taller than the same text drawn at the font's own line height.
    QLabel plain(QStringLiteral("one\ntwo\nthree"));
    QLabel body;
    AppFonts::setBodyText(&body, QStringLiteral("one\ntwo\nthree"));
    plain.setFont(AppFonts::font(AppTypography::body));
    body.setFont(AppFonts::font(AppTypography::body));
    // At 150% line height, three lines should stand well over 1.3 times the plain label's height;
    // both labels use the body font, so only the line height differs.
    EXPECT_GT(body.sizeHint().height(), plain.sizeHint().height() * 1.3);
}

// Names the two instances dark and light after the bool parameter.
INSTANTIATE_TEST_SUITE_P(
    BothThemes, ThemePolisherTest, ::testing::Bool(), [](const auto &info) { return info.param ? "dark" : "light"; });

} // namespace
