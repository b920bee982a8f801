// The slides as the keyboard and a screen reader meet them: Tab stops only at the buttons (the
// slides out of sight are hidden, the one in sight holds text only), and a resize while a slide
// turns still ends on a whole slide.
#include "ui/ui_fixture.h"

#include "ui/onboarding/slides_onboarding.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>

namespace {

QList<QWidget *> shownSlides(const SlidesOnboarding &slides)
{
    QList<QWidget *> shown;
    for (auto *page : slides.findChildren<QScrollArea *>()) {
        if (page->objectName().startsWith(QStringLiteral("slide_")) && page->isVisible())
            shown << page;
    }
    return shown;
}

TEST(SlidesFocusTest, TabStopsOnlyAtTheButtonsOnEverySlide)
{
    UiServices s;
    SlidesOnboarding slides(s.context, [] {});
    showWindow(slides, {1024, 600});
    for (int index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        if (index > 0) {
            slides._nextPage();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !slides.isPaging(); }, 2000));
        }
        ASSERT_EQ(shownSlides(slides).size(), 1);
        slides.nextButton()->setFocus();
        QSet<QWidget *> stops;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_TRUE(focused->isVisible()) << focused->objectName().toStdString();
            stops.insert(focused);
        }
        QSet<QWidget *> expected {slides.nextButton()};
        if (index > 0)
            expected.insert(slides.backButton());
        EXPECT_EQ(stops, expected);
    }
}

TEST(SlidesFocusTest, AResizeWhileASlideTurnsEndsOnTheWholeSlide)
{
    UiServices s;
    SlidesOnboarding slides(s.context, [] {});
    showWindow(slides, {1280, 820});
    slides._nextPage();
    QTest::qWait(80);
    ASSERT_TRUE(slides.isPaging());
    slides.resize(1024, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slides.isPaging(); }, 2000));
    QTest::qWait(50);
    const QList<QWidget *> shown = shownSlides(slides);
    ASSERT_EQ(shown.size(), 1);
    QWidget *viewport = slides.findChild<QWidget *>(QStringLiteral("slidesViewport"));
    ASSERT_NE(viewport, nullptr);
    // The slide fills the viewport exactly: no blank strip beside it.
    EXPECT_EQ(shown.first()->mapTo(viewport, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(shown.first()->width(), viewport->width());
    EXPECT_EQ(shown.first()->objectName(), QStringLiteral("slide_") + SlidesOnboarding::slides()[1].title);
}

} // namespace
