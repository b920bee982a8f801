#pragma once

#include "ui/settings/backup_dialog.h"
#include "ui/settings/recovery_code_dialog.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>

#include <functional>

class AppContext;
class QLabel;

/// The settings card "Backup & Recovery": back the vault up into one encrypted file, restore
/// such a file into an empty folder (which then becomes the root folder), and show the database
/// key's recovery code.
class BackupCard : public QFrame {
    Q_OBJECT
public:
    /// Answers the recovery code of the stored key; throws AppException when there is none.
    using CodeSource = std::function<QCoro::Task<QString>()>;

    BackupCard(const AppContext &context, bool isDarkMode, QWidget *parent = nullptr);

    /// Tests replace the work and the code.
    void setBackupRunner(BackupDialog::Runner runner) { m_backup = std::move(runner); }
    void setRestoreRunner(BackupDialog::Runner runner) { m_restore = std::move(runner); }
    void setCodeSource(CodeSource source) { m_codeSource = std::move(source); }

    /// Opens the dialogs (not blocking); the open one is reachable for tests.
    void openBackup();
    void openRestore();
    void showRecoveryCode();
    BackupDialog *openDialog() const { return m_dialog; }
    RecoveryCodeDialog *codeDialog() const { return m_codeDialog; }
    QString resultText() const;

    /// What to do with a restored vault in the window: make it the root folder. Returns the text
    /// shown afterwards.
    static QString afterRestore(const AppContext &context, const BackupOutcome &outcome);
    /// The program's work for a dialog of each kind, over the context's services.
    static BackupDialog::Runner backupRunner(const AppContext &context);
    static BackupDialog::Runner restoreRunner(const AppContext &context);
    static RecoveryCodeDialog::SheetWriter sheetWriter(const AppContext &context);

private:
    void openDialogOf(BackupDialog::Mode mode);
    void showResult(const QString &text, bool error);

    const AppContext &m_context;
    BackupDialog::Runner m_backup;
    BackupDialog::Runner m_restore;
    CodeSource m_codeSource;
    QPointer<BackupDialog> m_dialog;
    QPointer<RecoveryCodeDialog> m_codeDialog;
    QLabel *m_result = nullptr;
    bool m_isDark;
};
