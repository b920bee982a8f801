/*
 * Tests SummaryGenerator, which turns the local database's visits, bills, EOBs and flags into PDF
 * summaries. It writes either one page for a single date, or an all-dates export with a page per
 * date followed by pages listing every flag. The text rules for amounts, dates, flag reasons and
 * EOB lines are tested as static functions. The written PDFs are checked from outside with
 * pdftotext, pdfinfo, pdffonts and pdftoppm, so those tools must be on the path. The fixture
 * points the generator at the test database's root through a memory-backed preference store and
 * offers one-call inserts for each table.
 */
#include "base/display_format.h"
#include "services/reports/summary_generator.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "harness/memory_key_value_store.h"
#include "services/task_wait.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Runs an external tool for up to 60 s and returns its standard output. A timeout or a non-zero
// exit is recorded as a test failure, and the tool's error output is printed with it.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// The text of each page, as laid out on the page (cells of one row share a line).
QStringList pdfPages(const QString &pdf)
{
    // pdftotext ends each page with a form feed, so splitting on it leaves one empty piece after
    // the last page.
    QStringList pages = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    // Only a trailing piece that is blank is dropped, so an empty page in the middle still counts.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

/// Copies a written PDF to $TALLYWICK_TEST_KEEP_DIR, when set, for looking at the pages by eye.
void keep(const QString &pdf, const QString &name)
{
    // With the variable unset or empty, nothing is copied.
    const QString dir = qEnvironmentVariable("TALLYWICK_TEST_KEEP_DIR");
    if (dir.isEmpty())
        return;
    // Any earlier copy is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(QDir(dir).filePath(name));
    QFile::copy(pdf, QDir(dir).filePath(name));
}

int pdfPageCount(const QString &pdf)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    // The count is read from the "Pages:" line; mid(6) skips that six-character label. If there is
    // no such line the result is -1.
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

/// Fails unless every text occurs in the page, each after the previous one.
void expectInOrder(const QString &page, const QStringList &texts)
{
    // Each search starts just after the previous match. For example, "Bills" then "Total Bills"
    // passes, because the second search begins after the first hit.
    qsizetype from = 0;
    for (const QString &t : texts) {
        const qsizetype at = page.indexOf(t, from);
        // ASSERT here returns only from this helper, so the calling test goes on after a miss.
        ASSERT_GE(at, 0) << "missing or out of order: \"" << t.toStdString() << "\" in\n" << page.toStdString();
        from = at + t.size();
    }
}

/// Table rows as lines of the laid-out text with the runs of spaces between cells squeezed.
QString squeezed(const QString &page)
{
    QString s = page;
    // Two or more spaces mark a gap between cells in the -layout output, so "A  Clinic    99213"
    // reads "A | Clinic | 99213". Single spaces inside a cell stay as they are.
    static const QRegularExpression spaces(QStringLiteral(" {2,}"));
    s.replace(spaces, QStringLiteral(" | "));
    return s;
}

class SummaryGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The generator reads rootDirOverride to decide where it writes, so every PDF lands under
        // the test database's root.
        store = std::make_shared<MemoryKeyValueStore>();
        store->setValue(QStringLiteral("rootDirOverride"), t.root());
    }

    // A fresh generator is built for each call, over the same database and store.
    SummaryGenerator generator() { return SummaryGenerator(t.db(), LocalVaultService(PrefsService(store))); }

    void visit(const QString &date)
    {
        // Inserts a visit row with nothing set but its date.
        TestDatabase::await(t.db().run([date](SqlConnection &c) {
            VisitsLocalCompanion v;
            v.dateFull = date;
            Tables::insertVisit(c, v);
        }));
    }
    qint64 bill(const QString &date, std::optional<QString> provider, std::optional<qint64> cents,
        std::optional<QString> codes = QStringLiteral("99213"),
        std::optional<QString> description = QStringLiteral("Office visit"))
    {
        // Each bill gets its own number, so every bill has a distinct source path such as
        // /docs/bill3.pdf.
        const int no = ++m_billNo;
        // Returns the new bill's id, which flag() and the expected table rows use.
        return TestDatabase::await(t.db().run([=](SqlConnection &c) {
            BillsLocalCompanion b;
            b.visitDateFull = date;
            b.provider = provider;
            b.amountCents = cents;
            b.codes = codes;
            b.description = description;
            b.sourcePath = QStringLiteral("/docs/bill%1.pdf").arg(no);
            return Tables::insertBill(c, b);
        }));
    }
    void eob(const QString &date, std::optional<QString> lines)
    {
        TestDatabase::await(t.db().run([=](SqlConnection &c) {
            EobsLocalCompanion e;
            e.visitDateFull = date;
            e.structuredLinesJson = lines;
            e.sourcePath = QStringLiteral("/docs/eob.pdf");
            Tables::insertEob(c, e);
        }));
    }
    void flag(qint64 billId, const QString &type, std::optional<QString> details)
    {
        TestDatabase::await(t.db().run([=](SqlConnection &c) {
            FlagsLocalCompanion f;
            f.billId = billId;
            f.flagType = type;
            f.score = 0.9;
            f.detailsJson = details;
            Tables::insertFlag(c, f);
        }));
    }
    // Wraps the text as the "reason" field of a JSON object, the form _extractFlagReason reads
    // when there is no "why".
    QString reason(const QString &text) { return QStringLiteral("{\"reason\":\"%1\"}").arg(text); }

    QString forDate(const QString &date) { return waitForTask(generator().generatePdfForDate(date)); }
    QString allDates(std::vector<std::pair<int, int>> *progress = nullptr)
    {
        // The callback records each (a, b) pair it is given when a vector is passed, and does
        // nothing otherwise.
        return waitForTask(generator().generateAllDatesMergedPdf([progress](int a, int b) {
            if (progress)
                progress->emplace_back(a, b);
        }));
    }
    QString exportsFile() const { return t.root() + QStringLiteral("/_Exports/AllDates__Summary.pdf"); }

    TestDatabase t;
    std::shared_ptr<MemoryKeyValueStore> store;
    int m_billNo = 0;
};

