/*
 * Builds a modal dialog with a spinner and a line of text and no close button. closeEvent refuses
 * every close until finish sets m_finishing; finish then hides the dialog and schedules its
 * deletion.
 */
#include "ui/controls/progress_dialog.h"

#include "design_system/app_fonts.h"
#include "ui/controls/circular_progress.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>

ProgressDialog::ProgressDialog(const QString &text, QWidget *parent) : QDialog(parent), m_text(text)
{
    setObjectName(QStringLiteral("progressDialog"));
    setWindowTitle(text);
    setAccessibleName(text);
    setModal(true);
    // Removes the title bar close button; closeEvent and the empty reject block the other ways of
    // closing.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(28, 24, 28, 24);
    row->setSpacing(20);
    auto *spinner = new CircularProgress(this);
    spinner->setAccessibleName(QStringLiteral("Busy"));
    row->addWidget(spinner);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("progressDialogText"));
    AppFonts::apply(label, AppTypography::body, "body");
    row->addWidget(label);
}

void ProgressDialog::closeEvent(QCloseEvent *event)
{
    // Only the owner closes it.
    if (m_finishing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void ProgressDialog::finish()
{
    // Set first so that closeEvent accepts any close event arriving from here on.
    m_finishing = true;
    hide();
    deleteLater();
}
