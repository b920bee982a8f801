#include "services/pdf/abandonable_job_runner.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace {
std::atomic<int> s_abandoned {0};

QThreadPool &pool()
{
    // Deliberately never destroyed: an abandoned job may never return, and a pool's destructor
    // would wait for it.
    static QThreadPool *const instance = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *instance;
}
} // namespace

int AbandonableJobRunner::abandonedRunning()
{
    return s_abandoned.load();
}

bool AbandonableJobRunner::Hooks::admit()
{
    return s_abandoned.load() < kMaxAbandoned;
}

void AbandonableJobRunner::Hooks::start(std::function<void()> job)
{
    pool().start(std::move(job));
}

void AbandonableJobRunner::Hooks::armTimer(std::chrono::milliseconds limit, std::function<void()> onTimeout)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [app, limit, onTimeout = std::move(onTimeout)] { QTimer::singleShot(limit, app, onTimeout); },
        Qt::QueuedConnection);
}

void AbandonableJobRunner::Hooks::abandoned()
{
    ++s_abandoned;
    // The stuck thread still counts against the pool; one more keeps the others moving.
    pool().setMaxThreadCount(pool().maxThreadCount() + 1);
}

void AbandonableJobRunner::Hooks::abandonedReturned()
{
    --s_abandoned;
    pool().setMaxThreadCount(std::max(2, pool().maxThreadCount() - 1));
}
