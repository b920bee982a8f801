#pragma once

#include "ui/settings/backup_dialog.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>

class AppContext;
class QLabel;
class QLineEdit;
class QPushButton;

/// Offered at start-up when a database exists but the keyring holds no key for it: take the key
/// back from the recovery code, or restore a backup into an empty folder. Says plainly that
/// without either the data cannot be recovered.
class MissingKeyDialog : public QDialog {
    Q_OBJECT
public:
    /// Stores the key of a recovery code; throws AppException with the reason.
    using CodeRunner = std::function<QCoro::Task<void>(QString code)>;

    MissingKeyDialog(const AppContext &context, const QString &databasePath, QWidget *parent = nullptr);

    void setCodeRunner(CodeRunner runner) { m_codeRunner = std::move(runner); }
    void setRestoreRunner(BackupDialog::Runner runner) { m_restoreRunner = std::move(runner); }

    /// Checks and stores the typed code.
    void useCode();
    void openRestore();
    BackupDialog *restoreDialog() const { return m_restore; }
    QString statusText() const;

private:
    void showStatus(const QString &text, bool error);

    const AppContext &m_context;
    CodeRunner m_codeRunner;
    BackupDialog::Runner m_restoreRunner;
    QLineEdit *m_code = nullptr;
    QPushButton *m_useCode = nullptr;
    QLabel *m_status = nullptr;
    QPointer<BackupDialog> m_restore;
    bool m_busy = false;
};
