// Runs the real tallywick-cli binary against a vault filled through the file item service. The
// tool keys its database through the system's credential store, so these tests need a desktop
// session (scripts/test provides a private keyring).
#include "database/app_database.h"
#include "platform/system_credential_store.h"
#include "services/documents/file_item_service.h"
#include "services/security/keychain_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;

// Runs the wrapped task to its end and stores either its value or the exception it threw. The bool
// result only gives QCoro::waitFor something to wait on, so a failure is rethrown later by await
// rather than escaping inside the coroutine.
template <typename T>
QCoro::Task<bool> captureInto(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error)
{
    try {
        *result = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}
// Blocks until the task finishes, then returns its value or rethrows its exception. When no
// exception was stored, captureInto has assigned result, so the dereference is valid.
template <typename T> T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(captureInto(std::move(task), &result, &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

// Builds a whole-hour time in the machine's local zone, so any expected timestamp must be computed
// in that same zone, as the field test does.
QDateTime local(int y, int m, int d, int h)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::LocalTime);
}

// The exit code and the full text of both output streams of one tool run.
struct CliRun {
    int exitCode = -1;
    QString out, err;
};

class ListCommandTest : public ::testing::Test {
protected:
    // Fills one vault, once, that every test of the suite shares. With no session bus it returns
    // before creating the vault, and SetUp then skips each test because s_vault stays null.
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;
        s_vault = std::make_unique<QTemporaryDir>();
        const QString root = s_vault->path();
        // Keyed through the same credential store the tool uses.
        KeychainService keychain(SystemCredentialStore::make());
        // The database root is the vault directory, the same path later passed to the tool as
        // --vault, so the tool opens the file written here.
        AppDatabase db(AppDatabaseOptions {{}, [root] { return root; }, &keychain});
        FileItemService service(db);
        // A fixed batch id, so the field test can compare it as literal text.
        const QString batchId = QStringLiteral("0b9e3c9a-1f8e-4b6e-9a53-2c1d7e4f5a60");

        // Stores one item and returns the id carried by addItem's result. The name is the last
        // path segment, e.g. "Lab results.png"; the type is "batch" only when member ids are
        // given, and is otherwise derived from the file name.
        auto add = [&](const QString &path, QDate serviceDate, QDateTime uploaded, int views,
                       std::optional<ParsedFields> parsed, std::optional<QString> batch,
                       std::optional<QStringList> members = std::nullopt) {
            FileItem::Fields f;
            f.id = QStringLiteral("new");
            f.name = path.section(QLatin1Char('/'), -1);
            f.type = members ? QStringLiteral("batch") : FileItem::kindForFileName(f.name);
            f.path = path;
            f.serviceDate = serviceDate;
            f.uploadDate = uploaded;
            f.views = views;
            f.parsed = std::move(parsed);
            f.batchId = std::move(batch);
            f.batchFileIds = std::move(members);
            return await(service.addItem(FileItem(f))).id();
        };
        ParsedFields::Fields p;
        p.provider = QStringLiteral("Acme Clinic");
        p.amountCents = 1250;
        p.detectedDate = local(2024, 3, 15, 0);
        p.description = QStringLiteral("Office visit");
        // Only this item carries parsed fields; its provider is what the ACME search is expected
        // to match, whatever the case.
        s_a = add(root + QStringLiteral("/_BillingDocs/2024-03-15/a.pdf"), QDate(2024, 3, 15), local(2024, 3, 10, 10),
            2, ParsedFields(p), std::nullopt);
        s_b = add(root + QStringLiteral("/_BillingDocs/2024-03-01/Lab results.png"), QDate(2024, 3, 1),
            local(2024, 3, 12, 9), 5, std::nullopt, std::nullopt);
        // Members stored just before their batch document, each with an order of its own.
        const QString c = add(root + QStringLiteral("/_BillingDocs/2024-03-21/member_one.pdf"), QDate(2024, 3, 21),
            local(2024, 3, 11, 7), 9, std::nullopt, batchId);
        const QString d = add(root + QStringLiteral("/_BillingDocs/2024-03-19/member_two.pdf"), QDate(2024, 3, 19),
            local(2024, 3, 11, 6), 7, std::nullopt, batchId);
        s_batch = add(QStringLiteral("batch://") + batchId, QDate(2024, 3, 20), local(2024, 3, 11, 8), 0, std::nullopt,
            batchId, QStringList {c, d});
        s_members = QStringList {c, d};
    }
    // Deleting the temporary directory removes the vault and its database.
    static void TearDownTestSuite() { s_vault.reset(); }

    void SetUp() override
    {
        if (!s_vault)
            GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
    }

    // Every run is prefixed with --vault and the list command; a run that outlasts 60 s fails the
    // test.
    static CliRun run(QStringList args)
    {
        QProcess p;
        p.start(QStringLiteral(TALLYWICK_CLI_PATH),
            QStringList {QStringLiteral("--vault"), s_vault->path(), QStringLiteral("list")} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return CliRun {
            p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Parses standard output as a JSON array and returns its ids in printed order; output that is
    // not JSON makes the parse throw.
    static QStringList ids(const CliRun &r)
    {
        QStringList out;
        for (const Json &item : Json::parse(r.out.toStdString()))
            out.append(QString::fromStdString(item["id"].get<std::string>()));
        return out;
    }

    static inline std::unique_ptr<QTemporaryDir> s_vault;
    static inline QString s_a, s_b, s_batch;
    static inline QStringList s_members;
};

TEST_F(ListCommandTest, ListsEveryDocumentTheBatchMembersIncluded)
{
    struct Case {
        QStringList args;
        QStringList expected;
    };
    const QString c = s_members[0];
    const QString d = s_members[1];
    // With no options the order is newest upload first: b (03-12 09:00), batch (03-11 08:00), c
    // (07:00), d (06:00), a (03-10). --days matches upload days, not service days, so 2024-03-15,
    // only a's service date, returns nothing. With date_asc, the 2024-03-11 items come oldest
    // first: d, c, batch.
    const Case cases[] = {
        {{}, {s_b, s_batch, c, d, s_a}},
        {{QStringLiteral("--sort"), QStringLiteral("upload_date_asc")}, {s_a, d, c, s_batch, s_b}},
        {{QStringLiteral("--sort"), QStringLiteral("service_date_desc")}, {c, s_batch, d, s_a, s_b}},
        {{QStringLiteral("--sort"), QStringLiteral("views_desc")}, {c, d, s_b, s_a, s_batch}},
        {{QStringLiteral("--search"), QStringLiteral("ACME")}, {s_a}},
        // Members are found by their own names.
        {{QStringLiteral("--search"), QStringLiteral("member_")}, {c, d}},
        {{QStringLiteral("--search"), QStringLiteral("batch://")}, {s_batch}},
        // Chosen days, not the span between them.
        {{QStringLiteral("--days"), QStringLiteral("2024-03-10,2024-03-12")}, {s_b, s_a}},
        {{QStringLiteral("--days"), QStringLiteral("2024-03-11"), QStringLiteral("--sort"), QStringLiteral("date_asc")},
            {d, c, s_batch}},
        {{QStringLiteral("--days"), QStringLiteral("2024-03-15")}, {}},
    };
    // Each case starts a fresh tool process on the same vault, and SCOPED_TRACE names the
    // arguments of a failing case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = run(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(ids(r), c.expected);
    }
}

TEST_F(ListCommandTest, PrintsEachItemWithItsStoredFields)
{
    // Sorted by upload time ascending, the order is a, d, c, batch, b, which fixes the indexes
    // used below.
    const CliRun r = run({QStringLiteral("--sort"), QStringLiteral("upload_date_asc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QLatin1Char('\n')));
    // The whole array is printed on one line, followed by a single newline.
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1);
    const Json items = Json::parse(r.out.toStdString());
    ASSERT_EQ(items.size(), 5u);

    // An ordered_json template: assigning to its existing keys keeps their places, so comparing
    // dumps checks both the values and the key order the tool prints. id, path and uploadDate
    // depend on the run and are filled in below.
    Json a = Json::parse(
        R"({"id":"","name":"a.pdf","kind":"bill","type":"pdf","path":"","serviceDate":"2024-03-15",
        "uploadDate":"","views":2,"batchId":null,"members":null,"notRead":false,
        "serviceDateRead":true,"fields":{"provider":"Acme Clinic","codeType":null,"codes":null,"amountCents":1250,
                  "detectedDate":"2024-03-15T00:00:00.000","description":"Office visit","visitName":null}})");
    a["id"] = s_a.toStdString();
    a["path"] = QString(s_vault->path() + QStringLiteral("/_BillingDocs/2024-03-15/a.pdf")).toStdString();
    // A moment with its offset from UTC ("Z" when there is none).
    const QDateTime uploaded = local(2024, 3, 10, 10);
    // Converting to the moment's own offset keeps the same instant but makes ISODate append that
    // offset, matching the tool's text in whatever zone the test runs.
    a["uploadDate"] = uploaded.toOffsetFromUtc(uploaded.offsetFromUtc()).toString(Qt::ISODate).toStdString();
    EXPECT_EQ(items[0].dump(), a.dump());

    const Json &member = items[1];
    EXPECT_EQ(member["id"], s_members[1].toStdString());
    EXPECT_EQ(member["name"], "member_two.pdf");
    EXPECT_EQ(member["kind"], "bill");
    EXPECT_EQ(member["batchId"], "0b9e3c9a-1f8e-4b6e-9a53-2c1d7e4f5a60");
    EXPECT_TRUE(member["members"].is_null());
    const Json &batch = items[3];
    EXPECT_EQ(batch["name"], "Bulk Upload (2 files)");
    EXPECT_EQ(batch["kind"], "batch");
    EXPECT_EQ(batch["type"], "batch");
    EXPECT_EQ(batch["batchId"], "0b9e3c9a-1f8e-4b6e-9a53-2c1d7e4f5a60");
    EXPECT_EQ(batch["members"], Json({s_members[0].toStdString(), s_members[1].toStdString()}));
    EXPECT_TRUE(batch["fields"].is_null());
}

TEST_F(ListCommandTest, RejectsMalformedOptions)
{
    struct Case {
        QStringList args;
        QString error;
    };
    // Each option here must be refused: a month 13 inside an otherwise valid --days list, a day
    // not written as YYYY-MM-DD, an unknown sort key, --sort with no value, and an option list
    // does not take. The messages quote option names without their dashes.
    const Case cases[] = {
        {{QStringLiteral("--days"), QStringLiteral("2024-03-10,2024-13-01")},
            QStringLiteral("tallywick-cli list: --days takes days as YYYY-MM-DD, not '2024-13-01'\n")},
        {{QStringLiteral("--days"), QStringLiteral("03/10/2024")},
            QStringLiteral("tallywick-cli list: --days takes days as YYYY-MM-DD, not '03/10/2024'\n")},
        {{QStringLiteral("--sort"), QStringLiteral("no_such_key")},
            QStringLiteral("tallywick-cli list: --sort takes upload_date_desc, upload_date_asc, service_date_desc, "
                           "service_date_asc, views_desc, not 'no_such_key'\n")},
        {{QStringLiteral("--sort")}, QStringLiteral("tallywick-cli list: Missing value after '--sort'.\n")},
        {{QStringLiteral("--limit"), QStringLiteral("3")},
            QStringLiteral("tallywick-cli list: Unknown option 'limit'.\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = run(c.args);
        // A refused option ends with exit code 2 and nothing on standard output.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
        // The message, then how to call the command.
        EXPECT_TRUE(r.err.startsWith(c.error)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: tallywick-cli list"))) << r.err.toStdString();
    }
}

} // namespace
