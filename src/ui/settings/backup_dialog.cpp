/*
 * Collects a file, an empty folder for a restore, and a passphrase, checks them, then runs the
 * injected Runner as a coroutine and shows its progress until it ends. start() validates the
 * inputs and hands them to runCaught, which turns any failure into text. The Runner's progress
 * callback writes into a Shared block of atomic counters from any thread, and a 100 ms timer on
 * the GUI thread copies them into the bar and label through showProgress. When the task ends,
 * finish() stops the timer and shows the last counts, then either shows the error and re-enables
 * the form or keeps the outcome and accepts. While busy, setBusy disables the inputs and reject()
 * is ignored, so the dialog stays open until the work ends.
 */
#include "ui/settings/backup_dialog.h"

#include "base/app_exception.h"
#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <sodium.h>

namespace {
// Result of one run. On success, error stays empty and value holds the runner's outcome. On
// failure, value keeps its default and error holds the message that finish() shows.
struct Outcome {
    BackupOutcome value;
    QString error;
};

// Failures come back as text: an exception may not leave a task nobody awaits.
QCoro::Task<Outcome> runCaught(
    BackupDialog::Runner runner, QString file, QString folder, QByteArray passphrase, BackupProgressFn progress)
{
    Outcome outcome;
    try {
        auto running = runner(file, folder, passphrase, progress);
        // Wipes this frame's passphrase bytes before the long await, so they do not sit in the
        // coroutine frame for the whole run; the runner has already received them as its argument.
        sodium_memzero(passphrase.data(), std::size_t(passphrase.size()));
        outcome.value = co_await running;
    } catch (...) {
        // Catches both a throw from the runner call itself and one from the awaited task, and
        // turns either into the text that finish() shows.
        outcome.error = exceptionMessage(std::current_exception());
    }
    co_return outcome;
}

// Builds one form row: a line edit that takes the spare width, and a "Choose…" text button. It
// returns the edit and hands the button back through the out-parameter, so the caller can connect
// it to a picker.
QLineEdit *pathRow(QWidget *parent, QFormLayout *form, const QString &label, const QString &name,
    const QString &buttonName, QPushButton **button)
{
    auto *row = new QHBoxLayout;
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(label);
    edit->setMinimumWidth(300);
    *button = new QPushButton(QStringLiteral("Choose…"), parent);
    (*button)->setObjectName(buttonName);
    (*button)->setAccessibleName(QStringLiteral("Choose ") + label.toLower());
    (*button)->setProperty("variant", QStringLiteral("text"));
    (*button)->setAutoDefault(false);
    row->addWidget(edit, 1);
    row->addWidget(*button);
    form->addRow(label, row);
    return edit;
}

// Adds a masked line edit for a passphrase as its own form row and returns it.
QLineEdit *secretField(QWidget *parent, QFormLayout *form, const QString &label, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(label);
    edit->setEchoMode(QLineEdit::Password);
    // Kept out of the clipboard and of input-method history.
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    form->addRow(label, edit);
    return edit;
}
} // namespace

