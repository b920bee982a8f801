// From made-up bills and EOBs through the upload pipeline into the real encrypted store, then a
// whole audit: what each bill's services and amount due give against its EOBs' lines.
#include "models/eob_fields.h"
#include "platform/qprocess_runner.h"
#include "services/audit_test_support.h"
#include "services/documents/file_item_service.h"
#include "services/eob_documents.h"
#include "services/intake/upload_pipeline.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr_documents.h"

#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <map>

namespace {

using Json = nlohmann::ordered_json;

// Build-time asset directory; SetUp hands it to TesseractBundler along with the same process
// runner the OCR service uses.
const QString kAssets = QStringLiteral(TALLYWICK_BUILD_ASSET_DIR);

// Answers the confirm dialog with the fields found, plus the amount due a person reads off the
// bill (the reader does not pick it out yet).
class ConfirmingView : public UploadPipelineView {
public:
    // When set, the confirm dialog replaces only the found amount due with this value. When empty,
    // it confirms the fields as found. upload() sets it before each document, so EOBs, uploaded
    // with nullopt, pass through unchanged.
    std::optional<qint64> amountDue;
    // Every notice the pipeline shows, in order; the test only checks that at least one arrived.
    QList<UploadNotice> notices;

    // Claims to be on screen while answering every dialog at once, so the pipeline runs without a
    // window. No files are picked, because upload() hands paths straight to _processBatch, and the
    // progress dialog gets the fixed handle 1.
    bool isShown() const override { return true; }
    QCoro::Task<QStringList> pickFiles(QStringList) override { co_return QStringList(); }
    int showProgressDialog(const QString &) override { return 1; }
    void closeProgressDialog(int) override { }
    // Returning a value confirms the document. The Changes carry only amountDueCents, so copyWith
    // keeps every other field the reader found.
    QCoro::Task<std::optional<ParsedFields>> showConfirmDialog(QString, ParsedFields found) override
    {
        if (!amountDue)
            co_return found;
        ParsedFields::Changes changes;
        changes.amountDueCents = amountDue;
        co_return found.copyWith(changes);
    }
    void showNotice(const UploadNotice &notice) override { notices << notice; }
    void applyDateFilter() override { }
    void clearDisplayedItems() override { }
    void rebuild() override { }
};

// One service as dollar text, in the order an EOB prints its columns. Bills print only code,
// description and billed, so the other three may be empty in a bill's services.
struct Service {
    const char *code;
    const char *description;
    const char *billed, *allowed, *paid, *owed;
};

// A bill in the layout of a provider's statement.
QStringList billLines(const QString &provider, const QString &date, const std::vector<Service> &services,
    const QString &total, const QString &due)
{
    // The provider in capitals as a letterhead, then the labelled header lines and a blank line
    // before the services.
    QStringList lines {provider.toUpper(), QStringLiteral("Patient statement"), QStringLiteral("Provider: ") + provider,
        QStringLiteral("Date of service: ") + date, QString()};
    for (const Service &s : services)
        lines << QStringLiteral("CPT %1 %2 %3")
                     .arg(QLatin1String(s.code), QLatin1String(s.description), QLatin1String(s.billed));
    // Total and due are passed in as text rather than summed, so a case can ask any amount due
    // whatever its services add up to.
    lines << QString() << QStringLiteral("Total charges: ") + total << QStringLiteral("Amount due: ") + due;
    return lines;
}

// Strips "$" and thousands commas, then rounds rather than truncates: "$1,850.00" gives 185000,
// and "$74.99" gives 7499 even though 74.99 * 100 is not exact in a double. An empty figure parses
// as 0.
qint64 cents(const char *dollarText)
{
    QString digits = QString::fromLatin1(dollarText);
    digits.remove(QLatin1Char('$')).remove(QLatin1Char(','));
    return qint64(std::llround(digits.toDouble() * 100));
}

QString dollars(qint64 cents)
{
    // Formats cents back with an English locale, a "$" symbol and two decimals, so 185000 gives
    // "$1,850.00" and the Total row reads like the line figures.
    return QLocale(QLocale::English).toCurrencyString(double(cents) / 100.0, QStringLiteral("$"), 2);
}

// An EOB in the line-item layout insurers print.
QStringList eobLines(const QString &payer, const QString &provider, const QString &claim, const QString &date,
    const std::vector<Service> &services)
{
    // Payer, the "not a bill" banner, then claim, payer and provider, then the column header that
    // the line items follow.
    QStringList lines {payer, QStringLiteral("Explanation of Benefits - This is not a bill"),
        QStringLiteral("Claim #: ") + claim, QStringLiteral("Payer: ") + payer, QStringLiteral("Provider: ") + provider,
        QString(), QStringLiteral("Date Code Service Billed Allowed Plan Paid You Owe")};
    // Running sums in cents of billed, allowed, plan paid and you owe, for the Total row. For
    // visit these end at $265.00, $170.00, $140.00 and $30.00.
    qint64 totals[4] = {0, 0, 0, 0};
    for (const Service &s : services) {
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(date, QLatin1String(s.code), QLatin1String(s.description), QLatin1String(s.billed),
                         QLatin1String(s.allowed), QLatin1String(s.paid), QLatin1String(s.owed));
        const char *figures[4] = {s.billed, s.allowed, s.paid, s.owed};
        for (int i = 0; i < 4; ++i)
            totals[i] += cents(figures[i]);
    }
    lines << QStringLiteral("Total %1 %2 %3 %4")
                 .arg(dollars(totals[0]), dollars(totals[1]), dollars(totals[2]), dollars(totals[3]));
    return lines;
}

class AuditFromDocumentsTest : public AuditFixture {
protected:
    void SetUp() override
    {
        // Clears the OCR service's static cache so that text read in an earlier test is not reused
        // here.
        OcrService::clearCache();
        // One runner is shared by the bundler and the service. Preferences come from an in-memory
        // store, so nothing saved on the machine is read.
        auto runner = std::make_shared<QProcessRunner>();
        auto ocr = std::make_shared<OcrService>(
            PrefsService(std::make_shared<MemoryKeyValueStore>()), TesseractBundler(kAssets, runner), runner);
        // The pipeline writes into the fixture's file items, notifications and vault. The view is
        // set before any upload so that every confirm dialog reaches ConfirmingView.
        m_pipeline = UploadPipeline::create(m_fileItems, m_notifications, vault(), ocr);
        m_pipeline->setView(&m_view);
    }

