/*
 * Shows a recovery code in large fixed-width type, four dash-separated groups to a line, together
 * with the warning from KeyRecovery, and offers to save it as a PDF sheet. savePdf asks the picker
 * for a path and hands the path and code to the SheetWriter task. That task answers an error text,
 * empty on success, and the status label then shows either where the sheet went or why it failed.
 * The save button stays disabled while a write runs, so writes do not overlap.
 */
#include "ui/settings/recovery_code_dialog.h"

#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"
#include "services/security/key_recovery.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RecoveryCodeDialog::RecoveryCodeDialog(const QString &code, SheetWriter writer, QWidget *parent)
    : QDialog(parent), m_code(code), m_writer(std::move(writer))
{
    setObjectName(QStringLiteral("recoveryCodeDialog"));
    setWindowTitle(QStringLiteral("Recovery Code"));
    setAccessibleName(QStringLiteral("Recovery Code"));
    setModal(true);
    setMinimumWidth(520);
    // The default picker is a save dialog for a PDF; an empty answer means cancelled.
    m_pdfPicker = [](QWidget *p) {
        return QFileDialog::getSaveFileName(p, QStringLiteral("Save Recovery Sheet"),
            QStringLiteral("Tallywick recovery code.pdf"), QStringLiteral("PDF (*.pdf)"));
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    auto *heading = new QLabel(QStringLiteral("Recovery Code"), this);
    AppFonts::apply(heading, AppTypography::title, "title");
    column->addWidget(heading);
    auto *about = new QLabel(QStringLiteral("This code is the key of your database. If this computer's keyring ever "
                                            "loses the key, the code brings it back. Write it down or save the sheet "
                                            "and print it; keep it away from the computer."),
        this);
    about->setWordWrap(true);
    AppFonts::apply(about, AppTypography::body, "body");
    column->addWidget(about);

    // Four groups to a line, in a fixed-width face, so that 0 and O, 1 and I read apart.
    QStringList groups = code.split(QLatin1Char('-'));
    QStringList lines;
    // Steps through the groups four at a time, and mid returns fewer at the end. For example, six
    // groups g1 to g6 make the lines "g1  g2  g3  g4" and "g5  g6". A code with no dashes becomes
    // one group on one line.
    for (qsizetype i = 0; i < groups.size(); i += 4)
        lines << groups.mid(i, 4).join(QStringLiteral("  "));
    auto *shown = new QLabel(lines.join(QLatin1Char('\n')), this);
    shown->setObjectName(QStringLiteral("recoveryCodeText"));
    shown->setAccessibleName(QStringLiteral("Recovery code"));
    // The accessible description keeps the code in its original form, without the line breaks and
    // double spaces of the shown text.
    shown->setAccessibleDescription(code);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(15);
    mono.setBold(true);
    shown->setFont(mono);
    shown->setAlignment(Qt::AlignCenter);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setProperty("role", QStringLiteral("pathBox"));
    shown->setContentsMargins(16, 14, 16, 14);
    column->addWidget(shown);

    auto *warning = new QLabel(KeyRecovery::noWayBack(), this);
    warning->setObjectName(QStringLiteral("recoveryNoWayBack"));
    warning->setWordWrap(true);
    AppFonts::apply(warning, AppTypography::label, "label");
    column->addWidget(warning);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("recoverySheetStatus"));
    m_status->setWordWrap(true);
    m_status->hide();
    column->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_save = new QPushButton(QStringLiteral("Save as PDF…"), this);
    m_save->setObjectName(QStringLiteral("saveRecoverySheet"));
    m_save->setProperty("variant", QStringLiteral("text"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &RecoveryCodeDialog::savePdf);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeRecoveryCode"));
    close->setProperty("variant", QStringLiteral("filled"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_save);
    buttons->addWidget(close);
    column->addLayout(buttons);
    // Focus starts on Close, the default button, so Enter closes the dialog rather than opening
    // the save picker.
    close->setFocus();
}

QString RecoveryCodeDialog::statusText() const
{
    // Answers empty until a save has been tried.
    return m_status->isHidden() ? QString() : m_status->text();
}

void RecoveryCodeDialog::savePdf()
{
    const QString path = m_pdfPicker(this);
    // A cancelled picker writes nothing and leaves the status as it was.
    if (path.isEmpty())
        return;
    // Stays disabled until the write answers, so a second click cannot start an overlapping write.
    m_save->setEnabled(false);
    auto writing = m_writer(path, m_code);
    QCoro::connect(std::move(writing), this, [this, path](const QString &error) {
        m_save->setEnabled(true);
        // An empty error means the sheet was saved. On success the style is reset to plain, so a
        // red left by an earlier failure does not stay.
        m_status->setText(error.isEmpty() ? QStringLiteral("Saved to %1. Print it and keep it safe.").arg(path)
                                          : QStringLiteral("The sheet could not be saved: ") + error);
        m_status->setStyleSheet(error.isEmpty()
                ? QString()
                : QStringLiteral("color:%1;").arg(AppTheme::colour(AppPalette::errorRed).name()));
        m_status->show();
    });
}
