// The last three audit stages over the real encrypted store: a bill's services against the lines
// of its EOBs (patient share, denials, services no EOB lists).
#include "models/eob_fields.h"
#include "services/audit/eob_line_match_detector.h"
#include "services/audit_test_support.h"

namespace {

using Json = nlohmann::ordered_json;

// Builds one EOB service line, with amounts in cents and a service date that defaults to
// 2024-04-02.
EobLine line(const char *code, qint64 billed, qint64 allowed, qint64 paid, qint64 patientShare,
    std::optional<QDate> date = QDate(2024, 4, 2))
{
    EobLine l;
    l.date = date;
    l.code = QString::fromLatin1(code);
    l.billedCents = billed;
    l.allowedCents = allowed;
    l.paidCents = paid;
    l.patientResponsibilityCents = patientShare;
    return l;
}

// Builds an EOB whose claim totals (billed, plan paid, patient share) are the sums of its lines,
// and stores it as the JSON text of an EobSpec dated date.
EobSpec eob(const QString &provider, QList<EobLine> lines, const QString &date = QStringLiteral("2024-04-02"),
    const QString &payer = QStringLiteral("Summit Mutual"))
{
    EobFields f;
    f.provider = provider;
    f.payer = payer;
    f.serviceDate = QDate::fromString(date, Qt::ISODate);
    f.lines = std::move(lines);
    f.amountBilledCents = f.linesTotal(&EobLine::billedCents);
    f.planPaidCents = f.linesTotal(&EobLine::paidCents);
    f.patientResponsibilityCents = f.linesTotal(&EobLine::patientResponsibilityCents);
    return EobSpec {date, std::nullopt, QString::fromStdString(f.toJson().dump())};
}

// For EobFields built by the caller: totals and claim fields are kept exactly as set, with no sums
// from the lines.
EobSpec eob(const EobFields &f, const QString &date)
{
    return EobSpec {date, std::nullopt, QString::fromStdString(f.toJson().dump())};
}

// Parses a flag's details; it dereferences detailsJson, so it is used only on flags that carry
// details.
Json details(const FlagsLocalData &flag)
{
    return Json::parse(flag.detailsJson->toStdString());
}

const QString kLakeside = QStringLiteral("Lakeside Family Practice");

class EobLineFixture : public AuditFixture {
protected:
    // Adds a CPT bill for an office visit; passing nullptr as codes stores a bill with no codes,
    // and due is the amount the patient is asked to pay.
    qint64 bill(const char *codes, qint64 amount, std::optional<qint64> due,
        const QString &date = QStringLiteral("2024-04-02"), const QString &provider = kLakeside)
    {
        BillSpec b {date, provider, amount, QStringLiteral("Office visit"),
            codes ? std::optional<QString>(QString::fromLatin1(codes)) : std::nullopt, QStringLiteral("CPT")};
        b.amountDueCents = due;
        return addBill(b);
    }
    // Lists each flag as "type#billId", for failure messages.
    QStringList types()
    {
        QStringList out;
        for (const auto &f : flags())
            out << f.flagType + QLatin1Char('#') + QString::number(f.billId);
        return out;
    }
};

TEST_F(EobLineFixture, AmountDueAgainstThePatientShareOfTheBilledServices)
{
    // The EOB: 99214 leaves $30.00 to the patient, 81001 nothing, 87880 $7.00: $37.00 in all.
    const QList<EobLine> lines {line("99214", 22000, 15000, 12000, 3000), line("81001", 4500, 2000, 2000, 0),
        line("87880", 6000, 3500, 2800, 700)};
    struct Case {
        const char *name;
        qint64 due;
        bool flagged;
    };
    // The EOB share is $37.00, and the tolerance is $25.00. A due of $62.00, exactly at share plus
    // tolerance, is not flagged; $125.00 is $88.00 over and is flagged.
    const Case cases[] = {
        {"equal", 3700, false},
        {"below", 1000, false},
        {"within the $25.00 tolerance", 3700 + 2500, false},
        {"above", 12500, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying both tables keeps each case to one bill and one EOB.
        exec(QStringLiteral("DELETE FROM bills_local"));
        exec(QStringLiteral("DELETE FROM eobs_local"));
        // 32500 is the sum of the three lines' billed cents: 22000 + 4500 + 6000.
        const qint64 id = bill("99214, 81001, 87880", 32500, c.due);
        addEob(eob(kLakeside, lines));
        ASSERT_FALSE(runAudit());
        const auto found = flagsOfType(QStringLiteral("PATIENT_SHARE_MISMATCH"));
        EXPECT_EQ(found.size(), c.flagged ? 1u : 0u) << types().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(flags().size(), found.size()) << "no other finding";
        if (!c.flagged || found.empty())
            continue;
        EXPECT_EQ(found[0].billId, id);
        EXPECT_DOUBLE_EQ(*found[0].score, 0.9);
        const Json d = details(found[0]);
        EXPECT_EQ(d["amountDue"], 125.0);
        EXPECT_EQ(d["eobPatientShare"], 37.0);
        EXPECT_EQ(d["difference"], 88.0);
        EXPECT_EQ(d["tolerance"], 25.0);
        EXPECT_EQ(d["services"], Json::array({"99214", "81001", "87880"}));
        EXPECT_EQ(d["eobFiles"].size(), 1u);
        // One path for the bill and one for the EOB, with the bill's path first.
        EXPECT_EQ(d["relatedFilePaths"].size(), 2u);
        EXPECT_EQ(d["relatedFilePaths"][0], d["billFile"]);
        std::vector<std::string> keys;
        for (const auto &[k, v] : d.items())
            keys.push_back(k);
        // The details keys come in this fixed order.
        EXPECT_EQ(keys,
            (std::vector<std::string> {"reason", "amountDue", "eobPatientShare", "difference", "tolerance", "services",
                "billDate", "billProvider", "billFile", "eobFiles", "relatedFilePaths"}));
    }
}

TEST_F(EobLineFixture, ASecondaryInsurersPaymentComesOffThePrimarysPatientShare)
{
    // Primary leaves $30.00; the secondary pays $24.00 of it: the patient owes $6.00.
    addEob(eob(kLakeside, {line("99214", 22000, 15000, 12000, 3000)}));
    // The secondary EOB is dated a day later, but its line keeps the default date of 2024-04-02.
    // The $6.00 left after it is what the bills are measured against.
    addEob(eob(kLakeside, {line("99214", 3000, 3000, 2400, 600)}, QStringLiteral("2024-04-03"),
        QStringLiteral("Second Shield")));
    // Due is $56.00 against a share of $6.00, a gap of $50.00, which is over the $25.00 tolerance.
    const qint64 asksPrimaryShare = bill("99214", 22000, 3000 + 2600); // $56.00, $50.00 above: flagged
    // Asks exactly the $6.00 left after both payers, so it is not flagged.
    const qint64 asksCombined = bill("99214", 22000, 600, QStringLiteral("2024-04-02"), kLakeside);
    ASSERT_FALSE(runAudit());
    const auto found = flagsOfType(QStringLiteral("PATIENT_SHARE_MISMATCH"));
    ASSERT_EQ(found.size(), 1u) << types().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(found[0].billId, asksPrimaryShare);
    EXPECT_NE(found[0].billId, asksCombined);
    const Json d = details(found[0]);
    EXPECT_EQ(d["eobPatientShare"], 6.0);
    EXPECT_EQ(d["eobFiles"].size(), 2u);
    // The bill's path and the paths of both EOBs.
    EXPECT_EQ(d["relatedFilePaths"].size(), 3u);
    // Same provider and service, but no denial and nothing missing.
    EXPECT_TRUE(flagsOfType(QStringLiteral("DENIED_SERVICE")).empty());
    EXPECT_TRUE(flagsOfType(QStringLiteral("SERVICE_NOT_ON_EOB")).empty());
}

TEST_F(EobLineFixture, DenialsByStatusRemarkClaimAndZeroFigures)
{
    // Status "denied" marks a denial even though $10.00 was allowed and paid.
    EobLine byStatus = line("72148", 185000, 1000, 1000, 0);
    byStatus.status = QStringLiteral("denied");
    byStatus.remark = QStringLiteral("CO-197 Precertification absent");
    // Nothing allowed and nothing paid, with the whole charge left to the patient, is a denial
    // with no status set.
    EobLine byZeros = line("72149", 90000, 0, 0, 90000);
    EobLine paid = line("99214", 22000, 15000, 12000, 3000);
    EobLine zeroCharge = line("99000", 0, 0, 0, 0); // a $0 line is no denial
    EobFields f;
    f.provider = QStringLiteral("North Valley Imaging");
    f.payer = QStringLiteral("Crescent Health");
    f.serviceDate = QDate(2024, 4, 2);
    f.appealDeadline = QDate(2024, 10, 2);
    f.lines = {byStatus, byZeros, paid, zeroCharge};
    addEob(eob(f, QStringLiteral("2024-04-02")));
    const qint64 id = bill("72148, 72149, 99214, 99000", 297000, std::nullopt, QStringLiteral("2024-04-02"),
        QStringLiteral("North Valley Imaging"));

    // A claim denied as a whole, with a remark and no service table, for a bill without codes.
    EobFields claim;
    claim.provider = QStringLiteral("Harbor Labs");
    claim.payer = QStringLiteral("Crescent Health");
    claim.serviceDate = QDate(2024, 5, 14);
    claim.amountBilledCents = 45000;
    claim.claimStatus = QStringLiteral("denied");
    claim.remark = QStringLiteral("Claim denied: not medically necessary");
    addEob(eob(claim, QStringLiteral("2024-05-14")));
    const qint64 claimBill
        = bill(nullptr, 45000, std::nullopt, QStringLiteral("2024-05-14"), QStringLiteral("Harbor Labs"));

    ASSERT_FALSE(runAudit());
    const auto denied = flagsOfType(QStringLiteral("DENIED_SERVICE"));
    // Three denials: the status line and the zero line of the first bill, then the whole claim.
    // The paid line and the $0 line give none.
    ASSERT_EQ(denied.size(), 3u) << types().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(denied[0].billId, id);
    // Denials carry a score of 0.85.
    EXPECT_DOUBLE_EQ(*denied[0].score, 0.85);
    const Json s = details(denied[0]);
    EXPECT_EQ(s["reason"], "The insurer marked this service as denied");
    EXPECT_EQ(s["code"], "72148");
    // 185000 cents billed, shown as dollars.
    EXPECT_EQ(s["billedAmount"], 1850.0);
    EXPECT_EQ(s["remark"], "CO-197 Precertification absent");
    EXPECT_EQ(s["appealDeadline"], "2024-10-02");
    EXPECT_EQ(s["payer"], "Crescent Health");
    const Json z = details(denied[1]);
    EXPECT_EQ(z["reason"], "The insurer allowed nothing and paid nothing for this service");
    EXPECT_EQ(z["code"], "72149");
    EXPECT_EQ(z["remark"], nullptr);
    EXPECT_EQ(denied[2].billId, claimBill);
    const Json c = details(denied[2]);
    EXPECT_EQ(c["reason"], "The insurer denied the claim");
    EXPECT_EQ(c["code"], nullptr);
    EXPECT_EQ(c["billedAmount"], 450.0);
    EXPECT_EQ(c["remark"], "Claim denied: not medically necessary");
    EXPECT_EQ(c["appealDeadline"], nullptr);
    // The bill and the claim's EOB.
    EXPECT_EQ(c["relatedFilePaths"].size(), 2u);
}

// A denial has an appeal deadline whether or not the bill has come: an EOB no stored bill goes
// with still gives its denials, tied to the EOB (no bill id, the EOB's id in the details).
TEST_F(EobLineFixture, DenialsOfAnEobWithoutABillAreFindingsOfTheEob)
{
    EobLine denied = line("72148", 185000, 0, 0, 185000);
    denied.remark = QStringLiteral("CO-50 Not medically necessary");
    EobFields f;
    f.provider = QStringLiteral("North Valley Imaging");
    f.payer = QStringLiteral("Crescent Health");
    f.serviceDate = QDate(2024, 4, 2);
    f.appealDeadline = QDate(2024, 10, 2);
    f.lines = {denied, line("99214", 22000, 15000, 12000, 3000)};
    const qint64 lineEob = addEob(eob(f, QStringLiteral("2024-04-02")));
    EobFields claim;
    claim.provider = QStringLiteral("Harbor Labs");
    claim.serviceDate = QDate(2024, 5, 14);
    claim.amountBilledCents = 45000;
    claim.claimStatus = QStringLiteral("denied");
    const qint64 claimEob = addEob(eob(claim, QStringLiteral("2024-05-14")));
    // Paid in full, and no bill either: nothing to say.
    addEob(eob(kLakeside, {line("99213", 15000, 10000, 10000, 0)}, QStringLiteral("2024-06-03")));
    // An undated EOB is in no bill's window, and is read all the same.
    EobFields undated = f;
    undated.serviceDate.reset();
    undated.lines = {denied};
    // An empty date string gives an EOB with no date.
    const qint64 undatedEob = addEob(eob(undated, QStringLiteral("")));

    ASSERT_FALSE(runAudit());
    const auto found = flagsOfType(QStringLiteral("DENIED_SERVICE"));
    // The denied line of lineEob, the claim and the undated EOB's line; each has bill id 0.
    ASSERT_EQ(found.size(), 3u) << types().join(QLatin1Char(' ')).toStdString();
    for (const auto &flag : found)
        EXPECT_EQ(flag.billId, 0);
    const Json d = details(found[0]);
    EXPECT_EQ(d["reason"], "The insurer allowed nothing and paid nothing for this service; no bill for it is stored");
    EXPECT_EQ(d["eobId"], lineEob);
    EXPECT_EQ(d["code"], "72148");
    EXPECT_EQ(d["billedAmount"], 1850.0);
    EXPECT_EQ(d["appealDeadline"], "2024-10-02");
    EXPECT_EQ(d["provider"], "North Valley Imaging");
    EXPECT_EQ(d["payer"], "Crescent Health");
    EXPECT_EQ(d["remark"], "CO-50 Not medically necessary");
    // With no bill, the only related file is the EOB itself.
    EXPECT_EQ(d["relatedFilePaths"].size(), 1u);
    EXPECT_EQ(d["eobFile"], d["relatedFilePaths"][0]);
    const Json c = details(found[1]);
    EXPECT_EQ(c["reason"], "The insurer denied the claim; no bill for it is stored");
    EXPECT_EQ(c["eobId"], claimEob);
    EXPECT_EQ(c["billedAmount"], 450.0);
    EXPECT_EQ(details(found[2])["eobId"], undatedEob);

    // Once the bill is stored, the denial is the bill's, and only once.
    const qint64 billId = bill(
        "72148, 99214", 207000, std::nullopt, QStringLiteral("2024-04-02"), QStringLiteral("North Valley Imaging"));
    ASSERT_FALSE(runAudit());
    QStringList owners;
    for (const auto &flag : flagsOfType(QStringLiteral("DENIED_SERVICE")))
        owners << QString::number(flag.billId);
    // The bill's denial comes first and is not repeated with bill id 0; the claim and the undated
    // EOB still have no bill.
    EXPECT_EQ(owners, (QStringList {QString::number(billId), QStringLiteral("0"), QStringLiteral("0")}));
}

TEST_F(EobLineFixture, ServicesNoLineListsAndEobsThatCannotTell)
{
    addEob(eob(kLakeside, {line("99214", 22000, 15000, 12000, 3000)}));
    // The EOB lists only 99214, so 81001 and 87880 are reported missing.
    const qint64 twoMissing = bill("99214, 81001, 87880", 32500, 3700);
    // Dated a day after the Lakeside EOB, and it is still held against that EOB: 36415 is missing
    // from it.
    const qint64 oneCode = bill("36415", 1500, std::nullopt, QStringLiteral("2024-04-03"));
    // A summary EOB without a service table cannot tell which services it covered.
    EobFields summary;
    summary.provider = QStringLiteral("Riverside Medical Center");
    summary.serviceDate = QDate(2024, 3, 7);
    summary.amountBilledCents = 89600;
    summary.patientResponsibilityCents = 12770;
    addEob(eob(summary, QStringLiteral("2024-03-07")));
    // The summary EOB has no lines, so nothing is reported missing for 99285.
    bill("99285", 89600, 12770, QStringLiteral("2024-03-07"), QStringLiteral("Riverside Medical Ctr"));

    ASSERT_FALSE(runAudit());
    const auto missing = flagsOfType(QStringLiteral("SERVICE_NOT_ON_EOB"));
    ASSERT_EQ(missing.size(), 3u) << types().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(details(missing[0])["code"], "81001");
    // The charge per service is known only when the bill has one code; 36415's bill below gives
    // $15.00.
    EXPECT_EQ(details(missing[0])["charge"], nullptr) << "a bill of several services has no charge per service";
    EXPECT_EQ(details(missing[1])["code"], "87880");
    EXPECT_EQ(missing[0].billId, twoMissing);
    EXPECT_EQ(missing[2].billId, oneCode);
    const Json d = details(missing[2]);
    EXPECT_EQ(d["charge"], 15.0);
    EXPECT_EQ(d["eobFiles"].size(), 1u);
    // A missing service carries a score of 0.8.
    EXPECT_DOUBLE_EQ(*missing[2].score, 0.8);
    // With a service the insurer never saw, the amount due is not held against the EOB's share.
    EXPECT_TRUE(flagsOfType(QStringLiteral("PATIENT_SHARE_MISMATCH")).empty());
}

TEST_F(EobLineFixture, OnlyTheBillsOwnProviderAndDayCount)
{
    // Another provider's EOB on the same day: the bill has no EOB of its own.
    addEob(eob(QStringLiteral("Other Clinic"), {line("99214", 22000, 0, 0, 22000)}));
    // No EOB of City Clinic exists, so this bill gets no finding.
    const qint64 lone = bill("99214", 22000, 22000, QStringLiteral("2024-04-02"), QStringLiteral("City Clinic"));
    // Two visits two days apart at one provider: each bill is held against its own day's lines.
    addEob(eob(kLakeside, {line("99213", 15000, 10000, 8000, 2000, QDate(2024, 6, 3))}, QStringLiteral("2024-06-03")));
    addEob(eob(kLakeside, {line("99213", 15000, 0, 0, 15000, QDate(2024, 6, 5))}, QStringLiteral("2024-06-05")));
    // Its share of $20.00 is what it asks. The 2024-06-05 EOB's denial is not counted against it,
    // because that EOB is two days later.
    const qint64 first = bill("99213", 15000, 2000, QStringLiteral("2024-06-03"));
    // Its own day's line allowed and paid nothing, so the line's denial is the bill's.
    const qint64 second = bill("99213", 15000, 15000, QStringLiteral("2024-06-05"));

    ASSERT_FALSE(runAudit());
    QStringList found;
    for (const auto &f : flags())
        if (f.flagType == QLatin1String("PATIENT_SHARE_MISMATCH") || f.flagType == QLatin1String("DENIED_SERVICE")
            || f.flagType == QLatin1String("SERVICE_NOT_ON_EOB"))
            found << f.flagType + QLatin1Char('#') + QString::number(f.billId);
    // The other provider's EOB goes with no bill: its denial is a finding of its own, after the bills'.
    EXPECT_EQ(found,
        (QStringList {QStringLiteral("DENIED_SERVICE#") + QString::number(second), QStringLiteral("DENIED_SERVICE#0")}))
        << types().join(QLatin1Char(' ')).toStdString();
    // Only the two bills that have no finding are unused; they are kept to show that they get
    // none.
    Q_UNUSED(lone);
    Q_UNUSED(first);
}

TEST_F(EobLineFixture, BillWithoutCodesIsHeldAgainstTheClaimsTotals)
{
    EobFields summary;
    summary.provider = QStringLiteral("Riverside Medical Center");
    summary.serviceDate = QDate(2024, 3, 7);
    summary.amountBilledCents = 89600;
    summary.planPaidCents = 51230;
    summary.patientResponsibilityCents = 12770;
    addEob(eob(summary, QStringLiteral("2024-03-07")));
    // No codes, so the bill is held against the claim's totals. It asks the billed amount less the
    // plan's payment, 896.00 - 512.30 = 383.70 dollars, against a share of 127.70.
    const qint64 asksAll
        = bill(nullptr, 89600, 89600 - 51230, QStringLiteral("2024-03-07"), QStringLiteral("Riverside Medical Center"));
    // Asks exactly the claim's share a day later, so it is not flagged.
    bill(nullptr, 89600, 12770, QStringLiteral("2024-03-08"), QStringLiteral("Riverside Medical Center"));
    ASSERT_FALSE(runAudit());
    const auto found = flagsOfType(QStringLiteral("PATIENT_SHARE_MISMATCH"));
    ASSERT_EQ(found.size(), 1u) << types().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(found[0].billId, asksAll);
    EXPECT_EQ(details(found[0])["eobPatientShare"], 127.7);
    // A bill without codes lists no services.
    EXPECT_EQ(details(found[0])["services"], Json::array());
}

TEST_F(EobLineFixture, NewStagesRunAfterTheOthersAndLogTheirCounts)
{
    addEob(eob(kLakeside, {line("99214", 22000, 0, 0, 22000)}));
    // One denied line (allowed and paid nothing) and one code, 81001, that no line lists.
    bill("99214, 81001", 22000, 26500);
    ASSERT_FALSE(runAudit());
    // Stage order: the new flags come after the matching stage's.
    QStringList order;
    for (const auto &f : flags())
        order << f.flagType;
    // The denial comes before the missing service; the bill's EOB has a missing service, so it has
    // no share finding.
    EXPECT_EQ(order, (QStringList {QStringLiteral("DENIED_SERVICE"), QStringLiteral("SERVICE_NOT_ON_EOB")}));
    const QStringList m = messages();
    // The stage's summary message: one bill with an EOB of its provider, and one of its two
    // services found on a line.
    EXPECT_TRUE(
        m.contains(QStringLiteral("📋 1 bills have EOBs of their provider; 1 of 2 billed services found on EOB lines")))
        << m.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("⚠️ Found 1 denied services")));
    EXPECT_TRUE(m.contains(QStringLiteral("⚠️ Found 1 billed services not on any EOB")));
    EXPECT_TRUE(m.contains(QStringLiteral("✓ No bills ask more than the EOB's patient share")));
    const auto notes = m_notifications.notifications();
    ASSERT_FALSE(notes.isEmpty());
    // The notification counts both findings.
    EXPECT_EQ(notes[0].title(), QStringLiteral("Audit complete: 2 findings"));
}

} // namespace
