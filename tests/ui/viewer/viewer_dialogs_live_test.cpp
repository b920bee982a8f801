// Shows the three viewer dialogs on a real screen for outside tools: a screen reader driven
// through the accessibility bus (tests/ui/accessibility/viewer_dialogs_a11y.py) and screenshots.
// Runs only when TALLYWICK_LIVE_DIALOGS names a folder: the fixtures go there, the dialogs stay
// open until a file named "done" appears in it (or a minute passes).
#include "ui/preview_fixtures.h"
#include "ui/ui_fixture.h"

#include "design_system/app_theme.h"
#include "ui/viewer/file_preview_dialog.h"
#include "ui/viewer/file_preview_modal.h"
#include "ui/viewer/image_viewer_dialog.h"
#include "ui/viewer/preview_page_loader.h"
#include "ui/viewer/zoom_pan_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace PreviewFixtures;

// Besides the fixtures, the folder receives a "ready" file once all three dialogs are shown, which
// outside tools can wait for before they start.
TEST(ViewerDialogsLive, ShowAllThreeUntilToldToStop)
{
    const QString dir = qEnvironmentVariable("TALLYWICK_LIVE_DIALOGS");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLYWICK_LIVE_DIALOGS not set";
    QDir().mkpath(dir);
    // Only the value "dark" picks the dark theme; any other value, or none, gives the light one.
    AppTheme::apply(qEnvironmentVariable("TALLYWICK_LIVE_THEME") == QLatin1String("dark"));
    auto path = [&](const QString &name) { return QDir(dir).filePath(name); };
    // A portrait picture, a one-page PDF and a landscape JPEG filled with a given colour make up
    // the batch.
    const QStringList batch {writeImage(path(QStringLiteral("receipt.png")), 1200, 1600),
        writePdf(path(QStringLiteral("statement.pdf")), {false}),
        writeImage(path(QStringLiteral("eob.jpg")), 1600, 1200, "JPEG", QColor(0x97, 0xBA, 0xD4))};
    FilePreviewDialog dialog(batch, QStringLiteral("Bulk Upload (3 files)"));
    // The modal shows only the PDF from the batch.
    FilePreviewModal modal({batch[1]}, QStringLiteral("Related Files"));
    const QString pdf = writePdf(path(QStringLiteral("bill.pdf")), {false, true, false});
    ParsedFields::Fields parsed;
    parsed.provider = QStringLiteral("City Clinic");
    parsed.amountCents = 12000;
    FileItem::Fields f;
    f.id = QStringLiteral("1");
    f.name = QStringLiteral("bill.pdf");
    f.type = QStringLiteral("pdf");
    f.path = pdf;
    f.uploadDate = QDateTime(QDate(2024, 3, 7), QTime(10, 0));
    f.parsed = ParsedFields(parsed);
    // The viewer opens a three-page PDF whose second page is landscape, with provider and amount
    // set so that the header shows both.
    ImageViewerDialog viewer(FileItem(f), pdf);
    // Side by side rather than stacked modally, so a reader can see all three at once.
    for (QDialog *d : std::initializer_list<QDialog *> {&dialog, &modal, &viewer}) {
        d->setModal(false);
        d->resize(900, 700);
    }
    // Offsets of 40 px keep each window's corner and title bar in view under the next one.
    dialog.move(0, 0);
    modal.move(40, 40);
    viewer.move(80, 80);
    dialog.show();
    modal.show();
    viewer.show();
    const QString done = path(QStringLiteral("done"));
    // A done file left from an earlier run is removed first, so it cannot end the wait at once;
    // the ready file is written only after every dialog is shown.
    QFile::remove(done);
    QFile(path(QStringLiteral("ready"))).open(QIODevice::WriteOnly);
    (void)QTest::qWaitFor([&] { return QFile::exists(done); }, 60000);
}