// ---- text rules ----------------------------------------------------------------------------------

TEST(SummaryGeneratorFormats, AmountsDatesAndReasons)
{
    // Cents become dollars with a thousands separator and the minus sign before the dollar sign.
    // No amount reads "N/A".
    const std::vector<std::pair<std::optional<qint64>, const char *>> amounts {{12345, "$123.45"}, {0, "$0.00"},
        {5, "$0.05"}, {100000000, "$1,000,000.00"}, {-250, "-$2.50"}, {std::nullopt, "N/A"}};
    for (const auto &[cents, text] : amounts)
        EXPECT_EQ(SummaryGenerator::_formatAmount(cents), QLatin1String(text));

    // Dates as every screen writes them.
    EXPECT_EQ(SummaryGenerator::_formatDateForDisplay(QDate(2024, 3, 5)), DisplayFormat::date(QDate(2024, 3, 5)));

    // "why" is chosen over "reason" unless it is null. JSON without either key, a JSON array, or
    // broken JSON gives "See details". An empty or missing string gives "No details available".
    const std::vector<std::pair<std::optional<QString>, const char *>> reasons {
        {QStringLiteral("{\"why\":\"W\",\"reason\":\"R\"}"), "W"},
        {QStringLiteral("{\"reason\":\"R\"}"), "R"},
        {QStringLiteral("{\"why\":null,\"reason\":\"R\"}"), "R"},
        {QStringLiteral("{\"other\":1}"), "See details"},
        {QStringLiteral("[\"reason\"]"), "See details"},
        {QStringLiteral("{not json"), "See details"},
        {QString(), "No details available"},
        {std::nullopt, "No details available"},
    };
    for (const auto &[json, text] : reasons)
        EXPECT_EQ(SummaryGenerator::_extractFlagReason(json), QString::fromUtf8(text))
            << json.value_or(QString()).toStdString();
}

TEST(SummaryGeneratorFormats, DateTextMustBeThreeIntegers)
{
    // Only three dash-separated integers are accepted. A wrong separator, a wrong count of parts,
    // non-digits, empty text and words all fail with the text quoted in the message.
    EXPECT_EQ(SummaryGenerator::parseDateText(QStringLiteral("2024-03-05")), QDate(2024, 3, 5));
    for (const char *bad : {"2024/03/05", "2024-03", "2024-03-05-01", "2024-xx-05", "", "March 5"}) {
        try {
            SummaryGenerator::parseDateText(QLatin1String(bad));
            ADD_FAILURE() << bad;
        } catch (const AppException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid date format: ") + QLatin1String(bad));
        }
    }
}

