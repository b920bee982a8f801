#include "database/daos/flags_dao.h"

#include "base/app_exception.h"
#include "database/sql_exception.h"

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <memory>

namespace {
// Rows per transaction: large enough that a 10,000-bill audit needs few round trips, small enough
// that other users of the database worker are not held up for long.
constexpr std::size_t kFlagBatch = 500;

bool isLock(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SqlException &e) {
        if (e.isBusyOrLocked())
            return true;
        // The engine's text for a busy database, also raised by triggers that stand in for one.
        return e.message().contains(QLatin1String("database is locked"));
    } catch (...) {
        return false;
    }
}
} // namespace

QCoro::Task<qint64> FlagsDao::insertFlag(FlagsLocalCompanion row)
{
    auto job = m_db.run([row = std::move(row)](SqlConnection &c) { return Tables::insertFlag(c, row); });
    co_return co_await job;
}

QCoro::Task<std::vector<FlagsLocalData>> FlagsDao::getAllFlags()
{
    auto job = m_db.run([](SqlConnection &c) { return Tables::selectFlags(c); });
    co_return co_await job;
}

QCoro::Task<qint64> FlagsDao::deleteFlag(qint64 id)
{
    auto job = m_db.run([id](SqlConnection &c) {
        return c.execute(QStringLiteral("DELETE FROM \"flags_local\" WHERE \"id\" = ?"), {id});
    });
    co_return co_await job;
}

QCoro::Task<qint64> FlagsDao::deleteFlagsForBill(qint64 billId)
{
    auto job = m_db.run([billId](SqlConnection &c) {
        return c.execute(QStringLiteral("DELETE FROM \"flags_local\" WHERE \"bill_id\" = ?"), {billId});
    });
    co_return co_await job;
}

QCoro::Task<qint64> FlagsDao::clearAllFlags()
{
    auto job = m_db.run([](SqlConnection &c) { return c.execute(QStringLiteral("DELETE FROM \"flags_local\"")); });
    co_return co_await job;
}

QCoro::Task<void> FlagsDao::insertFlags(std::vector<FlagsLocalCompanion> rowList, WaitFn wait)
{
    auto rows = std::make_shared<std::vector<FlagsLocalCompanion>>(std::move(rowList));
    struct Outcome {
        std::size_t written;
        std::exception_ptr error;
    };
    std::size_t pos = 0;
    int attempts = 0; // attempts made for the row at `pos`
    while (pos < rows->size()) {
        const std::size_t end = std::min(rows->size(), pos + kFlagBatch);
        QFuture<Outcome> batch = m_db.run([rows, pos, end](SqlConnection &c) -> Outcome {
            std::size_t i = pos;
            try {
                SqlTransaction tx(c);
                try {
                    for (; i < end; ++i)
                        Tables::insertFlag(c, (*rows)[i]);
                } catch (...) {
                    // What was written before the failure stays, as if each insert had been committed
                    // on its own.
                    const std::exception_ptr insertError = std::current_exception();
                    std::size_t written = 0;
                    try {
                        tx.commit();
                        written = i - pos;
                    } catch (...) {
                    }
                    return Outcome {written, insertError};
                }
                tx.commit();
                return Outcome {end - pos, nullptr};
            } catch (...) {
                // BEGIN or COMMIT failed: nothing of this batch is stored.
                return Outcome {0, std::current_exception()};
            }
        });
        const Outcome outcome = co_await batch;
        if (outcome.written > 0) {
            pos += outcome.written;
            attempts = 0;
        }
        if (!outcome.error)
            continue;
        ++attempts;
        if (attempts < 3 && isLock(outcome.error)) {
            auto pause = wait(std::chrono::milliseconds(100 * attempts));
            co_await std::move(pause);
            continue;
        }
        std::rethrow_exception(outcome.error);
    }
}
