/*
 * Gives each audit test a fresh TestDatabase, preferences in an in-memory key-value store, and a
 * NotificationService built over that same shared store. The constructor points the store's root
 * directory at the test database's root, so every vault() built later, and rulesDir(), resolve
 * under it. Tests add rows with addBill and addEob, run the audit through runAudit, then read back
 * flags, progress calls, retry waits and log messages. makeService swaps the retry wait for one
 * that only records the requested milliseconds, so an audit never sleeps.
 */
#pragma once

// Shared by the audit engine's tests: a real encrypted store in a temporary vault, a notification
// centre over an in-memory preferences store, and short ways to add bills and EOBs.

#include "database/tables.h"
#include "harness/memory_key_value_store.h"
#include "services/app/notification_service.h"
#include "services/audit/audit_service.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// Case tables leave the trailing fields of a bill or an EOB out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct BillSpec {
    QString date;
    std::optional<QString> provider;
    std::optional<qint64> amountCents;
    std::optional<QString> description;
    std::optional<QString> codes;
    std::optional<QString> codeType;
    std::optional<qint64> amountDueCents;
};

struct EobSpec {
    QString date;
    std::optional<QString> rawText;
    // Stored as the row's structuredLinesJson, untouched.
    std::optional<QString> json;
};

// One call of the progress callback that runAudit passes in, kept in call order.
struct ProgressCall {
    double progress;
    QString label;
    QString log;
};

class AuditFixture : public ::testing::Test {
protected:
    // Members are built in declaration order: m_t, then m_prefsStore, then m_notifications.
    // m_notifications takes a PrefsService over m_prefsStore, so the store must be declared before
    // it.
    AuditFixture() : m_prefsStore(std::make_shared<MemoryKeyValueStore>()), m_notifications(PrefsService(m_prefsStore))
    {
        // A second PrefsService over the same shared store, so the override it writes reaches
        // every LocalVaultService that vault() builds.
        PrefsService prefs(m_prefsStore);
        prefs.setRootDirOverride(m_t.root());
    }

    AppDatabase &db() { return m_t.db(); }
    LocalVaultService vault() const { return LocalVaultService(PrefsService(m_prefsStore)); }
    QString rulesDir() const { return vault().getRulesDir(); }

    std::unique_ptr<AuditService> makeService()
    {
        auto service = std::make_unique<AuditService>(db(), m_notifications, vault());
        // Records each wait instead of sleeping, so tests can check retry delays in m_waits and
        // run at full speed.
        service->setRetryWait([this](std::chrono::milliseconds ms) -> QCoro::Task<void> {
            m_waits.push_back(static_cast<int>(ms.count()));
            co_return;
        });
        return service;
    }

    qint64 addBill(const BillSpec &b)
    {
        // The counter is shared by bills and EOBs. Adding a bill and then an EOB gives bill-1.pdf
        // and eob-2.pdf, so no two rows share a source path.
        const QString path = QStringLiteral("/vault/bill-%1.pdf").arg(++m_files);
        // The lambda captures the spec and path by value. TestDatabase::await returns insertBill's
        // result, the new row id.
        return TestDatabase::await(db().run([b, path](SqlConnection &c) {
            BillsLocalCompanion row;
            row.visitDateFull = b.date;
            row.provider = b.provider;
            row.amountCents = b.amountCents;
            row.description = b.description;
            row.codes = b.codes;
            row.codeType = b.codeType;
            row.amountDueCents = b.amountDueCents;
            row.sourcePath = path;
            return Tables::insertBill(c, row);
        }));
    }

    qint64 addEob(const EobSpec &e)
    {
        const QString path = QStringLiteral("/vault/eob-%1.pdf").arg(++m_files);
        return TestDatabase::await(db().run([e, path](SqlConnection &c) {
            EobsLocalCompanion row;
            row.visitDateFull = e.date;
            row.rawText = e.rawText;
            row.structuredLinesJson = e.json;
            row.sourcePath = path;
            return Tables::insertEob(c, row);
        }));
    }

    void exec(const QString &sql)
    {
        TestDatabase::await(db().run([sql](SqlConnection &c) { c.exec(sql); }));
    }

    std::vector<FlagsLocalData> flags()
    {
        return TestDatabase::await(db().run([](SqlConnection &c) { return Tables::selectFlags(c); }));
    }

    std::vector<FlagsLocalData> flagsOfType(const QString &type)
    {
        std::vector<FlagsLocalData> out;
        // Filters every flag row in memory, keeping the order selectFlags returns.
        for (auto &f : flags())
            if (f.flagType == type)
                out.push_back(f);
        return out;
    }

    /// Runs a whole audit; returns the exception text when it failed.
    std::optional<QString> runAudit(AuditService &service)
    {
        try {
            TestDatabase::await(service.runAudit([this](double p, const QString &label, const QString &log) {
                m_progress.push_back({p, label, log});
            }));
        } catch (...) {
            // Any exception, not only AppException, becomes its display text. A test can then
            // write ASSERT_FALSE(runAudit()) and see the message when the audit fails.
            return exceptionDisplayText(std::current_exception());
        }
        return std::nullopt;
    }

    std::optional<QString> runAudit()
    {
        auto service = makeService();
        auto result = runAudit(*service);
        // The log is copied out before the service is destroyed at the end of this function.
        m_log = service->logLines();
        return result;
    }

    void writeRuleFile(const QString &name, const QByteArray &content)
    {
        QFile file(QDir(rulesDir()).filePath(name));
        // ASSERT_TRUE in a void helper only returns from the helper; the calling test keeps
        // running.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    /// Log lines without their "[HH:MM:SS] " stamp.
    QStringList messages() const
    {
        QStringList out;
        // mid(11) drops "[HH:MM:SS] ": ten characters of bracketed time plus one space.
        for (const QString &line : m_log)
            out.append(line.mid(11));
        return out;
    }

    TestDatabase m_t;
    std::shared_ptr<MemoryKeyValueStore> m_prefsStore;
    NotificationService m_notifications;
    std::vector<int> m_waits;
    std::vector<ProgressCall> m_progress;
    QStringList m_log;
    // Starts at 0, so the first file is numbered 1.
    int m_files = 0;
};