TEST(SummaryGeneratorFormats, EobLinesStopAtTheFirstBadValueOfThatEob)
{
    // The capture collects log lines written while it exists, so the warnings below can be
    // counted.
    DebugLog::Capture cap;
    std::vector<EobsLocalData> eobs(4);
    // The second line's allowed value 12.5 is not an integer. Reading of this EOB stops there, so
    // the first line is kept and "Never" is not read at all.
    eobs[0].structuredLinesJson = QStringLiteral(
        "[{\"payer\":\"Zeta\",\"date\":\"2024-03-02\",\"allowed\":1000,\"paid\":800,\"patient_responsibility\":200},"
        " {\"payer\":\"Bad\",\"date\":\"2024-03-01\",\"allowed\":12.5,\"paid\":1,\"patient_responsibility\":1},"
        " {\"payer\":\"Never\",\"date\":\"2024-03-01\",\"allowed\":1,\"paid\":1,\"patient_responsibility\":1}]");
    // Null payer and null amounts are accepted, so both lines of this EOB count.
    eobs[1].structuredLinesJson = QStringLiteral(
        "[{\"payer\":null,\"date\":\"2024-03-02\",\"allowed\":null,\"paid\":5,\"patient_responsibility\":null},"
        " {\"payer\":\"Alpha\",\"date\":\"2024-03-02\",\"allowed\":1,\"paid\":2,\"patient_responsibility\":3}]");
    // An object instead of an array is the second logged failure, and it contributes no lines.
    eobs[2].structuredLinesJson = QStringLiteral("{\"totalAmount\": 12.0}");
    // eobs[3] has no structured data and contributes nothing.

    const auto lines = SummaryGenerator::readEobLines(eobs);
    // One line from the first EOB plus two from the second makes three.
    ASSERT_EQ(lines.size(), 3u);
    // Ordered by date, then payer (a missing payer sorts as empty text).
    EXPECT_EQ(lines[0].payer, std::nullopt);
    // All three lines are dated 2024-03-02, so the payer alone decides the order: empty, then
    // Alpha, then Zeta.
    EXPECT_EQ(lines[0].paid, 5);
    EXPECT_EQ(lines[1].payer, QStringLiteral("Alpha"));
    EXPECT_EQ(lines[2].payer, QStringLiteral("Zeta"));
    EXPECT_EQ(lines[2].patientResponsibility, 200);
    // One warning for the first EOB's bad value and one for the third EOB's object, so two in all.
    EXPECT_EQ(cap.linesStartingWith(QStringLiteral("⚠️ Failed to parse EOB structured data: ")).size(), 2);
}

// ---- one date ----------------------------------------------------------------------------------

