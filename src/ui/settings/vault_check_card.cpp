/*
 * Builds the settings card that runs a vault check or repair and shows its report as text. A click
 * calls start, which disables both buttons and launches the runner through runCaught. The QCoro
 * continuation then calls finish, which re-enables them and shows either the described report or
 * the error. The runner is a replaceable std::function; by default it builds a fresh
 * VaultCheckService from the context for each run. m_busy keeps to one run at a time.
 */
#include "ui/settings/vault_check_card.h"

#include "base/app_exception.h"
#include "database/app_database.h"
#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "services/documents/file_item_service.h"
#include "services/ocr/ocr_service.h"
#include "services/security/keychain_service.h"
#include "ui/settings/settings_card_frame.h"
#include "ui/shell/app_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// What one run hands back: the report, or an error text when the run threw, in which case the
// report stays default-constructed.
struct Outcome {
    VaultCheckReport report;
    QString error;
};

// Failures come back as text: an exception may not leave a task nobody awaits.
QCoro::Task<Outcome> runCaught(VaultCheckCard::Runner runner, bool repair)
{
    Outcome outcome;
    try {
        // Calling the runner sits inside the try too, so a throw while creating the task is caught
        // the same way as one while it runs.
        auto running = runner(repair);
        outcome.report = co_await running;
    } catch (...) {
        outcome.error = exceptionDisplayText(std::current_exception());
    }
    co_return outcome;
}

// Formats a count with singular or plural wording: plural(1, "file belongs", "files belong") gives
// "1 file belongs", and a count of 3 gives "3 files belong".
QString plural(qsizetype n, const char *one, const char *many)
{
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}
} // namespace

VaultCheckCard::VaultCheckCard(const AppContext &context, bool isDarkMode, QWidget *parent) : QFrame(parent)
{
    // The context outlives the windows built over it.
    m_runner = [&context](bool repair) -> QCoro::Task<VaultCheckReport> {
        // A new service per run, over a new vault view of the preferences and a new OCR service,
        // so nothing is kept between runs.
        VaultCheckService service(context.database(), context.fileItems(), context.keychain(),
            LocalVaultService(context.prefs()), context.makeOcrService());
        // Only one of the two operations is started; the service is a local of this coroutine and
        // lives until its result has been awaited.
        auto running = repair ? service.repair() : service.check();
        co_return co_await running;
    };

    const SettingsCardFrame frame = SettingsCardFrame::build(this, QStringLiteral("settingsVaultCheckCard"),
        QStringLiteral("Vault Check"), AppIcons::verifiedUser, isDarkMode);
    QVBoxLayout *column = frame.column;
    const QColor text = frame.text;

    auto *about
        = frame.explanation(QStringLiteral("Check the database and the stored copies: the database's integrity, "
                                           "documents whose file is missing, files that belong to no document, and "
                                           "whether the database key is in the keyring. Repair files orphaned copies "
                                           "back as documents."),
            this);
    column->addWidget(about);

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("vaultCheckResult"));
    m_result->setAccessibleName(QStringLiteral("Vault check result"));
    m_result->setFont(AppFonts::font(AppTypography::body, 13, 500));
    m_result->setStyleSheet(QStringLiteral("color:%1;").arg(text.name(QColor::HexArgb)));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until the first run starts, so an unused card shows no empty result line.
    m_result->hide();
    column->addWidget(m_result);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_check = new QPushButton(QStringLiteral("Check Vault"), this);
    m_check->setObjectName(QStringLiteral("checkVaultButton"));
    m_check->setAccessibleName(QStringLiteral("Check Vault"));
    m_check->setProperty("variant", QStringLiteral("filled"));
    m_check->setCursor(Qt::PointingHandCursor);
    m_check->setFont(AppFonts::font(AppTypography::label, 13, 600));
    connect(m_check, &QPushButton::clicked, this, [this] { start(false); });
    m_repair = new QPushButton(QStringLiteral("Repair"), this);
    m_repair->setObjectName(QStringLiteral("repairVaultButton"));
    m_repair->setAccessibleName(QStringLiteral("Repair Vault"));
    m_repair->setProperty("variant", QStringLiteral("text"));
    m_repair->setCursor(Qt::PointingHandCursor);
    m_repair->setFont(AppFonts::font(AppTypography::label, 13, 600));
    connect(m_repair, &QPushButton::clicked, this, [this] { start(true); });
    buttons->addWidget(m_check);
    buttons->addWidget(m_repair);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