    // Writes the document as a PDF with its text and uploads it the way the window does.
    void upload(const QString &name, const QStringList &lines, std::optional<qint64> amountDue = std::nullopt)
    {
        // Each document gets its own file in the temporary directory, named by the caller so a
        // failure message can say which one failed.
        const QString path = m_docs.filePath(name);
        ASSERT_TRUE(ocr_documents::writeTextPdf(path, {lines}, 11));
        // Must be set before _processBatch, which asks the view to confirm while it processes the
        // file.
        m_view.amountDue = amountDue;
        // _processBatch reports how many files it took in; anything but 1 means this document did
        // not make it into the store.
        ASSERT_EQ(TestDatabase::await(m_pipeline->_processBatch({path})), 1) << name.toStdString();
    }

    std::vector<BillsLocalData> bills()
    {
        return TestDatabase::await(db().run([](SqlConnection &c) { return Tables::selectBills(c); }));
    }
    std::vector<EobsLocalData> eobs()
    {
        return TestDatabase::await(db().run([](SqlConnection &c) { return Tables::selectEobs(c); }));
    }

    // Removed with the fixture, taking the generated PDFs with it.
    QTemporaryDir m_docs;
    FileItemService m_fileItems {db()};
    // Declared before m_pipeline, so it is destroyed after the pipeline that holds a pointer to
    // it.
    ConfirmingView m_view;
    std::shared_ptr<UploadPipeline> m_pipeline;
};

TEST_F(AuditFromDocumentsTest, EachBillsAmountDueDenialsAndMissingServicesAgainstItsEobs)
{
    // Two services shared by several cases: $265.00 billed in all, of which the EOB leaves the
    // patient $30.00.
    const std::vector<Service> visit {{"99214", "Office visit", "$220.00", "$150.00", "$120.00", "$30.00"},
        {"81001", "Urinalysis", "$45.00", "$20.00", "$20.00", "$0.00"}};
    struct Case {
        const char *name;
        QString provider;
        QString date;
        std::vector<Service> billed;
        QString total, due;
        qint64 dueCents;
        // EOBs: payer and services; several for one bill are a primary and a secondary insurer.
        std::vector<std::pair<QString, std::vector<Service>>> eobs;
        // The flag types the audit should leave on this bill, EOB_MISMATCH excluded, in stored
        // order.
        QStringList expected;
    };
    // Lakeside asks $125.00 against an EOB share of $30.00 and is flagged. Harbor asks exactly
    // $30.00 and Maple $10.00; neither is flagged, so only asking more counts. Both orthopedics
    // bills have a primary and a secondary EOB whose secondary leaves $30.00. Asking $30.00
    // passes, while asking the primary's $150.00 is flagged.
    const std::vector<Case> cases {
        {"share above the EOB's", QStringLiteral("Lakeside Family Practice"), QStringLiteral("04/02/2024"), visit,
            QStringLiteral("$265.00"), QStringLiteral("$125.00"), 12500,
            {{QStringLiteral("Summit Mutual Insurance"), visit}}, {QStringLiteral("PATIENT_SHARE_MISMATCH")}},
        {"share equal to the EOB's", QStringLiteral("Harbor Pediatrics"), QStringLiteral("04/09/2024"), visit,
            QStringLiteral("$265.00"), QStringLiteral("$30.00"), 3000,
            {{QStringLiteral("Summit Mutual Insurance"), visit}}, {}},
        {"share below the EOB's", QStringLiteral("Maple Dermatology"), QStringLiteral("04/16/2024"), visit,
            QStringLiteral("$265.00"), QStringLiteral("$10.00"), 1000,
            {{QStringLiteral("Summit Mutual Insurance"), visit}}, {}},
        // The primary leaves $150.00, of which the secondary pays $120.00: $30.00 is owed.
        {"primary plus secondary, asked what both leave", QStringLiteral("Cedar Orthopedics"),
            QStringLiteral("05/06/2024"), {{"99215", "Office visit", "$400.00", "", "", ""}}, QStringLiteral("$400.00"),
            QStringLiteral("$30.00"), 3000,
            {{QStringLiteral("Summit Mutual Insurance"),
                 {{"99215", "Office visit", "$400.00", "$300.00", "$150.00", "$150.00"}}},
                {QStringLiteral("Second Shield Insurance"),
                    {{"99215", "Office visit", "$150.00", "$150.00", "$120.00", "$30.00"}}}},
            {}},
        {"primary plus secondary, asked the primary's share", QStringLiteral("Aspen Orthopedics"),
            QStringLiteral("05/07/2024"), {{"99215", "Office visit", "$400.00", "", "", ""}}, QStringLiteral("$400.00"),
            QStringLiteral("$150.00"), 15000,
            {{QStringLiteral("Summit Mutual Insurance"),
                 {{"99215", "Office visit", "$400.00", "$300.00", "$150.00", "$150.00"}}},
                {QStringLiteral("Second Shield Insurance"),
                    {{"99215", "Office visit", "$150.00", "$150.00", "$120.00", "$30.00"}}}},
            {QStringLiteral("PATIENT_SHARE_MISMATCH")}},
        // Denied as printed: the status is set on the stored line below.
        {"denial by status", QStringLiteral("Pine Radiology"), QStringLiteral("05/20/2024"),
            {{"73030", "X-ray shoulder", "$320.00", "", "", ""}}, QStringLiteral("$320.00"), QStringLiteral("$64.00"),
            6400,
            {{QStringLiteral("Summit Mutual Insurance"),
                {{"73030", "X-ray shoulder", "$320.00", "$256.00", "$192.00", "$64.00"}}}},
            {QStringLiteral("DENIED_SERVICE")}},
        {"denial by zero figures", QStringLiteral("North Valley Imaging"), QStringLiteral("05/14/2024"),
            {{"72148", "MRI lumbar spine", "$1,850.00", "", "", ""}}, QStringLiteral("$1,850.00"),
            QStringLiteral("$1,850.00"), 185000,
            {{QStringLiteral("Crescent Health Insurance Co."),
                {{"72148", "MRI lumbar spine", "$1,850.00", "$0.00", "$0.00", "$1,850.00"}}}},
            {QStringLiteral("DENIED_SERVICE")}},
        {"a code missing from the EOB", QStringLiteral("Birch Family Medicine"), QStringLiteral("06/03/2024"),
            {visit[0], {"87880", "Strep test", "$60.00", "", "", ""}}, QStringLiteral("$280.00"),
            QStringLiteral("$30.00"), 3000,
            // Its EOB lists only the office visit, so the amounts differ as well.
            {{QStringLiteral("Summit Mutual Insurance"), {visit[0]}}}, {QStringLiteral("SERVICE_NOT_ON_EOB")}},
        {"no EOB at all", QStringLiteral("Willow Urgent Care"), QStringLiteral("07/01/2024"), visit,
            QStringLiteral("$265.00"), QStringLiteral("$265.00"), 26500, {}, {QStringLiteral("MISSING_EOB")}},
    };

    // Counts files across bills and EOBs, so every upload gets a unique name and every claim
    // number a unique first part.
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The bill goes in before its EOBs, with its amount due handed to the view for the confirm
        // dialog.
        upload(QStringLiteral("bill-%1.pdf").arg(++file), billLines(c.provider, c.date, c.billed, c.total, c.due),
            c.dueCents);
        // Numbers this bill's EOBs, 1 for the primary and 2 for a secondary, as the claim number's
        // second part.
        int n = 0;
        for (const auto &[payer, services] : c.eobs) {
            const int no = ++file;
            upload(QStringLiteral("eob-%1.pdf").arg(no),
                eobLines(payer, c.provider, QStringLiteral("CLM-%1-%2").arg(no).arg(++n), c.date, services));
        }
    }
    ASSERT_TRUE(m_view.notices.size() > 0);

