/*
 * Builds the modal information dialogs. One variant lists one item's details as selectable
 * plain-text lines; the other lists file names under a title. Both variants share the same window
 * setup and end with addCloseButton, which appends to the layout already created. showFor and
 * showFiles are coroutines: they create the dialog, open it without blocking, await
 * DialogWaiter::finished, then delete it later if it still exists.
 */
#include "ui/documents/file_info_dialog.h"

#include "base/display_format.h"
#include "design_system/app_fonts.h"
#include "models/parsed_fields.h"
#include "ui/controls/dialog_backdrop.h"
#include "ui/controls/dialog_waiter.h"
#include "ui/documents/file_item_texts.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain text so names containing markup characters show literally. Wrapping keeps long paths
// inside the 420 minimum width, and mouse selection lets the user copy the text.
QLabel *selectableLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString dollars(qint64 cents)
{
    return DisplayFormat::money(cents);
}

} // namespace

QStringList FileInfoDialog::detailLines(const FileItem &item)
{
    // The five lines always appear in this order; the parsed section is appended only when the
    // item has parsed fields.
    QStringList lines {
        QStringLiteral("Path: ") + item.path(),
        QStringLiteral("Type: ") + item.type(),
        QStringLiteral("Service date: ") + FileItemTexts::serviceDate(item.serviceDate()),
        QStringLiteral("Added: ") + DisplayFormat::dateTime(item.uploadDate()),
        QStringLiteral("Views: ") + QString::number(item.views()),
    };
    // The constructor recognises the exact "Parsed:" string to insert a divider and bold heading,
    // so both places must change together.
    if (const auto &parsed = item.parsed()) {
        lines << QStringLiteral("Parsed:");
        // Each parsed field is listed only when it was read.
        if (parsed->provider())
            lines << QStringLiteral("Provider: ") + *parsed->provider();
        if (parsed->codeType())
            lines << QStringLiteral("Code system: ") + *parsed->codeType();
        if (parsed->codes())
            lines << QStringLiteral("Codes: ") + *parsed->codes();
        if (parsed->amountCents())
            lines << QStringLiteral("Amount: ") + dollars(*parsed->amountCents());
    }
    return lines;
}

FileInfoDialog::FileInfoDialog(const FileItem &item, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fileInfoDialog"));
    setWindowTitle(item.name());
    setAccessibleName(item.name());
    setModal(true);
    DialogBackdrop::attach(this);
    setMinimumWidth(420);
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(item.name(), this);
    title->setTextFormat(Qt::PlainText);
    AppFonts::apply(title, AppTypography::title, "title");
    column->addWidget(title);
    for (const QString &line : detailLines(item)) {
        // Must match the heading string produced by detailLines exactly, or the divider and bold
        // heading are lost.
        if (line == QLatin1String("Parsed:")) {
            auto *divider = new QFrame(this);
            divider->setProperty("role", QStringLiteral("divider"));
            column->addWidget(divider);
            auto *heading = selectableLine(line, this);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            column->addWidget(heading);
            continue;
        }
        column->addWidget(selectableLine(line, this));
    }
    // Added last so the button sits below every line.
    addCloseButton();
}

FileInfoDialog::FileInfoDialog(const QStringList &files, const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fileInfoDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    DialogBackdrop::attach(this);
    setMinimumWidth(420);
    auto *column = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    AppFonts::apply(heading, AppTypography::title, "title");
    column->addWidget(heading);
    for (const QString &file : files)
        column->addWidget(selectableLine(QFileInfo(file).fileName(), this));
    addCloseButton();
}

void FileInfoDialog::addCloseButton()
{
    auto *buttons = new QDialogButtonBox(this);
    // RejectRole makes Close behave like Escape, both ending through reject().
    auto *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("fileInfoClose"));
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout()->addWidget(buttons);
}

QCoro::Task<void> FileInfoDialog::showFor(QWidget *parent, FileItem item)
{
    // A QPointer because the dialog has a parent and can be destroyed while the coroutine is
    // suspended. It is checked before deleteLater.
    QPointer<FileInfoDialog> dialog = new FileInfoDialog(item, parent);
    dialog->open();
    // Created after open() so the wait covers the dialog that is now showing.
    auto wait = DialogWaiter::finished(dialog);
    co_await wait;
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<void> FileInfoDialog::showFiles(QWidget *parent, QStringList files, QString title)
{
    QPointer<FileInfoDialog> dialog = new FileInfoDialog(files, title, parent);
    dialog->open();
    auto wait = DialogWaiter::finished(dialog);
    co_await wait;
    if (dialog)
        dialog->deleteLater();
}