TEST_F(SummaryGeneratorTest, DatePageListsBillsInOrderWithTotalsAndFooter)
{
    // A visit row on the date, with bills that exercise a missing provider and a missing amount.
    visit(QStringLiteral("2024-03-05"));
    bill(QStringLiteral("2024-03-05"), QStringLiteral("B Clinic"), 5000);
    bill(QStringLiteral("2024-03-05"), QStringLiteral("A Clinic"), 1000, QStringLiteral("80050"),
        QStringLiteral("Labs"));
    // This bill has no provider, amount, codes or description, and every cell of its row reads
    // N/A.
    bill(QStringLiteral("2024-03-05"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    bill(QStringLiteral("2024-03-05"), QStringLiteral("A Clinic"), 12345);
    // A bill on another date, which must not appear on this date's page.
    bill(QStringLiteral("2024-03-06"), QStringLiteral("Other day"), 1);

    // A date's summary is written to _Summaries under the root, named after the date.
    const QString path = forDate(QStringLiteral("2024-03-05"));
    EXPECT_EQ(path, t.root() + QStringLiteral("/_Summaries/2024-03-05__Summary.pdf"));
    EXPECT_EQ(pdfPageCount(path), 1);
    const QStringList pages = pdfPages(path);
    ASSERT_EQ(pages.size(), 1);
    const QString page = squeezed(pages[0]);
    // The row with no provider comes first, then providers in alphabetical order. Four bills are
    // counted, and the total 5000 + 1000 + 12345 = 18345 cents reads $183.45 because the missing
    // amount adds nothing.
    expectInOrder(page,
        {QStringLiteral("Tallywick - Audit Summary"),
            QStringLiteral("Summary for ") + DisplayFormat::date(QDate(2024, 3, 5)), QStringLiteral("Bills"),
            QStringLiteral("Provider | Code(s) | Description | Amount"), QStringLiteral("N/A | N/A | N/A | N/A"),
            QStringLiteral("A Clinic | 99213 | Office visit | $123.45"),
            QStringLiteral("A Clinic | 80050 | Labs | $10.00"),
            QStringLiteral("B Clinic | 99213 | Office visit | $50.00"), QStringLiteral("Total Bills: | 4"),
            QStringLiteral("Total Flags: | 0"), QStringLiteral("Total Billed Amount: | $183.45"),
            QStringLiteral("Generated locally by Tallywick | Page 1 of 1")});
    EXPECT_TRUE(page.contains(QStringLiteral("Date Generated:")));
    EXPECT_FALSE(page.contains(QStringLiteral("Other day")));
    // There are no EOBs or flags, so neither of those sections is drawn.
    EXPECT_FALSE(page.contains(QStringLiteral("Explanation of Benefits")));
    EXPECT_FALSE(page.contains(QStringLiteral("Detected Issues")));

    // The text is a real, embedded font, not outlines.
    const QString fonts = runTool(QStringLiteral("pdffonts"), {path});
    // The text is set in LiberationSans, not some other font.
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
    // Matches the emb, sub and uni columns of pdffonts: embedded yes, subset either way, Unicode
    // map yes.
    static const QRegularExpression embeddedWithUnicodeMap(QStringLiteral(" yes +(yes|no) +yes "));
    // The first two lines of pdffonts output are the heading and its rule, so they are skipped.
    for (const QString &line : fonts.split(QLatin1Char('\n')).mid(2))
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(embeddedWithUnicodeMap.match(line).hasMatch()) << line.toStdString();
        }
}

TEST_F(SummaryGeneratorTest, DatePageWithEobLinesAndFlags)
{
    const QString d = QStringLiteral("2024-03-05");
    const qint64 b1 = bill(d, QStringLiteral("Clinic"), 100);
    const qint64 b2 = bill(d, std::nullopt, 200);
    // A bill and flag on another date, to show the page keeps to its own date.
    const qint64 other = bill(QStringLiteral("2024-04-01"), QStringLiteral("Elsewhere"), 300);
    // Two EOB lines that arrive out of date order. One has an allowed amount of 1 cent, shown as
    // $0.01, and no paid amount, shown as N/A.
    eob(d,
        QStringLiteral("[{\"payer\":\"Payer B\",\"date\":\"2024-03-05\",\"allowed\":9000,\"paid\":7000,"
                       "\"patient_responsibility\":2000},{\"payer\":null,\"date\":\"2024-03-04\",\"allowed\":1,"
                       "\"paid\":null,\"patient_responsibility\":0}]"));
    flag(b2, QStringLiteral("MISSING_EOB"), reason(QStringLiteral("No EOB found")));
    flag(b1, QStringLiteral("DUPLICATE"), QStringLiteral("{\"why\":\"Same amount twice\",\"reason\":\"x\"}"));
    // Details that are not JSON show as "See details" in the Reason column.
    flag(b1, QStringLiteral("MISSING_EOB"), QStringLiteral("garbage"));
    flag(other, QStringLiteral("DOUBLE_CHARGE"), reason(QStringLiteral("not this date")));

    const QString path = forDate(d);
    keep(path, QStringLiteral("date_page.pdf"));
    const QStringList pages = pdfPages(path);
    ASSERT_EQ(pages.size(), 1);
    const QString page = squeezed(pages[0]);
    // EOB lines are sorted by date, so 2024-03-04 comes before the line given first. Flags are
    // grouped by type, DUPLICATE before MISSING_EOB. The billed total is 100 + 200 = 300 cents, or
    // $3.00.
    expectInOrder(page,
        {QStringLiteral("Bills"), QStringLiteral("Clinic | 99213"), QStringLiteral("Explanation of Benefits (EOB)"),
            QStringLiteral("Payer | Date | Allowed | Paid | Patient"),
            QStringLiteral("N/A | 2024-03-04 | $0.01 | N/A | $0.00"),
            QStringLiteral("Payer B | 2024-03-05 | $90.00 | $70.00 | $20.00"),
            QStringLiteral("Detected Issues (Flags)"), QStringLiteral("Flag Type | Bill | Provider | Reason"),
            QStringLiteral("DUPLICATE | %1 | Clinic | Same amount twice").arg(b1),
            QStringLiteral("MISSING_EOB | %1 | Clinic | See details").arg(b1),
            QStringLiteral("MISSING_EOB | %1 | N/A | No EOB found").arg(b2), QStringLiteral("Total Flags: | 3"),
            QStringLiteral("Total Billed Amount: | $3.00")});
    EXPECT_FALSE(page.contains(QStringLiteral("not this date")));
}

TEST_F(SummaryGeneratorTest, DateWithoutBillsStillGetsHeaderTotalsAndFooter)
{
    // No rows at all for this date; the page is still produced.
    const QStringList pages = pdfPages(forDate(QStringLiteral("2023-12-31")));
    ASSERT_EQ(pages.size(), 1);
    const QString page = squeezed(pages[0]);
    expectInOrder(page,
        {QStringLiteral("Summary for ") + DisplayFormat::date(QDate(2023, 12, 31)), QStringLiteral("Total Bills: | 0"),
            QStringLiteral("Total Flags: | 0"), QStringLiteral("Total Billed Amount: | $0.00"),
            QStringLiteral("Page 1 of 1")});
    // With no bills, the bills table and its header row are left out.
    EXPECT_FALSE(page.contains(QStringLiteral("Provider")));
}

TEST_F(SummaryGeneratorTest, DatePageColoursFollowTheFlagTypes)
{
    const QString d = QStringLiteral("2024-03-05");
    // A single MISSING_EOB flag gives the page one coloured flag row to measure.
    flag(bill(d, QStringLiteral("Clinic"), 100), QStringLiteral("MISSING_EOB"), reason(QStringLiteral("r")));
    const QString path = forDate(d);
    const QString png = t.root() + QStringLiteral("/page");
    // pdftoppm with -singlefile writes the given name plus ".png". At 72 dpi one pixel is one
    // point.
    runTool(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"), path, png});
    const QImage image(png + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    // Counts pixels whose colour equals the given one exactly, with alpha masked off on both
    // sides, so only solid fills of that colour are counted.
    auto count = [&image](QRgb rgb) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF) ? 1 : 0;
        return n;
    };
    // More than 500 pixels of each colour means a filled area, not a stray edge pixel.
    EXPECT_GT(count(0xE2DFFF), 500) << "table header rows";
    EXPECT_GT(count(0xFFF3E0), 500) << "MISSING_EOB row fill";
    EXPECT_GT(count(0xF5F3FF), 500) << "totals box";
    // The band runs from violet on the left to lighter violet on the right.
    const QColor bandLeft = image.pixelColor(56, 60);
    const QColor bandRight = image.pixelColor(image.width() - 57, 60);
    EXPECT_NEAR(bandLeft.red(), 0x7B, 6);
    EXPECT_NEAR(bandRight.red(), 0x9C, 6);
    // The corner at (20, 20) lies in the margin and must stay pure white.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white)) << "margins stay blank";
}

TEST_F(SummaryGeneratorTest, BothReportsListTheLineChecksFindingsInTheirColours)
{
    const QString d = QStringLiteral("2024-04-02");
    visit(d);
    // The three flags below use types whose names are longer than the flag column is wide.
    const qint64 b = bill(d, QStringLiteral("Lakeside Labs"), 26500, QStringLiteral("99214, 81001, 87880"));
    flag(b, QStringLiteral("SERVICE_NOT_ON_EOB"),
        reason(QStringLiteral("The bill lists a service that no line of its EOB(s) shows")));
    flag(b, QStringLiteral("PATIENT_SHARE_MISMATCH"),
        reason(QStringLiteral("The bill asks more than the EOB(s) say the patient owes")));
    flag(b, QStringLiteral("DENIED_SERVICE"),
        reason(QStringLiteral("The insurer allowed nothing and paid nothing for this service")));

    const QString datePdf = forDate(d);
    keep(datePdf, QStringLiteral("line_checks_date_page.pdf"));
    const QStringList datePages = pdfPages(datePdf);
    ASSERT_EQ(datePages.size(), 1);
    // The long type texts wrap in their column.
    const QStringList rows {
        QStringLiteral("DENIED_SERVICE | %1 | Lakeside Labs | The insurer allowed nothing and paid").arg(b),
        QStringLiteral("PATIENT_SHARE_ | %1 | Lakeside Labs | The bill asks more than the EOB(s)").arg(b),
        QStringLiteral("SERVICE_NOT_ON_ | %1 | Lakeside Labs | The bill lists a service that no line of its").arg(b)};
    // Rows are sorted by type name. Only the first line of each wrapped type and reason is on the
    // row's line of text.
    expectInOrder(squeezed(datePages[0]), rows);

    const QString png = t.root() + QStringLiteral("/line_checks");
    runTool(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"), datePdf,
            png});
    const QImage image(png + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    auto count = [&image](QRgb rgb) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF) ? 1 : 0;
        return n;
    };
    // Each of the three flag types has its own row fill, and more than 300 exact pixels of each
    // must appear.
    EXPECT_GT(count(0xF3E5F5), 300) << "DENIED_SERVICE row fill";
    EXPECT_GT(count(0xFBE9E7), 300) << "PATIENT_SHARE_MISMATCH row fill";
    EXPECT_GT(count(0xE0F2F1), 300) << "SERVICE_NOT_ON_EOB row fill";

    // The all-dates export repeats the same rows: page 1 is the date page and page 2 is the flags
    // list.
    const QString all = allDates();
    keep(all, QStringLiteral("line_checks_all_dates.pdf"));
    const QStringList allPages = pdfPages(all);
    ASSERT_EQ(allPages.size(), 2);
    expectInOrder(squeezed(allPages[0]), rows);
    // The flags page states its total before the rows.
    expectInOrder(squeezed(allPages[1]), QStringList {QStringLiteral("(3 total flags)")} + rows);
}

