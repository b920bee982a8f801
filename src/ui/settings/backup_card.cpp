/*
 * Builds the settings card for backing up the encrypted vault, restoring it and showing the
 * recovery code. The static helpers turn an AppContext into coroutine callables, each making a
 * fresh BackupService or KeyRecovery per call, and the card stores these and hands them to its
 * dialogs. A dialog opens without blocking, deletes itself on close, and on acceptance its outcome
 * becomes text in the result label, which stays hidden until first used. The recovery code is
 * fetched asynchronously first, and any error is shown in red in that label instead.
 */
#include "ui/settings/backup_card.h"

#include "base/app_exception.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "services/backup/backup_service.h"
#include "services/security/key_recovery.h"
#include "services/security/recovery_sheet.h"
#include "ui/controls/dialog_waiter.h"
#include "ui/settings/settings_card_frame.h"
#include "ui/shell/app_context.h"

#include <QCoro/QCoroFuture>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {
struct CodeOutcome {
    QString code;
    QString error;
};

// Any exception, whether from calling the source or from awaiting it, becomes an error message, so
// the caller always receives an outcome rather than an exception.
QCoro::Task<CodeOutcome> codeCaught(BackupCard::CodeSource source)
{
    CodeOutcome outcome;
    try {
        auto asking = source();
        outcome.code = co_await asking;
    } catch (...) {
        outcome.error = exceptionMessage(std::current_exception());
    }
    co_return outcome;
}

QPushButton *cardButton(const QString &text, const QString &name, const char *variant, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // The accessible name is the same as the visible text, and the variant name is stored as a
    // property.
    button->setAccessibleName(text);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFonts::font(AppTypography::label, 13, 600));
    return button;
}
} // namespace

BackupDialog::Runner BackupCard::backupRunner(const AppContext &context)
{
    // The context is captured by reference, so it must outlive the runner; the folder argument is
    // ignored for a backup.
    return [&context](
               QString file, QString, QByteArray passphrase, BackupProgressFn progress) -> QCoro::Task<BackupOutcome> {
        // The service is a local of the coroutine, so it stays alive across the await below.
        BackupService service(context.database(), context.keychain(), LocalVaultService(context.prefs()));
        auto running = service.backup(file, passphrase, std::move(progress));
        co_return co_await running;
    };
}

BackupDialog::Runner BackupCard::restoreRunner(const AppContext &context)
{
    return [&context](QString file, QString folder, QByteArray passphrase,
               BackupProgressFn progress) -> QCoro::Task<BackupOutcome> {
        BackupService service(context.database(), context.keychain(), LocalVaultService(context.prefs()));
        // The runner receives file, folder, passphrase, but restore takes them in the order file,
        // passphrase, folder.
        auto running = service.restore(file, passphrase, folder, std::move(progress));
        co_return co_await running;
    };
}

RecoveryCodeDialog::SheetWriter BackupCard::sheetWriter(const AppContext &context)
{
    return [&context](QString path, QString code) -> QCoro::Task<QString> {
        // The database path is resolved on the calling thread and then copied into the worker
        // together with the path and the code.
        const QString database = KeyRecovery(context.keychain(), LocalVaultService(context.prefs())).databasePath();
        // A page of text, but drawn off the user-interface thread all the same.
        auto writing = QtConcurrent::run([path, code, database]() -> QString {
            try {
                RecoverySheet::write(path, code, database, QDate::currentDate());
                // An empty string means success; otherwise the caught exception's message is
                // returned.
                return {};
            } catch (...) {
                return exceptionMessage(std::current_exception());
            }
        });
        co_return co_await writing;
    };
}

QString BackupCard::afterRestore(const AppContext &context, const BackupOutcome &outcome)
{
    PrefsService prefs = context.prefs();
    // C-locale formatting keeps the size text independent of the user's locale; for example, 1536
    // bytes gives "1.50 KiB".
    const QString size = QLocale::c().formattedDataSize(outcome.bytes);
    // If the restored folder cannot be set as the root override, the message asks the user to
    // choose it; either way a restart is needed.
    if (!prefs.setRootDirOverride(outcome.path))
        return QStringLiteral(
            "Restored %1 files (%2) into %3. Choose it as the root folder and restart the app to use it.")
            .arg(outcome.files)
            .arg(size, outcome.path);
    return QStringLiteral("Restored %1 files (%2) into %3, now the root folder. Restart the app to open it.")
        .arg(outcome.files)
        .arg(size, outcome.path);
}