QString VaultCheckCard::resultText() const
{
    return m_result->text();
}

void VaultCheckCard::start(bool repair)
{
    // A second click, or a call from code, while a run is in flight returns here without starting
    // another.
    if (m_busy)
        return;
    m_busy = true;
    m_check->setEnabled(false);
    m_repair->setEnabled(false);
    // The placeholder replaces any earlier report until finish writes the new one.
    m_result->setText(repair ? QStringLiteral("Repairing…") : QStringLiteral("Checking…"));
    m_result->show();
    // The callback runs only while this card still exists.
    QCoro::connect(runCaught(m_runner, repair), this,
        [this, repair](const Outcome &outcome) { finish(outcome.report, outcome.error, repair); });
}

void VaultCheckCard::finish(const VaultCheckReport &report, const QString &error, bool repair)
{
    m_busy = false;
    m_check->setEnabled(true);
    m_repair->setEnabled(true);
    // An error takes precedence over the report: a failed run shows "The check failed: " followed
    // by the exception text, and the report is not described.
    m_result->setText(error.isEmpty() ? describe(report, repair) : QStringLiteral("The check failed: ") + error);
    // The accessible description follows the shown text so screen readers get the result.
    m_result->setAccessibleDescription(m_result->text());
}

QString VaultCheckCard::describe(const VaultCheckReport &report, bool repaired)
{
    QStringList lines;
    if (repaired)
        lines << report.actions;
    // A clean report returns early, so the problem lines below are added only when something is
    // wrong; after a repair, the action lines still come before the all-clear line.
    if (report.clean()) {
        lines << QStringLiteral("Everything is in order: the database is intact, every document has its file and "
                                "every file its document.");
        return lines.join(QLatin1Char('\n'));
    }
    if (!report.integrityOk)
        lines << QStringLiteral("Database: ") + report.integrity;
    // keyStatus is a string: "missing" and "present" are the two expected answers, and any other
    // value is shown as the keyring's read error.
    if (report.keyStatus == QLatin1String("missing"))
        lines << QStringLiteral(
            "The database key is not in the keyring. Restore it from a backup of this account's keyring.");
    else if (report.keyStatus != QLatin1String("present"))
        lines << QStringLiteral("The keyring could not be read (") + report.keyStatus
                + QStringLiteral("). Unlock it and check again.");
    if (!report.missingFiles.isEmpty())
        lines << plural(report.missingFiles.size(), "document has", "documents have")
                + QStringLiteral(" no file in the vault any more.");
    if (!report.outsideVault.isEmpty())
        lines << plural(report.outsideVault.size(), "document keeps its file", "documents keep their files")
                + QStringLiteral(" outside the vault, where backups do not reach.");
    if (!report.orphanFiles.isEmpty())
        lines << plural(report.orphanFiles.size(), "file belongs", "files belong")
                + QStringLiteral(" to no document. Repair files them back.");
    if (!report.partialCopies.isEmpty())
        lines << plural(report.partialCopies.size(), "copy was", "copies were")
                + QStringLiteral(" cut short. Repair removes them; the originals are untouched.");
    // hiddenRows is a plain count rather than a list, hence the test against zero.
    if (report.hiddenRows > 0)
        lines << plural(report.hiddenRows, "document is", "documents are")
                + QStringLiteral(" out of the lists' reach.");
    return lines.join(QLatin1Char('\n'));
}