// Renders the dialogs in their main states, light and dark, into TALLYWICK_SCREENSHOT_DIR.
TEST(ViewerDialogsLive, Screenshots)
{
    const QString out = qEnvironmentVariable("TALLYWICK_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "TALLYWICK_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    QTemporaryDir tmp;
    auto path = [&](const QString &name) { return tmp.filePath(name); };
    // The third path is never written, so its place in the batch shows the missing-file page.
    const QStringList batch {writeImage(path(QStringLiteral("receipt.png")), 1200, 1600),
        writePdf(path(QStringLiteral("statement.pdf")), {false}), path(QStringLiteral("missing_scan.png")),
        writeImage(path(QStringLiteral("eob.jpg")), 1600, 1200, "JPEG", QColor(0x97, 0xBA, 0xD4))};
    const QString pdf = writePdf(path(QStringLiteral("City_Clinic_March.pdf")), {false, true, false});
    ParsedFields::Fields parsed;
    parsed.provider = QStringLiteral("City Clinic");
    parsed.amountCents = 12000;
    auto viewerItem = [&](const QString &p, const QString &type) {
        FileItem::Fields f;
        f.id = QStringLiteral("1");
        f.name = QFileInfo(p).fileName();
        f.type = type;
        f.path = p;
        f.uploadDate = QDateTime(QDate(2024, 3, 7), QTime(10, 0));
        f.parsed = ParsedFields(parsed);
        return FileItem(f);
    };
    // Every shot is taken once per theme, and each file name starts with the theme so the two sets
    // do not overwrite each other.
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        auto save = [&](QWidget &w, const QString &name) {
            // The pause gives painting and pending loads time to settle before the widget is
            // grabbed.
            QTest::qWait(450);
            EXPECT_TRUE(
                w.grab().save(out + QLatin1Char('/') + theme + QLatin1Char('_') + name + QStringLiteral(".png")));
        };
        {
            FilePreviewDialog dialog(batch, QStringLiteral("Bulk Upload (4 files)"));
            dialog.resize(1000, 720);
            dialog.show();
            (void)QTest::qWaitFor([&] { return dialog.loader() && dialog.loader()->allHandled(); }, 20000);
            save(dialog, QStringLiteral("preview_dialog_page1"));
            // Page indexes start at 0, so index 1 is the PDF and index 2 the missing scan.
            dialog._goToPage(1);
            save(dialog, QStringLiteral("preview_dialog_pdf_page2"));
            dialog._goToPage(2);
            save(dialog, QStringLiteral("preview_dialog_missing_page3"));
        }
        {
            FilePreviewDialog loading(batch, QStringLiteral("Bulk Upload (4 files)"));
            loading.resize(1000, 720);
            // Grabbed without show(), so the picture captures the dialog before any loading
            // starts.
            save(loading, QStringLiteral("preview_dialog_loading_unshown"));
        }
        {
            FilePreviewModal modal({batch[1]}, QStringLiteral("Related Files"));
            modal.resize(900, 700);
            modal.show();
            (void)QTest::qWaitFor([&] { return modal.loader() && modal.loader()->allHandled(); }, 20000);
            save(modal, QStringLiteral("preview_modal_single"));
        }
        {
            FilePreviewModal modal(batch, QStringLiteral("Related Files"));
            modal.resize(900, 700);
            modal.show();
            (void)QTest::qWaitFor([&] { return modal.loader() && modal.loader()->allHandled(); }, 20000);
            // In the four-file batch, index 1 is the PDF, the second of four.
            modal._goToPage(1);
            save(modal, QStringLiteral("preview_modal_pdf_2of4"));
        }
        {
            ImageViewerDialog viewer(viewerItem(pdf, QStringLiteral("pdf")), pdf);
            viewer.resize(1000, 780);
            viewer.show();
            (void)QTest::qWaitFor([&] { return !viewer.decodedImage().isNull(); }, 20000);
            save(viewer, QStringLiteral("image_viewer_pdf_page1"));
            // Index 1 is the landscape page of the three-page PDF.
            viewer._loadPdfPage(1);
            (void)QTest::qWaitFor([&] { return viewer.currentPage() == 1; }, 20000);
            save(viewer, QStringLiteral("image_viewer_pdf_landscape_page2"));
        }
        {
            ImageViewerDialog viewer(viewerItem(batch[3], QStringLiteral("image")), batch[3]);
            viewer.resize(1000, 780);
            viewer.show();
            (void)QTest::qWaitFor([&] { return !viewer.decodedImage().isNull(); }, 20000);
            viewer.view()->zoomIn();
            viewer.view()->zoomIn();
            save(viewer, QStringLiteral("image_viewer_photo_zoomed"));
        }
        {
            // batch[2] was never written, so this viewer ends on its not-found error.
            ImageViewerDialog viewer(viewerItem(batch[2], QStringLiteral("image")), batch[2]);
            viewer.resize(1000, 780);
            viewer.show();
            (void)QTest::qWaitFor([&] { return viewer.errorMessage().has_value(); }, 20000);
            save(viewer, QStringLiteral("image_viewer_not_found"));
        }
    }
    // The light theme is restored so later tests in the same process do not inherit the dark one.
    AppTheme::apply(false);
}