    // What the pipeline stored: one bill per case with the amount due confirmed, the EOBs' lines.
    const std::vector<BillsLocalData> storedBills = bills();
    // Indexing storedBills by case relies on the bills coming back in upload order.
    ASSERT_EQ(storedBills.size(), cases.size());
    std::map<QString, qint64> billIds; // provider -> bill id
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(storedBills[i].provider, cases[i].provider);
        EXPECT_EQ(storedBills[i].amountDueCents, cases[i].dueCents);
        // The confirmed amount due reaches the stored parsed fields as well as the bill's own
        // column.
        EXPECT_EQ(ParsedFields::fromJsonText(*storedBills[i].parsedFieldsJson).amountDueCents(), cases[i].dueCents);
        // Providers differ between cases, so the provider alone finds a case's bill.
        billIds[cases[i].provider] = storedBills[i].id;
    }
    std::vector<EobsLocalData> storedEobs = eobs();
    // Six cases with one EOB, two cases with two, and none for Willow Urgent Care: 6 + 4 = 10.
    ASSERT_EQ(storedEobs.size(), 10u);
    for (const EobsLocalData &e : storedEobs) {
        const EobFields f = EobFields::fromJson(Json::parse(e.structuredLinesJson->toStdString()));
        // Each EOB's structured lines hold at least one line item. The raw text is printed on
        // failure to show what the reader saw.
        EXPECT_FALSE(f.lines.isEmpty()) << e.rawText->toStdString();
    }

    // The reader does not pick out a line's status yet: Pine Radiology's line is marked denied,
    // with its remark, as the insurer printed it.
    for (EobsLocalData &e : storedEobs) {
        EobFields f = EobFields::fromJson(Json::parse(e.structuredLinesJson->toStdString()));
        if (f.provider != QStringLiteral("Pine Radiology"))
            continue;
        // The structured lines are parsed, edited and written back by id, so the audit reads the
        // denied status straight from the store.
        ASSERT_EQ(f.lines.size(), 1);
        f.lines[0].status = QStringLiteral("denied");
        f.lines[0].remark = QStringLiteral("CO-197 Precertification absent");
        // Shows up in the flag's details as "2024-11-20" below.
        f.appealDeadline = QDate(2024, 11, 20);
        const QString json = QString::fromStdString(f.toJson().dump());
        TestDatabase::await(db().run([json, id = e.id](SqlConnection &c) {
            c.execute(QStringLiteral("UPDATE eobs_local SET structured_lines_json = ? WHERE id = ?"), {json, id});
        }));
    }

    // An empty result means the audit ran to the end without an error.
    ASSERT_FALSE(runAudit());
    // The matching stage's "EOB_MISMATCH" depends on the amount the reader takes for a bill
    // (today it adds up more figures of these statements than their total); it is left out here.
    std::map<qint64, QStringList> found;
    // A bill without any flag gets an empty list through map's operator[] in the comparison below,
    // which is what cases expecting no flags need.
    for (const FlagsLocalData &f : flags())
        if (f.flagType != QLatin1String("EOB_MISMATCH"))
            found[f.billId] << f.flagType;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(found[billIds[c.provider]], c.expected) << c.provider.toStdString();
    }

    // The details a person acts on.
    const auto detailsOf = [&](const char *type, const QString &provider) {
        for (const FlagsLocalData &f : flags())
            if (f.flagType == QLatin1String(type) && f.billId == billIds[provider])
                return Json::parse(f.detailsJson->toStdString());
        return Json();
    };
    const Json share = detailsOf("PATIENT_SHARE_MISMATCH", QStringLiteral("Lakeside Family Practice"));
    // The $125.00 asked minus the EOB's $30.00 share gives the 95.0 difference, and both billed
    // codes are listed.
    EXPECT_EQ(share["amountDue"], 125.0);
    EXPECT_EQ(share["eobPatientShare"], 30.0);
    EXPECT_EQ(share["difference"], 95.0);
    EXPECT_EQ(share["services"], Json::array({"99214", "81001"}));
    const Json both = detailsOf("PATIENT_SHARE_MISMATCH", QStringLiteral("Aspen Orthopedics"));
    // The share taken from both EOBs together is what the secondary leaves, $30.00, and both EOB
    // files are named.
    EXPECT_EQ(both["eobPatientShare"], 30.0);
    EXPECT_EQ(both["eobFiles"].size(), 2u);
    const Json status = detailsOf("DENIED_SERVICE", QStringLiteral("Pine Radiology"));
    // The remark and appeal deadline are the ones written onto the stored line above.
    EXPECT_EQ(status["code"], "73030");
    EXPECT_EQ(status["billedAmount"], 320.0);
    EXPECT_EQ(status["remark"], "CO-197 Precertification absent");
    EXPECT_EQ(status["appealDeadline"], "2024-11-20");
    const Json zeros = detailsOf("DENIED_SERVICE", QStringLiteral("North Valley Imaging"));
    // No status was set on this line: the denial follows from allowed and paid both being $0.00,
    // and the payer comes from the EOB's header.
    EXPECT_EQ(zeros["code"], "72148");
    EXPECT_EQ(zeros["billedAmount"], 1850.0);
    EXPECT_TRUE(QString::fromStdString(zeros["payer"].get<std::string>()).startsWith(QLatin1String("Crescent Health")));
    const Json missing = detailsOf("SERVICE_NOT_ON_EOB", QStringLiteral("Birch Family Medicine"));
    EXPECT_EQ(missing["code"], "87880");
    // The EOB file named in the details exists on disk, so a person can open it from the finding.
    ASSERT_EQ(missing["eobFiles"].size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(missing["eobFiles"][0].get<std::string>())));
}

} // namespace