// Builds the form for one mode. Backup gets a save-file row, a passphrase and its repeat. Restore
// gets an open-file row, a folder row and one passphrase. So m_folder is null in Backup mode and
// m_repeat is null in Restore mode, which is why later code checks those pointers.
BackupDialog::BackupDialog(Mode mode, Runner runner, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_runner(std::move(runner)), m_shared(std::make_shared<Shared>())
{
    const bool backup = mode == Mode::Backup;
    const QString title = backup ? QStringLiteral("Back Up the Vault") : QStringLiteral("Restore from Backup");
    setObjectName(backup ? QStringLiteral("backupDialog") : QStringLiteral("restoreDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);

    // The default pickers open the platform file dialogs, and tests can swap them through
    // setFilePicker and setFolderPicker. A backup asks for a new file to save; a restore asks for
    // an existing one to open.
    m_filePicker = [backup](QWidget *p) {
        return backup
            ? QFileDialog::getSaveFileName(p, QStringLiteral("Back Up To"), QStringLiteral("tallywick.twbackup"),
                QStringLiteral("Tallywick backups (*.twbackup);;All files (*)"))
            : QFileDialog::getOpenFileName(p, QStringLiteral("Choose a Backup"), QString(),
                QStringLiteral("Tallywick backups (*.twbackup);;All files (*)"));
    };
    m_folderPicker
        = [](QWidget *p) { return QFileDialog::getExistingDirectory(p, QStringLiteral("Choose an Empty Folder")); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    auto *heading = new QLabel(title, this);
    AppFonts::apply(heading, AppTypography::title, "title");
    column->addWidget(heading);
    auto *about = new QLabel(backup
            ? QStringLiteral("One file holding the database, its key and every document, encrypted with a passphrase "
                             "you choose. Keep the passphrase somewhere safe: without it the backup cannot be opened.")
            : QStringLiteral("The backup is checked with its passphrase before anything is written, and restored into "
                             "an empty folder, which then becomes the vault. Its database key goes into this "
                             "computer's keyring."),
        this);
    about->setObjectName(QStringLiteral("backupDialogText"));
    about->setWordWrap(true);
    AppFonts::apply(about, AppTypography::body, "body");
    column->addWidget(about);

    auto *form = new QFormLayout;
    form->setSpacing(10);
    QPushButton *chooseFile = nullptr;
    m_file = pathRow(this, form, backup ? QStringLiteral("Backup file") : QStringLiteral("Backup to restore"),
        QStringLiteral("backupFileEdit"), QStringLiteral("chooseBackupFile"), &chooseFile);
    connect(chooseFile, &QPushButton::clicked, this, [this] {
        const QString picked = m_filePicker(this);
        // A cancelled picker answers an empty path, which leaves the typed text as it was.
        if (!picked.isEmpty())
            setFile(picked);
    });
    if (!backup) {
        QPushButton *chooseFolder = nullptr;
        m_folder = pathRow(this, form, QStringLiteral("Restore into"), QStringLiteral("restoreFolderEdit"),
            QStringLiteral("chooseRestoreFolder"), &chooseFolder);
        connect(chooseFolder, &QPushButton::clicked, this, [this] {
            const QString picked = m_folderPicker(this);
            if (!picked.isEmpty())
                setFolder(picked);
        });
    }
    m_passphrase = secretField(this, form, QStringLiteral("Passphrase"), QStringLiteral("backupPassphrase"));
    if (backup)
        m_repeat
            = secretField(this, form, QStringLiteral("Repeat passphrase"), QStringLiteral("backupPassphraseRepeat"));
    column->addLayout(form);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("backupError"));
    m_error->setWordWrap(true);
    // The error text is selectable, so a message can be copied, and it is coloured with the
    // palette's error red.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::colour(AppPalette::errorRed).name()));
    m_error->hide();
    column->addWidget(m_error);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("backupProgressBar"));
    m_bar->setAccessibleName(backup ? QStringLiteral("Backup progress") : QStringLiteral("Restore progress"));
    // The bar counts in thousandths of the bytes done, so totals beyond the int range still fit;
    // showProgress computes the value.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->hide();
    column->addWidget(m_bar);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("backupProgressText"));
    AppFonts::apply(m_progress, AppTypography::label, "label");
    m_progress->hide();
    column->addWidget(m_progress);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("backupCancel"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &BackupDialog::reject);
    m_start = new QPushButton(backup ? QStringLiteral("Back Up") : QStringLiteral("Restore"), this);
    m_start->setObjectName(QStringLiteral("backupStart"));
    m_start->setProperty("variant", QStringLiteral("filled"));
    m_start->setDefault(true);
    connect(m_start, &QPushButton::clicked, this, &BackupDialog::start);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_start);
    column->addLayout(buttons);

    // Polls the shared counters ten times a second while the work runs; it is started in start()
    // and stopped in finish().
    m_poll = new QTimer(this);
    m_poll->setInterval(100);
    connect(m_poll, &QTimer::timeout, this, &BackupDialog::showProgress);
    // An explicit minimum width would override the layout's own (the path rows and their labels
    // then overlap); the wrapped texts get the lines they need at the width the dialog opens with.
    // Polished first: the texts' fonts come with the style sheet.
    ensurePolished();
    // The dialog is at least 560 pixels wide, or wider when the layout's own minimum needs it.
    setMinimumWidth(std::max(560, minimumSizeHint().width()));
    adjustSize();
    m_file->setFocus();
}

void BackupDialog::setFile(const QString &path)
{
    m_file->setText(path);
}

void BackupDialog::setFolder(const QString &path)
{
    // Does nothing in Backup mode, which has no folder row.
    if (m_folder)
        m_folder->setText(path);
}

QString BackupDialog::errorText() const
{
    // Answers empty while the label is hidden, so a cleared error reads as none even though its
    // old text stays in the label.
    return m_error->isHidden() ? QString() : m_error->text();
}

QString BackupDialog::progressText() const
{
    return m_progress->text();
}

QString BackupDialog::describe(Mode mode, const BackupProgress &progress)
{
    // Uses the C locale, so sizes and digits do not vary with the user's locale. The first arg
    // fills %1 to %3 together, then the file counts fill %4 and %5; for 3 of 10 files the line
    // ends "3 of 10 files".
    const QLocale c = QLocale::c();
    return QStringLiteral("%1: %2 of %3, %4 of %5 files")
        .arg(mode == Mode::Backup ? QStringLiteral("Backing up") : QStringLiteral("Restoring"),
            c.formattedDataSize(progress.bytesDone), c.formattedDataSize(progress.bytesTotal))
        .arg(progress.filesDone)
        .arg(progress.filesTotal);
}

void BackupDialog::reject()
{
    // The work cannot be stopped half-way without leaving something half-made; it ends first.
    if (!m_busy)
        QDialog::reject();
}

