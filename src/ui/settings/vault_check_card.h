#pragma once

#include "services/vault/vault_check_service.h"

#include <QCoro/QCoroTask>
#include <QFrame>

#include <functional>

class AppContext;
class QLabel;
class QPushButton;

/// The settings card that checks the vault (integrity, orphaned copies, missing files, the key)
/// and repairs what it can, off the user-interface thread's way: the work is awaited, never waited on.
class VaultCheckCard : public QFrame {
    Q_OBJECT
public:
    /// Runs a check (false) or a repair (true); tests replace it.
    using Runner = std::function<QCoro::Task<VaultCheckReport>(bool repair)>;

    VaultCheckCard(const AppContext &context, bool isDarkMode, QWidget *parent = nullptr);

    void setRunner(Runner runner) { m_runner = std::move(runner); }
    QString resultText() const;
    bool isBusy() const { return m_busy; }

    /// Starts a check or a repair; a second start while one runs is ignored.
    void start(bool repair);

    /// The text a report is shown with.
    static QString describe(const VaultCheckReport &report, bool repaired);

private:
    void finish(const VaultCheckReport &report, const QString &error, bool repair);

    Runner m_runner;
    QLabel *m_result = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_repair = nullptr;
    bool m_busy = false;
};