BackupCard::BackupCard(const AppContext &context, bool isDarkMode, QWidget *parent)
    : QFrame(parent),
      m_context(context),
      m_backup(backupRunner(context)),
      m_restore(restoreRunner(context)),
      m_isDark(isDarkMode)
{
    // The default code source builds a new KeyRecovery for each request, so nothing is held
    // between requests.
    m_codeSource = [&context]() -> QCoro::Task<QString> {
        KeyRecovery recovery(context.keychain(), LocalVaultService(context.prefs()));
        auto asking = recovery.code();
        co_return co_await asking;
    };

    const SettingsCardFrame frame = SettingsCardFrame::build(
        this, QStringLiteral("settingsBackupCard"), QStringLiteral("Backup & Recovery"), AppIcons::folder, isDarkMode);
    QVBoxLayout *column = frame.column;

    auto *about = frame.explanation(
        QStringLiteral("Everything you entered lives in one encrypted database whose key is kept in "
                       "this computer's keyring. Back the vault up into one file protected by a "
                       "passphrase, and keep the recovery code on paper: ")
            + KeyRecovery::noWayBack(),
        this);
    about->setObjectName(QStringLiteral("backupCardText"));
    column->addWidget(about);

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("backupCardResult"));
    m_result->setAccessibleName(QStringLiteral("Backup result"));
    m_result->setFont(AppFonts::font(AppTypography::body, 13, 500));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_result->hide();
    column->addWidget(m_result);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *backup = cardButton(QStringLiteral("Back up…"), QStringLiteral("backupButton"), "filled", this);
    connect(backup, &QPushButton::clicked, this, &BackupCard::openBackup);
    auto *restore = cardButton(QStringLiteral("Restore from backup…"), QStringLiteral("restoreButton"), "text", this);
    connect(restore, &QPushButton::clicked, this, &BackupCard::openRestore);
    auto *code = cardButton(QStringLiteral("Show Recovery Code…"), QStringLiteral("recoveryCodeButton"), "text", this);
    connect(code, &QPushButton::clicked, this, &BackupCard::showRecoveryCode);
    buttons->addWidget(backup);
    buttons->addWidget(restore);
    buttons->addWidget(code);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

QString BackupCard::resultText() const
{
    // Returns an empty string until the first result is shown, because the label starts hidden.
    return m_result->isHidden() ? QString() : m_result->text();
}

void BackupCard::showResult(const QString &text, bool error)
{
    const QColor colour
        = error ? AppTheme::colour(AppPalette::errorRed) : (m_isDark ? QColor(Qt::white) : QColor(0, 0, 0, 222));
    m_result->setStyleSheet(QStringLiteral("color:%1;").arg(colour.name(QColor::HexArgb)));
    m_result->setText(text);
    m_result->setAccessibleDescription(text);
    m_result->show();
}

void BackupCard::openBackup()
{
    openDialogOf(BackupDialog::Mode::Backup);
}

void BackupCard::openRestore()
{
    openDialogOf(BackupDialog::Mode::Restore);
}

void BackupCard::openDialogOf(BackupDialog::Mode mode)
{
    // While a dialog is open, further clicks are ignored; WA_DeleteOnClose frees the dialog when
    // it closes.
    if (m_dialog)
        return;
    m_dialog = new BackupDialog(mode, mode == BackupDialog::Mode::Backup ? m_backup : m_restore, this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog's raw pointer is captured so the handler reads the outcome from the dialog that
    // emitted accepted.
    connect(m_dialog, &QDialog::accepted, this, [this, mode, dialog = m_dialog.data()] {
        const BackupOutcome outcome = dialog->outcome();
        if (mode == BackupDialog::Mode::Backup)
            showResult(QStringLiteral("Backup written: %1 (%2 files, %3).")
                           .arg(outcome.path)
                           .arg(outcome.files)
                           .arg(QLocale::c().formattedDataSize(outcome.bytes)),
                false);
        else
            showResult(afterRestore(m_context, outcome), false);
    });
    m_dialog->open();
}

void BackupCard::showRecoveryCode()
{
    if (m_codeDialog)
        return;
    // The result arrives later, with this card as context. The guard is checked again because a
    // second click during the fetch starts another fetch, and only the first result to arrive
    // opens a dialog.
    QCoro::connect(codeCaught(m_codeSource), this, [this](const CodeOutcome &outcome) {
        if (!outcome.error.isEmpty())
            return showResult(QStringLiteral("The recovery code cannot be shown: ") + outcome.error, true);
        if (m_codeDialog)
            return;
        m_codeDialog = new RecoveryCodeDialog(outcome.code, sheetWriter(m_context), this);
        m_codeDialog->setAttribute(Qt::WA_DeleteOnClose);
        m_codeDialog->open();
    });
}