TEST_F(SummaryGeneratorTest, SecondExportReplacesTheFile)
{
    const QString d = QStringLiteral("2024-03-05");
    bill(d, QStringLiteral("First Provider"), 100);
    const QString path = forDate(d);
    ASSERT_TRUE(pdfPages(path).join(QString()).contains(QStringLiteral("First Provider")));
    // The provider is changed directly in the table, so the second export can only differ because
    // it read fresh data.
    TestDatabase::await(t.db().run([](SqlConnection &c) {
        c.execute(QStringLiteral("UPDATE \"bills_local\" SET \"provider\" = 'Second Provider'"));
    }));
    // The same date gives the same path.
    EXPECT_EQ(forDate(d), path);
    const QString text = pdfPages(path).join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("Second Provider")));
    EXPECT_FALSE(text.contains(QStringLiteral("First Provider")));
    // The file was replaced, not saved next to the old one under a new name.
    EXPECT_EQ(QDir(t.root() + QStringLiteral("/_Summaries")).entryList(QDir::Files),
        QStringList {QStringLiteral("2024-03-05__Summary.pdf")});
}

TEST_F(SummaryGeneratorTest, BadDateFailsAndWritesNothing)
{
    // The date is checked before anything is written, so the summaries folder stays empty.
    try {
        forDate(QStringLiteral("2024-03"));
        FAIL() << "no error";
    } catch (const AppException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid date format: 2024-03"));
    }
    EXPECT_TRUE(QDir(t.root() + QStringLiteral("/_Summaries")).entryList(QDir::Files).isEmpty());
}

