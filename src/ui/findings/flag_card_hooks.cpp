#include "ui/findings/flag_card_hooks.h"

#include <QMessageBox>
#include <QPushButton>

void FlagCardHooks::confirmWithDialog(
    QWidget *parent, const QString &title, const QString &text, std::function<void(bool)> done)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    auto *remove = box->addButton(QStringLiteral("Delete"), QMessageBox::AcceptRole);
    remove->setStyleSheet(QStringLiteral("QPushButton{background:#E53935;color:white;border:none;border-radius:6px;"
                                         "padding:6px 16px;font-weight:bold;}"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::finished, box, [box, remove, done] { done(box->clickedButton() == remove); });
    box->open();
}
