// Files the program is opened with ("Open With", the desktop entry's %F): which arguments count,
// and that they go through the upload flow once the dashboard is on screen, after the slides on a
// first run, over a real store and the real Tesseract.
#include "ui/ui_fixture.h"

#include "harness/memory_key_value_store.h"
#include "services/documents/file_item_service.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr_documents.h"
#include "support/test_database.h"
#include "ui/intake/confirm_extraction_dialog.h"
#include "ui/onboarding/slides_onboarding.h"
#include "ui/shell/dashboard_screen.h"
#include "ui/shell/launch_files.h"
#include "ui/shell/main_app.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The build supplies this asset folder, and the Tesseract bundler reads from it.
const QString kAssets = QStringLiteral(TALLYWICK_BUILD_ASSET_DIR);

TEST(LaunchFilesTest, OnlyExistingRegularFilesCountAsAbsolutePathsInTheGivenOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bill = dir.filePath(QStringLiteral("bill with spaces.pdf"));
    const QString eob = dir.filePath(QStringLiteral("eob.png"));
    // Both files get one byte of content so they exist as regular files.
    for (const QString &path : {bill, eob}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QString link = dir.filePath(QStringLiteral("link.pdf"));
    // link.pdf is a working symbolic link to the bill. dangling.pdf points at gone.pdf, which is
    // never created.
    ASSERT_TRUE(QFile::link(bill, link));
    const QString dangling = dir.filePath(QStringLiteral("dangling.pdf"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.pdf")), dangling));
    const QString before = QDir::currentPath();
    // The working directory is moved into the temporary folder so the relative "eob.png" resolves
    // to the same file as eob.
    QDir::setCurrent(dir.path());

    const QStringList files = LaunchFiles::fromArguments({
        eob,
        QStringLiteral("missing.pdf"),
        dir.path(), // a folder
        QUrl::fromLocalFile(bill).toString(), // a file: URL
        QStringLiteral("eob.png"), // relative: the same file again
        QString(),
        QStringLiteral("--some-option"),
        dangling,
        link,
    });
    // The old working directory is restored before any expectation, so a failure cannot leave it
    // changed.
    QDir::setCurrent(before);
    // Trace of the arguments: eob is kept; missing.pdf, the folder, the empty string, the option
    // and the dangling link are dropped; the file: URL becomes bill; the relative eob.png repeats
    // eob and is dropped. The link is kept under its own path even though it points at the bill.
    EXPECT_EQ(files, (QStringList {eob, bill, link}));
    EXPECT_TRUE(LaunchFiles::fromArguments({}).isEmpty());
}

TEST(LaunchFilesTest, AFileGivenOnAFirstRunIsUploadedOnceTheSlidesAreDone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TestDatabase t;
    FileItemService fileItems(t.db());
    UiServices s;
    // The vault folder is created and set as the root override, so the upload copies into this
    // temporary folder.
    QDir().mkpath(dir.filePath(QStringLiteral("vault")));
    s.store->setValue(PrefsService::kRootDirOverride, dir.filePath(QStringLiteral("vault")));
    s.context.setFileItemService(&fileItems);
    // The OCR service gets its own in-memory prefs and runs the real Tesseract from the build's
    // assets.
    s.context.setOcrServiceFactory([] {
        return std::make_shared<OcrService>(
            PrefsService(std::make_shared<MemoryKeyValueStore>()), TesseractBundler(kAssets), ProcessRunner::system());
    });
    // OcrService's shared cache is emptied before this test reads the image.
    OcrService::clearCache();
    const QString png = dir.filePath(QStringLiteral("opened.png"));
    // The PNG carries three text lines for OCR: a provider, a date and a total of $245.00.
    ASSERT_TRUE(ocr_documents::writeTextPng(png,
        {QStringLiteral("PROVIDER: Riverside Clinic"), QStringLiteral("DATE: 04/02/2024"),
            QStringLiteral("Total Due: $245.00")}));

    MainApp app(s.context);
    // The files are handed over before the window is shown. openWhenReady holds them until the
    // dashboard is up.
    LaunchFiles::openWhenReady(app, LaunchFiles::fromArguments({png}));
    showWindow(app);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == MainApp::State::onboarding; }, 3000));
    // Nothing is read while the introduction is on screen.
    QTest::qWait(300);
    EXPECT_EQ(app.dashboard(), nullptr);

    SlidesOnboarding *slides = app.slides()->slides();
    // The slides are advanced until the button reads "Get Started", without relying on a slide
    // count.
    while (slides->nextButton()->text() != QStringLiteral("Get Started"))
        QTest::mouseClick(slides->nextButton(), Qt::LeftButton);
    QTest::mouseClick(slides->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == MainApp::State::dashboard; }, 3000));

    ConfirmExtractionDialog *confirm = nullptr;
    // The confirm dialog is a top-level window, so it is searched for among all top-level widgets.
    // The 120-second limit allows for a real Tesseract run.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<ConfirmExtractionDialog *>(w); d && d->isVisible())
                    confirm = d;
            }
            return confirm != nullptr;
        },
        120000));
    // The upload flow has switched the dashboard to the my_items route.
    EXPECT_EQ(app.dashboard()->currentRoute(), QStringLiteral("my_items"));
    EXPECT_EQ(confirm->amountField()->text(), QStringLiteral("245.00"));
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("confirmSave")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto items = app.dashboard()->displayedItems();
            // The item is only complete once its parsed fields are present, so a bare row does not
            // end the wait.
            return items.size() == 1 && items.first().parsed().has_value();
        },
        20000));
    const FileItem stored = app.dashboard()->displayedItems().first();
    EXPECT_EQ(stored.name(), QStringLiteral("opened.png"));
    // The confirmed "245.00" is stored as 24500 cents.
    EXPECT_EQ(stored.parsed()->amountCents(), 24500);
    // The original stays where it was; the vault holds a copy.
    EXPECT_TRUE(QFileInfo::exists(png));
    EXPECT_NE(stored.path(), png);
}

} // namespace
