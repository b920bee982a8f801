#pragma once

#include "database/app_database.h"

#include <QCoro/QCoroTask>

/// The flags of a running audit, written aside and swapped in whole. While the run lasts, this
/// connection's "flags_local" names a private temporary table of the same shape (and with the
/// same triggers), so the stored set is untouched: other processes keep reading it, and a run that
/// fails or is killed (the temporary table goes with the connection) leaves it as it was.
class AuditFlagSet {
public:
    explicit AuditFlagSet(AppDatabase &db) : m_db(db) { }

    /// Opens the pending set. Fails with "An audit is already running" when one is open.
    QCoro::Task<void> begin();
    /// Replaces the stored flags with the pending ones in one transaction and closes the set.
    QCoro::Task<void> commit();
    /// Drops the pending flags; the stored set stays as it was.
    QCoro::Task<void> discard();

private:
    AppDatabase &m_db;
};
