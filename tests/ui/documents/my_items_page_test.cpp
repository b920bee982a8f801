// My items as one page: the header, the upload panel and the grid scroll together in one area
// while the grid stays virtual; a search or filter that finds nothing says so.
#include "ui/ui_fixture.h"

#include "services/documents/file_item_service.h"
#include "support/test_database.h"
#include "ui/documents/file_item_list_model.h"
#include "ui/documents/file_items_view.h"
#include "ui/documents/my_items_section.h"
#include "ui/intake/upload_summary_panel.h"
#include "ui/shell/dashboard_screen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

class MyItemsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.path() + QStringLiteral("/vault"));
        services.store->setValue(PrefsService::kRootDirOverride, dir.path() + QStringLiteral("/vault"));
        services.context.setFileItemService(&fileItems);
    }
    void TearDown() override
    {
        screen.reset();
        QTest::qWait(50);
    }

    QString writeFile(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stored");
        return path;
    }
    void add(const QString &name, const QString &type, const QDateTime &uploaded)
    {
        FileItem item(FileItem::Fields {
            .id = QString(),
            .name = name,
            .type = type,
            .path = writeFile(name),
            .serviceDate = uploaded.date(),
            .uploadDate = uploaded,
            .views = 0,
            .rawText = std::nullopt,
            .parsed = std::nullopt,
            .batchId = std::nullopt,
            .batchFileIds = std::nullopt,
        });
        TestDatabase::await(fileItems.addItem(item));
    }
    void showScreen(QSize size)
    {
        screen = std::make_unique<DashboardScreen>(services.context);
        showWindow(*screen, size);
        screen->_handleRouteSelected(QStringLiteral("my_items"));
        QTest::qWait(200);
    }
    MyItemsSection *section() const { return screen->myItemsSection(); }
    FileItemsView *view() const { return section()->filesView(); }

    QTemporaryDir dir;
    TestDatabase t;
    FileItemService fileItems {t.db()};
    UiServices services;
    std::unique_ptr<DashboardScreen> screen;
};

QDateTime at(int day, int second = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(10, 0)).addSecs(second);
}

TEST_F(MyItemsPageTest, HeaderPanelAndGridScrollTogetherAsOnePage)
{
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("note-%1.txt").arg(i), QStringLiteral("other"), at(3, i));
    showScreen({1024, 700});
    const QString a = writeFile(QStringLiteral("a.pdf"));
    section()->setBatches({std::make_shared<UploadBatch>(QStringList {a, a, a})});
    section()->uploadPanel()->setExpanded(true);
    QTest::qWait(300);
    QScrollArea *page = section()->scrollArea();
    ASSERT_NE(page, nullptr);
    // The grid is as tall as its rows and does not scroll by itself; the page does.
    EXPECT_EQ(view()->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(view()->height(),
        FileItemsView::contentHeight(
            FileItemsView::Mode::grid, view()->model()->rowCount(), view()->viewport()->width()));
    EXPECT_GT(page->verticalScrollBar()->maximum(), 0);

    // Scrolling the page takes the header and the upload panel along.
    const QPoint header = section()->viewToggle()->mapTo(page->viewport(), QPoint(0, 0));
    const QPoint panel = section()->uploadPanel()->mapTo(page->viewport(), QPoint(0, 0));
    page->verticalScrollBar()->setValue(300);
    EXPECT_EQ(section()->viewToggle()->mapTo(page->viewport(), QPoint(0, 0)).y(), header.y() - 300);
    EXPECT_EQ(section()->uploadPanel()->mapTo(page->viewport(), QPoint(0, 0)).y(), panel.y() - 300);

    // The wheel over the cards scrolls the page.
    page->verticalScrollBar()->setValue(0);
    const QPointF over(view()->viewport()->width() / 2.0, 20);
    QWheelEvent wheel(over, view()->viewport()->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view()->viewport(), &wheel);
    EXPECT_GT(page->verticalScrollBar()->value(), 0);

    // A card reached with the keyboard comes into sight.
    page->verticalScrollBar()->setValue(0);
    view()->setFocus();
    const QModelIndex last = view()->model()->index(view()->model()->rowCount() - 1, 0);
    view()->setCurrentIndex(last);
    QTest::qWait(100);
    const QRect card = view()->visualRect(last).translated(view()->viewport()->mapTo(page->viewport(), QPoint(0, 0)));
    EXPECT_TRUE(page->viewport()->rect().contains(card.center())) << card.y() << " in " << page->viewport()->height();
}

TEST_F(MyItemsPageTest, OnlyTheCardsInSightOfThePageArePainted)
{
    for (int i = 0; i < 200; ++i)
        add(QStringLiteral("note-%1.txt").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("other"), at(3, i));
    showScreen({1280, 820});
    QScrollArea *page = section()->scrollArea();
    // The view is as tall as 200 cards, the page shows a few rows of them.
    EXPECT_GT(view()->height(), 20 * page->viewport()->height());
    // Paint events reach only the part of the view in sight of the page, whatever the scroll.
    for (const int value : {0, page->verticalScrollBar()->maximum() / 2, page->verticalScrollBar()->maximum()}) {
        page->verticalScrollBar()->setValue(value);
        const QRect paintable = view()->viewport()->visibleRegion().boundingRect();
        EXPECT_LE(paintable.height(), page->viewport()->height()) << value;
        EXPECT_FALSE(paintable.isEmpty()) << value;
    }
}

TEST_F(MyItemsPageTest, ASearchOrFilterThatFindsNothingSaysSo)
{
    add(QStringLiteral("statement.pdf"), QStringLiteral("pdf"), at(3));
    showScreen({1280, 820});
    QLabel *message = section()->noResultsLabel();
    EXPECT_FALSE(message->isVisible());
    section()->setSearchText(QStringLiteral("dentist"));
    section()->setItems({});
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(),
        QStringLiteral("No documents match \u201Cdentist\u201D. Try another word or clear the search."));
    // Found again: the message goes.
    section()->setItems(screen->displayedItems());
    EXPECT_FALSE(message->isVisible());
    // Nothing searched, nothing filtered: an empty list shows the upload tile only, no message.
    section()->setSearchText({});
    section()->setItems({});
    EXPECT_FALSE(message->isVisible());
    EXPECT_EQ(MyItemsSection::noResultsText({}, true, false),
        QStringLiteral("No documents were uploaded on the chosen days."));
}

} // namespace
