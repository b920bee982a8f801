/*
 * Offers two ways back when the keyring lacks the database key. The first is typing the recovery
 * code: this runs the CodeRunner through codeCaught and reports the result in the status label.
 * The second opens a restore BackupDialog, whose accepted outcome goes through
 * BackupCard::afterRestore into the same label. Both runners default to the program's own work
 * over the AppContext and can be replaced for tests. The dialog and its default code runner hold
 * the context by reference, so the context must outlive the dialog.
 */
#include "ui/settings/missing_key_dialog.h"

#include "base/app_exception.h"
#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"
#include "services/security/key_recovery.h"
#include "ui/settings/backup_card.h"
#include "ui/shell/app_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Awaits the runner for one code and answers an empty string on success or the exception's message
// on failure. This way no exception escapes a task whose result QCoro::connect only hands to a
// callback.
QCoro::Task<QString> codeCaught(MissingKeyDialog::CodeRunner runner, QString code)
{
    try {
        auto running = runner(code);
        co_await running;
    } catch (...) {
        co_return exceptionMessage(std::current_exception());
    }
    co_return QString();
}
} // namespace

MissingKeyDialog::MissingKeyDialog(const AppContext &context, const QString &databasePath, QWidget *parent)
    : QDialog(parent), m_context(context), m_restoreRunner(BackupCard::restoreRunner(context))
{
    // On each call, the default runner builds a KeyRecovery over the keychain and a
    // LocalVaultService made from the preferences, then awaits recover(code).
    m_codeRunner = [&context](QString code) -> QCoro::Task<void> {
        KeyRecovery recovery(context.keychain(), LocalVaultService(context.prefs()));
        auto recovering = recovery.recover(code);
        co_await recovering;
    };
    const QString title = QStringLiteral("The Database Key Is Missing");
    setObjectName(QStringLiteral("missingKeyDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    auto *heading = new QLabel(title, this);
    AppFonts::apply(heading, AppTypography::title, "title");
    column->addWidget(heading);
    auto *about = new QLabel(
        QStringLiteral(
            "The database %1 is encrypted, and this computer's keyring no longer holds its key (a "
            "reinstalled system, a new computer or a reset keyring do that). No new key was made, so the "
            "database is as it was. Type its recovery code to bring the key back, or restore a backup into an "
            "empty folder.")
            .arg(databasePath),
        this);
    about->setObjectName(QStringLiteral("missingKeyText"));
    about->setWordWrap(true);
    AppFonts::apply(about, AppTypography::body, "body");
    column->addWidget(about);

    auto *codeRow = new QHBoxLayout;
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("recoveryCodeEdit"));
    m_code->setAccessibleName(QStringLiteral("Recovery code"));
    m_code->setPlaceholderText(QStringLiteral("XXXX-XXXX-XXXX-…"));
    // The code shows while it is being typed and is masked once editing ends.
    m_code->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    m_useCode = new QPushButton(QStringLiteral("Use Recovery Code"), this);
    m_useCode->setObjectName(QStringLiteral("useRecoveryCode"));
    m_useCode->setProperty("variant", QStringLiteral("filled"));
    m_useCode->setAutoDefault(false);
    connect(m_useCode, &QPushButton::clicked, this, &MissingKeyDialog::useCode);
    // Return in the field and the button both lead to useCode, whose busy flag stops a second
    // check while one runs.
    connect(m_code, &QLineEdit::returnPressed, this, &MissingKeyDialog::useCode);
    codeRow->addWidget(m_code, 1);
    codeRow->addWidget(m_useCode);
    column->addLayout(codeRow);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("missingKeyStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->hide();
    column->addWidget(m_status);

    auto *warning = new QLabel(KeyRecovery::noWayBack(), this);
    warning->setObjectName(QStringLiteral("missingKeyNoWayBack"));
    warning->setWordWrap(true);
    AppFonts::apply(warning, AppTypography::label, "label");
    column->addWidget(warning);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *later = new QPushButton(QStringLiteral("Not Now"), this);
    later->setObjectName(QStringLiteral("missingKeyLater"));
    later->setProperty("variant", QStringLiteral("text"));
    later->setAutoDefault(false);
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    auto *restore = new QPushButton(QStringLiteral("Restore from backup…"), this);
    restore->setObjectName(QStringLiteral("missingKeyRestore"));
    restore->setProperty("variant", QStringLiteral("text"));
    restore->setAutoDefault(false);
    connect(restore, &QPushButton::clicked, this, &MissingKeyDialog::openRestore);
    buttons->addWidget(later);
    buttons->addWidget(restore);
    column->addLayout(buttons);
    // An explicit minimum width would override the layout's own, and a window is first shown at
    // its size hint, which does not give wrapped text the lines it needs: both are set from the
    // layout at the width the dialog opens with.
    // Polished first: the texts' fonts come with the style sheet.
    ensurePolished();
    // The dialog is at least 560 pixels wide, or the layout's own minimum when that is larger.
    setMinimumWidth(std::max(560, minimumSizeHint().width()));
    adjustSize();
    // Once shown, the wrapped text is measured at the width it got.
    QTimer::singleShot(0, this, [this] {
        // Each wrapped label gets, as its minimum height, the height its text needs at its actual
        // width, so the second adjustSize cannot squeeze it onto fewer lines.
        for (QLabel *label : findChildren<QLabel *>())
            if (label->wordWrap())
                label->setMinimumHeight(label->heightForWidth(label->width()));
        adjustSize();
    });
    m_code->setFocus();
}

QString MissingKeyDialog::statusText() const
{
    return m_status->isHidden() ? QString() : m_status->text();
}

void MissingKeyDialog::showStatus(const QString &text, bool error)
{
    m_status->setStyleSheet(
        error ? QStringLiteral("color:%1;").arg(AppTheme::colour(AppPalette::errorRed).name()) : QString());
    m_status->setText(text);
    m_status->setAccessibleDescription(text);
    m_status->show();
}

void MissingKeyDialog::useCode()
{
    const QString code = m_code->text().trimmed();
    // Ignored while a check runs, or when the field is empty or only spaces.
    if (m_busy || code.isEmpty())
        return;
    m_busy = true;
    m_useCode->setEnabled(false);
    QCoro::connect(codeCaught(m_codeRunner, code), this, [this](const QString &error) {
        m_busy = false;
        // The button comes back for a retry after an error. On success it is disabled again along
        // with the field, since the key is stored and the message asks for a restart.
        m_useCode->setEnabled(true);
        if (!error.isEmpty())
            return showStatus(error, true);
        m_code->clear();
        m_code->setEnabled(false);
        m_useCode->setEnabled(false);
        showStatus(
            QStringLiteral("The database key is back in the keyring. Restart the app to open your documents."), false);
    });
}

void MissingKeyDialog::openRestore()
{
    // Opens at most one restore dialog. m_restore is a QPointer and the dialog deletes itself on
    // close, so the pointer turns null and a later click opens a new one.
    if (m_restore)
        return;
    m_restore = new BackupDialog(BackupDialog::Mode::Restore, m_restoreRunner, this);
    m_restore->setAttribute(Qt::WA_DeleteOnClose);
    // When the restore succeeds, the dialog's outcome is turned into status text by afterRestore,
    // which also makes the restored folder the root folder.
    connect(m_restore, &QDialog::accepted, this, [this, dialog = m_restore.data()] {
        showStatus(BackupCard::afterRestore(m_context, dialog->outcome()), false);
    });
    // open() shows the dialog window-modal and returns at once, so the accepted handler runs
    // later.
    m_restore->open();
}