TEST_F(SummaryGeneratorTest, TooManyRowsShrinkOntoOnePageAndKeepEveryRow)
{
    const QString d = QStringLiteral("2024-03-05");
    for (int i = 0; i < 80; ++i) {
        // Provider numbers are padded to three digits, so searching for "Provider 001" cannot
        // match "Provider 010".
        const qint64 id = bill(d, QStringLiteral("Provider %1").arg(i, 3, 10, QLatin1Char('0')), 100 + i,
            QStringLiteral("99213"), QStringLiteral("A rather long description of the service that wraps over lines"));
        // Every fourth bill is flagged: 0, 4, … 76, which makes 20 flags, and the last reason is
        // "Reason 76".
        if (i % 4 == 0)
            flag(id, QStringLiteral("MISSING_EOB"), reason(QStringLiteral("Reason %1").arg(i)));
    }
    const QString path = forDate(d);
    keep(path, QStringLiteral("shrunk_page.pdf"));
    // Eighty bills with wrapping descriptions still fit on one page, and the loop below checks
    // that no row was dropped.
    EXPECT_EQ(pdfPageCount(path), 1);
    const QString page = pdfPages(path).value(0);
    for (int i = 0; i < 80; ++i)
        EXPECT_TRUE(page.contains(QStringLiteral("Provider %1").arg(i, 3, 10, QLatin1Char('0')))) << i;
    expectInOrder(squeezed(page),
        {QStringLiteral("Reason 76"), QStringLiteral("Total Bills: | 80"), QStringLiteral("Total Flags: | 20"),
            QStringLiteral("Page 1 of 1")});
}

// ---- all dates ---------------------------------------------------------------------------------

TEST_F(SummaryGeneratorTest, AllDatesSkipsOrphanedVisitsNewestFirst)
{
    // Three visit dates. February has no bill or EOB, so it is an orphan and gets no page.
    visit(QStringLiteral("2024-01-01"));
    visit(QStringLiteral("2024-03-01"));
    visit(QStringLiteral("2024-02-01"));
    bill(QStringLiteral("2024-03-01"), QStringLiteral("March Clinic"), 500);
    // An EOB without structured lines still counts, so January gets a page.
    eob(QStringLiteral("2024-01-01"), std::nullopt);

    DebugLog::Capture cap;
    std::vector<std::pair<int, int>> progress;
    const QString path = allDates(&progress);
    EXPECT_EQ(path, exportsFile());
    // One progress call for each page that is written, counted against the three visit dates. The
    // skipped visit adds no call.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>> {{1, 3}, {2, 3}}));

    const QStringList pages = pdfPages(path);
    ASSERT_EQ(pages.size(), 2);
    expectInOrder(squeezed(pages[0]),
        {QStringLiteral("Summary for ") + DisplayFormat::date(QDate(2024, 3, 1)), QStringLiteral("March Clinic"),
            QStringLiteral("Page 1 of 2")});
    // January's page shows the EOB table header with no lines under it, and zero bills.
    expectInOrder(squeezed(pages[1]),
        {QStringLiteral("Summary for ") + DisplayFormat::date(QDate(2024, 1, 1)),
            QStringLiteral("Explanation of Benefits (EOB)"), QStringLiteral("Payer | Date | Allowed | Paid | Patient"),
            QStringLiteral("Total Bills: | 0"), QStringLiteral("Page 2 of 2")});

    // The log lists the dates with data in ascending order, then generates newest first. Because
    // there are no flags, no flags summary page is made.
    EXPECT_EQ(cap.lines(),
        (QStringList {
            QStringLiteral("📊 Found 3 visit dates in database"),
            QStringLiteral("📊 Found 1 bills and 1 EOBs"),
            QStringLiteral("📊 Dates with bills/EOBs: [2024-01-01, 2024-03-01]"),
            QStringLiteral("✅ Generating page for 2024-03-01 - 1 bills, 0 EOBs"),
            QStringLiteral("⚠️ Skipping visit 2024-02-01 - no bills or EOBs found (orphaned visit record)"),
            QStringLiteral("✅ Generating page for 2024-01-01 - 0 bills, 1 EOBs"),
            QStringLiteral("📊 Summary: Generated 2 pages, skipped 1 orphaned visits"),
            QStringLiteral("📊 Total flags for comprehensive summary: 0"),
            QStringLiteral("⚠️ No flags found - skipping comprehensive flags summary page"),
        }));
}

