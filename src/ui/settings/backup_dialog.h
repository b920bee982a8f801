#pragma once

#include "services/backup/backup_service.h"

#include <QCoro/QCoroTask>
#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

/// "Back up…" and "Restore from backup…": the file (and for a restore the empty folder to restore
/// into), the passphrase (twice for a new backup), then the work with its progress in bytes and
/// files. Esc and Cancel close it until the work starts; then it stays until the work ends.
class BackupDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Backup, Restore };
    /// Does the work (BackupService in the program, a fake in tests). `progress` is called on
    /// any thread.
    using Runner = std::function<QCoro::Task<BackupOutcome>(
        QString file, QString folder, QByteArray passphrase, BackupProgressFn progress)>;
    /// Answers a path, empty when cancelled.
    using PathPicker = std::function<QString(QWidget *parent)>;

    BackupDialog(Mode mode, Runner runner, QWidget *parent = nullptr);

    void setFilePicker(PathPicker picker) { m_filePicker = std::move(picker); }
    void setFolderPicker(PathPicker picker) { m_folderPicker = std::move(picker); }
    void setFile(const QString &path);
    void setFolder(const QString &path);

    /// Checks the answers and starts the work; a second start while it runs is ignored.
    void start();
    bool isBusy() const { return m_busy; }
    QString errorText() const;
    QString progressText() const;
    const BackupOutcome &outcome() const { return m_outcome; }

    static QString describe(Mode mode, const BackupProgress &progress);

public Q_SLOTS:
    void reject() override;

private:
    struct Shared {
        std::atomic<qint64> bytesDone {0}, bytesTotal {0};
        std::atomic<int> filesDone {0}, filesTotal {0};
    };
    void showError(const QString &text);
    void setBusy(bool busy);
    void showProgress();
    void finish(const BackupOutcome &outcome, const QString &error);

    Mode m_mode;
    Runner m_runner;
    PathPicker m_filePicker;
    PathPicker m_folderPicker;
    QLineEdit *m_file = nullptr;
    QLineEdit *m_folder = nullptr;
    QLineEdit *m_passphrase = nullptr;
    QLineEdit *m_repeat = nullptr;
    QLabel *m_error = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_progress = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_poll = nullptr;
    std::shared_ptr<Shared> m_shared;
    BackupOutcome m_outcome;
    bool m_busy = false;
};
