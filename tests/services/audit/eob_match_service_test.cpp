/*
 * Checks the status text that EobMatchService::compareEob returns for a bill id, one table-driven
 * case at a time, and checks that a store failure reaches the caller as an AppException rather
 * than as a status.
 */
#include "services/audit_test_support.h"

#include "services/documents/eob_match_service.h"

TEST_F(AuditFixture, CompareEobResults)
{
    const QString day = QStringLiteral("2024-03-10");
    struct Case {
        const char *name;
        std::optional<BillSpec> bill; // none: ask for an id that does not exist
        std::vector<EobSpec> eobs;
        QString expected;
    };
    // The bill date is 2024-03-10 and a bill amount of 10000 compares with $100.00, so $75.00 sits
    // exactly on the tolerance and one cent less fails. An EOB dated 03-09 or 03-11 falls in the
    // window, but 03-14 and 03-20 do not. Only the first windowed EOB in insertion order is
    // judged, so a later exact one cannot rescue it.
    const std::vector<Case> cases {
        {"no such bill", std::nullopt, {}, QStringLiteral("No Bill Found")},
        {"bill without amount", BillSpec {day}, {{day, QStringLiteral("$1.00")}}, QStringLiteral("No Bill Found")},
        {"unreadable bill date", BillSpec {QStringLiteral("10/03/2024"), std::nullopt, 100}, {},
            QStringLiteral("Invalid Bill Date")},
        {"no EOB in the window", BillSpec {day, std::nullopt, 10000},
            {{QStringLiteral("2024-03-14"), QStringLiteral("$100.00")}}, QStringLiteral("No EOB Found")},
        {"first EOB without amount", BillSpec {day, std::nullopt, 10000},
            {{QStringLiteral("2024-03-11"), QStringLiteral("nothing")}, {day, QStringLiteral("$100.00")}},
            QStringLiteral("No EOB Amount")},
        {"beyond the tolerance", BillSpec {day, std::nullopt, 10000}, {{day, QStringLiteral("$74.99")}},
            QStringLiteral("Doesn't Match")},
        {"exactly the tolerance", BillSpec {day, std::nullopt, 10000}, {{day, QStringLiteral("$75.00")}},
            QStringLiteral("Match")},
        {"provider plays no part", BillSpec {day, QStringLiteral("Valley Clinic"), 10000},
            {{day, std::nullopt, QStringLiteral(R"({"provider":"Other Clinic","totalAmount":100})")}},
            QStringLiteral("Match")},
        {"only the first EOB in the window counts", BillSpec {day, std::nullopt, 10000},
            {{QStringLiteral("2024-03-20"), QStringLiteral("$100.00")},
                {QStringLiteral("2024-03-09"), QStringLiteral("$300.00")}, {day, QStringLiteral("$100.00")}},
            QStringLiteral("Doesn't Match")},
    };
    EobMatchService service(db());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied so that rows from an earlier case cannot be matched in the next
        // one.
        exec(QStringLiteral("DELETE FROM bills_local; DELETE FROM eobs_local"));
        // The tables are empty, so 999 is an id with no bill behind it.
        const qint64 id = c.bill ? addBill(*c.bill) : 999;
        for (const auto &e : c.eobs)
            addEob(e);
        EXPECT_EQ(TestDatabase::await(service.compareEob(id)), c.expected);
    }
}

TEST_F(AuditFixture, CompareEobPropagatesStoreErrors)
{
    const qint64 id = addBill({QStringLiteral("2024-03-10"), std::nullopt, 100});
    // Without the EOB table the lookup itself fails, and this must surface as an exception instead
    // of "No EOB Found".
    exec(QStringLiteral("DROP TABLE eobs_local"));
    EobMatchService service(db());
    EXPECT_THROW(TestDatabase::await(service.compareEob(id)), AppException);
}