TEST_F(SummaryGeneratorTest, FlagsPagesOfTenNumberedOnlyWhenThereAreSeveral)
{
    struct Case {
        int flags;
        std::vector<int> perPage;
    };
    // 23 flags split into pages of 10, 10 and 3. Exactly 7 or exactly 10 fit on one page, which
    // has no page counter of its own.
    for (const Case &c : {Case {23, {10, 10, 3}}, Case {7, {7}}, Case {10, {10}}}) {
        SCOPED_TRACE(c.flags);
        // Each case starts from empty flags, bills and visits, so counts do not carry over between
        // cases.
        TestDatabase::await(t.db().run([](SqlConnection &conn) {
            conn.exec(QStringLiteral("DELETE FROM \"flags_local\"; DELETE FROM \"bills_local\"; "
                                     "DELETE FROM \"visits_local\""));
        }));
        visit(QStringLiteral("2024-03-01"));
        const qint64 b = bill(QStringLiteral("2024-03-01"), QStringLiteral("Clinic"), 100);
        // Flag numbers are padded to two digits, so "Flag number 01" cannot match inside another
        // number.
        for (int i = 0; i < c.flags; ++i)
            flag(b, QStringLiteral("MISSING_EOB"),
                reason(QStringLiteral("Flag number %1").arg(i, 2, 10, QLatin1Char('0'))));

        DebugLog::Capture cap;
        const QStringList pages = pdfPages(allDates());
        const int flagsPages = int(c.perPage.size());
        // One date page plus the flags pages.
        ASSERT_EQ(pages.size(), 1 + flagsPages);
        int next = 0;
        for (int k = 1; k <= flagsPages; ++k) {
            const QString page = squeezed(pages[k]);
            QStringList expected {QStringLiteral("All Detected Issues (Complete List)"),
                QStringLiteral("Complete Flags Summary"),
                QStringLiteral("All detected issues across all dates (%1 total flags)").arg(c.flags)};
            if (flagsPages > 1)
                expected << QStringLiteral("Page %1 of %2").arg(k).arg(flagsPages);
            expected << QStringLiteral("Flag Type | Bill | Provider | Reason");
            for (int i = 0; i < c.perPage[size_t(k - 1)]; ++i, ++next)
                expected << QStringLiteral("Flag number %1").arg(next, 2, 10, QLatin1Char('0'));
            // The footer counts every page of the export. With 23 flags, for example, flags page 2
            // shows "Page 2 of 3" in its heading and "Page 3 of 4" in its footer.
            expected << QStringLiteral("Page %1 of %2").arg(k + 1).arg(pages.size());
            expectInOrder(page, expected);
            // "Page " appears twice when the flags need several pages (the flags counter and the
            // footer) and once otherwise (the footer only).
            EXPECT_EQ(page.count(QStringLiteral("Page ")), flagsPages > 1 ? 2 : 1);
            // Flags pages never repeat the per-date flags section.
            EXPECT_FALSE(page.contains(QStringLiteral("Detected Issues (Flags)")));
        }
        QStringList creating;
        for (int k = 1; k <= flagsPages; ++k)
            creating << QStringLiteral("📄 Creating flags page %1/%2 with %3 flags")
                            .arg(k)
                            .arg(flagsPages)
                            .arg(c.perPage[size_t(k - 1)]);
        EXPECT_EQ(cap.linesStartingWith(QStringLiteral("📄 Creating flags page")), creating);
        EXPECT_TRUE(cap.contains(
            QStringLiteral("📄 Will create %1 page(s) for flags (%2 flags, 10 per page)").arg(flagsPages).arg(c.flags)));
        EXPECT_TRUE(cap.contains(
            QStringLiteral("✅ Added comprehensive flags summary page(s) with %1 total flags").arg(c.flags)));
    }
}