void BackupDialog::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setAccessibleDescription(text);
    m_error->show();
}

// Enables or disables every input and both buttons together. The repeat and folder fields each
// exist in only one mode, hence their null checks.
void BackupDialog::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget *w : {static_cast<QWidget *>(m_file), static_cast<QWidget *>(m_passphrase),
             static_cast<QWidget *>(m_start), static_cast<QWidget *>(m_cancel)})
        w->setEnabled(!busy);
    if (m_repeat)
        m_repeat->setEnabled(!busy);
    if (m_folder)
        m_folder->setEnabled(!busy);
}

void BackupDialog::start()
{
    // start() is public, so this also stops a direct second call while a run is in progress.
    if (m_busy)
        return;
    m_error->hide();
    // Paths are trimmed, so stray spaces around a pasted path do not count; the passphrase is not
    // trimmed.
    const QString file = m_file->text().trimmed();
    const QString folder = m_folder ? m_folder->text().trimmed() : QString();
    if (file.isEmpty())
        return showError(m_mode == Mode::Backup ? QStringLiteral("Choose where to write the backup.")
                                                : QStringLiteral("Choose the backup to restore."));
    if (m_mode == Mode::Restore && folder.isEmpty())
        return showError(QStringLiteral("Choose an empty folder to restore into."));
    QByteArray passphrase = m_passphrase->text().toUtf8();
    // Only a new backup checks the length and the repeat; a restore must accept whatever
    // passphrase the existing file was made with.
    if (m_mode == Mode::Backup) {
        // The length counts the UTF-16 units of the text, not the UTF-8 bytes passed to the
        // runner.
        if (m_passphrase->text().size() < BackupService::kMinPassphraseLength)
            return showError(QStringLiteral("The passphrase must be at least %1 characters long.")
                                 .arg(BackupService::kMinPassphraseLength));
        if (m_repeat->text() != m_passphrase->text())
            return showError(QStringLiteral("The two passphrases differ."));
    }
    setBusy(true);
    // Each run gets fresh counters, so it never starts from an earlier run's numbers. The callback
    // holds its own reference, so the counters live as long as the worker may still write them.
    m_shared = std::make_shared<Shared>();
    m_bar->setValue(0);
    m_bar->show();
    // Shows zero of zero until the first poll.
    m_progress->setText(describe(m_mode, {}));
    m_progress->show();
    m_poll->start();
    // The worker only writes into the shared counters; the timer shows them on this thread.
    BackupProgressFn progress = [shared = m_shared](const BackupProgress &p) {
        shared->bytesDone = p.bytesDone;
        shared->bytesTotal = p.bytesTotal;
        shared->filesDone = p.filesDone;
        shared->filesTotal = p.filesTotal;
    };
    auto running = runCaught(m_runner, file, folder, passphrase, std::move(progress));
    // runCaught keeps its by-value parameter in its own frame, so this local copy can be wiped as
    // soon as the task is created.
    sodium_memzero(passphrase.data(), std::size_t(passphrase.size()));
    // The callback runs only while this dialog still exists.
    QCoro::connect(std::move(running), this, [this](const Outcome &outcome) { finish(outcome.value, outcome.error); });
}

// Copies the four atomic counters into a plain BackupProgress on the GUI thread and sets the bar
// and the label from it.
void BackupDialog::showProgress()
{
    BackupProgress p;
    p.bytesDone = m_shared->bytesDone;
    p.bytesTotal = m_shared->bytesTotal;
    p.filesDone = m_shared->filesDone;
    p.filesTotal = m_shared->filesTotal;
    // The bar value is thousandths of the bytes done: 0 while the total is unknown, and capped at
    // 1000. For example, 250 of 1000 bytes gives 250 * 1000 / 1000 = 250, a quarter of the bar.
    m_bar->setValue(p.bytesTotal > 0 ? int(std::min<qint64>(1000, p.bytesDone * 1000 / p.bytesTotal)) : 0);
    m_progress->setText(describe(m_mode, p));
    // The bar's accessible description repeats the text, so a screen reader can read the counts.
    m_bar->setAccessibleDescription(m_progress->text());
}

void BackupDialog::finish(const BackupOutcome &outcome, const QString &error)
{
    // The poll stops first, then one last showProgress shows the final counts, which the timer may
    // not have caught.
    m_poll->stop();
    showProgress();
    // Re-enables the form on both paths, so after an error the user can correct the inputs and
    // start again.
    setBusy(false);
    if (!error.isEmpty()) {
        // On failure the bar and counts are hidden, and the passphrase fields keep their text for
        // a retry.
        m_bar->hide();
        m_progress->hide();
        return showError(error);
    }
    // On success the outcome is kept for outcome(), the passphrase fields are emptied, and
    // accept() closes the dialog.
    m_outcome = outcome;
    m_passphrase->clear();
    if (m_repeat)
        m_repeat->clear();
    accept();
}