TEST_F(SummaryGeneratorTest, FlagsPagesSortWithinEachPieceAndListEveryFlag)
{
    visit(QStringLiteral("2024-03-01"));
    // Flags on a bill with a provider, on a bill with none, and on a bill whose date has no visit.
    const qint64 named = bill(QStringLiteral("2024-03-01"), QStringLiteral("Named"), 100);
    const qint64 noProvider = bill(QStringLiteral("2024-03-01"), std::nullopt, 100);
    const qint64 noVisit = bill(QStringLiteral("2023-01-01"), QStringLiteral("No Visit Row"), 100);
    // First piece of ten: out of order on purpose; the eleventh flag starts the second piece.
    for (int i = 0; i < 9; ++i)
        flag(named, QStringLiteral("UNBUNDLING_SUSPECT"), reason(QStringLiteral("u%1").arg(i)));
    // The tenth flag, which closes the first piece of ten.
    flag(noProvider, QStringLiteral("DOUBLE_CHARGE"), reason(QStringLiteral("dc")));
    flag(noVisit, QStringLiteral("AAA_CUSTOM"), reason(QStringLiteral("gone")));
    // A flag on a bill id with no bill row: its row shows the id and N/A for the provider.
    flag(987654, QStringLiteral("DUPLICATE"), reason(QStringLiteral("orphan flag")));

    const QString path = allDates();
    keep(path, QStringLiteral("flags_pages.pdf"));
    const QStringList pages = pdfPages(path);
    // Only 2024-03-01 has a visit, so there is one date page and two flags pages.
    ASSERT_EQ(pages.size(), 3);
    // Sorting happens within each piece. DOUBLE_CHARGE moves ahead of the nine UNBUNDLING_SUSPECT
    // flags, but AAA_CUSTOM stays in the second piece even though it would sort first overall.
    expectInOrder(squeezed(pages[1]),
        {QStringLiteral("Page 1 of 2"), QStringLiteral("DOUBLE_CHARGE | %1 | N/A | dc").arg(noProvider),
            QStringLiteral("UNBUNDLING_ | %1 | Named | u0").arg(named), QStringLiteral("u8"),
            QStringLiteral("Page 2 of 3")});
    expectInOrder(squeezed(pages[2]),
        {QStringLiteral("Page 2 of 2"), QStringLiteral("AAA_CUSTOM | %1 | No Visit Row | gone").arg(noVisit),
            QStringLiteral("DUPLICATE | 987654 | N/A | orphan flag"), QStringLiteral("Page 3 of 3")});
}

TEST_F(SummaryGeneratorTest, AllDatesFailuresWriteNothing)
{
    // An earlier export stays untouched when a later one fails.
    QDir().mkpath(t.root() + QStringLiteral("/_Exports"));
    {
        QFile old(exportsFile());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // exceptionDisplayText gives the "Exception: " prefix seen in the expected texts.
    auto failure = [this]() -> QString {
        try {
            allDates();
        } catch (...) {
            return exceptionDisplayText(std::current_exception());
        }
        return QStringLiteral("no error");
    };
    // With no visits at all, the export fails before anything is generated.
    EXPECT_EQ(failure(), QStringLiteral("Exception: No visit dates found to generate summary"));

    visit(QStringLiteral("2024-02-01"));
    DebugLog::Capture cap;
    // A visit that has no bill or EOB is skipped, which leaves no pages and gives its own failure.
    EXPECT_EQ(failure(), QStringLiteral("Exception: No visit dates with bills or EOBs found to generate summary"));
    EXPECT_TRUE(cap.contains(
        QStringLiteral("⚠️ Skipping visit 2024-02-01 - no bills or EOBs found (orphaned visit record)")));
    EXPECT_TRUE(cap.contains(QStringLiteral("📊 Summary: Generated 0 pages, skipped 1 orphaned visits")));

    // A visit date that is not three integers fails the whole export.
    visit(QStringLiteral("2024-13"));
    // A bill on the malformed date, so that date has data to generate.
    bill(QStringLiteral("2024-13"), QStringLiteral("Clinic"), 1);
    bill(QStringLiteral("2024-01-01"), QStringLiteral("Clinic"), 1);
    // One bad visit date fails the whole export, even though 2024-01-01 has a bill.
    EXPECT_EQ(failure(), QStringLiteral("Exception: Invalid date format: 2024-13"));

    QFile old(exportsFile());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // None of the three failures touched the earlier file, and no other file appeared beside it.
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(t.root() + QStringLiteral("/_Exports")).entryList(QDir::Files),
        QStringList {QStringLiteral("AllDates__Summary.pdf")});
}

TEST_F(SummaryGeneratorTest, AllDatesReplacesAnEarlierExport)
{
    visit(QStringLiteral("2024-03-01"));
    bill(QStringLiteral("2024-03-01"), QStringLiteral("Clinic"), 100);
    // The first export has a single date page and no flags page.
    ASSERT_EQ(pdfPages(allDates()).size(), 1);
    visit(QStringLiteral("2024-04-01"));
    bill(QStringLiteral("2024-04-01"), QStringLiteral("Later Clinic"), 100);
    const QStringList pages = pdfPages(allDates());
    ASSERT_EQ(pages.size(), 2);
    // Newest first: the later date now leads the export, which overwrote the same file.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Later Clinic")));
    EXPECT_EQ(QDir(t.root() + QStringLiteral("/_Exports")).entryList(QDir::Files),
        QStringList {QStringLiteral("AllDates__Summary.pdf")});
}

} // namespace
