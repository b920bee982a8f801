/*
 * Builds a modal form over one FileItem's parsed fields and turns what the user changed into a
 * DocumentEdit. addRow() lays out each labelled field and records its starting text. save()
 * compares every editor with that text and passes only the changed values to
 * DocumentEdit::assign(). It then either shows the first rejection or accepts with the edit. ask()
 * opens the dialog without blocking, awaits its closing through DialogWaiter and gives the answer
 * only when the dialog was accepted.
 */
#include "ui/editing/edit_details_dialog.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/controls/dialog_backdrop.h"
#include "ui/controls/dialog_waiter.h"
#include "ui/intake/date_picker_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kYours = QStringLiteral("corrected by you");

QString kindText(DocumentKind kind)
{
    return kind == DocumentKind::Eob ? QStringLiteral("EOB (Explanation of Benefits)") : QStringLiteral("Bill");
}

// Returns the value that is compared and saved: a line edit's text, or a combo box's item data
// rather than its shown text. So "Not set" reads as empty, and the kind reads as its DocumentKinds
// name. Any other widget reads as empty.
QString fieldText(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return combo->currentData().toString();
    return {};
}

QLineEdit *lineEdit(const QString &name, const QString &accessibleName, const QString &text, const QString &placeholder,
    QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setAccessibleName(accessibleName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

EditDetailsDialog::EditDetailsDialog(const FileItem &item, QWidget *parent) : QDialog(parent), m_item(item)
{
    setObjectName(QStringLiteral("editDetailsDialog"));
    setWindowTitle(QStringLiteral("Edit details"));
    setAccessibleName(QStringLiteral("Edit details"));
    setAccessibleDescription(QStringLiteral("Correct what was read from ") + item.name()
        + QStringLiteral(". What you change here stays as you enter it."));
    setModal(true);
    setMinimumWidth(460);
    resize(560, 560);

    const bool dark = AppTheme::isDark();
    // An item without parsed fields fills the form from a default ParsedFields.
    const ParsedFields parsed = item.parsed().value_or(ParsedFields());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto *heading = new QLabel(QStringLiteral("Edit details"), this);
    AppFonts::apply(heading, AppTypography::title, "title");
    column->addWidget(heading);
    auto *intro = new QLabel(QStringLiteral("Correct what was read from ") + item.name()
            + QStringLiteral(". What you change here stays as you enter it: reading the document again "
                             "does not replace it, and the next audit uses it."),
        this);
    intro->setObjectName(QStringLiteral("editIntro"));
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::PlainText);
    AppFonts::apply(intro, AppTypography::body, "muted");
    column->addWidget(intro);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);

    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("editKind"));
    m_kind->setAccessibleName(QStringLiteral("Document type"));
    m_kind->addItem(kindText(DocumentKind::Bill), DocumentKinds::name(DocumentKind::Bill));
    m_kind->addItem(kindText(DocumentKind::Eob), DocumentKinds::name(DocumentKind::Eob));
    // Bill is item 0 and EOB is item 1, in the order the items were added above.
    m_kind->setCurrentIndex(item.isEob() ? 1 : 0);
    addRow(grid, 0, QStringLiteral("Document type"), m_kind, m_kind, DocumentEdit::kKind);

    auto *dateBox = new QWidget(this);
    auto *dateRow = new QHBoxLayout(dateBox);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(6);
    m_date = lineEdit(QStringLiteral("editServiceDate"), QStringLiteral("Service date"),
        item.serviceDate().toString(Qt::ISODate), QStringLiteral("YYYY-MM-DD"), dateBox);
    m_date->setAccessibleDescription(QStringLiteral("Written as year, month, day: 2024-03-15"));
    dateRow->addWidget(m_date, 1);
    m_pickDate = new QToolButton(dateBox);
    m_pickDate->setObjectName(QStringLiteral("editPickDate"));
    m_pickDate->setIcon(AppIcons::icon(AppIcons::calendarToday, AppTheme::brand(dark), 18));
    m_pickDate->setToolTip(QStringLiteral("Choose the service date"));
    m_pickDate->setAccessibleName(QStringLiteral("Choose the service date"));
    m_pickDate->setFocusPolicy(Qt::StrongFocus);
    connect(m_pickDate, &QToolButton::clicked, this, &EditDetailsDialog::chooseDate);
    dateRow->addWidget(m_pickDate);
    addRow(grid, 1, QStringLiteral("Service date"), dateBox, m_date, DocumentEdit::kServiceDate);

    m_provider = lineEdit(QStringLiteral("editProvider"), QStringLiteral("Provider"),
        parsed.provider().value_or(QString()), QStringLiteral("e.g., City Hospital, Dr. Smith"), this);
    addRow(grid, 2, QStringLiteral("Provider"), m_provider, m_provider, DocumentEdit::kProvider);

    m_amount = lineEdit(QStringLiteral("editAmount"), QStringLiteral("Amount in dollars"),
        DocumentEdit::amountText(parsed.amountCents()), QStringLiteral("0.00"), this);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addRow(grid, 3, QStringLiteral("Amount ($)"), m_amount, m_amount, DocumentEdit::kAmount);
    // addRow() puts each label in column 0, so this fetches the amount label for showKindLabels().
    // It must be set before the first showKindLabels() call below.
    m_amountLabel = qobject_cast<QLabel *>(grid->itemAtPosition(3, 0)->widget());

    m_amountDue = lineEdit(QStringLiteral("editAmountDue"), QStringLiteral("Amount due in dollars"),
        DocumentEdit::amountText(parsed.amountDueCents()), QStringLiteral("0.00"), this);
    m_amountDue->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addRow(grid, 4, QStringLiteral("Amount due ($)"), m_amountDue, m_amountDue, DocumentEdit::kAmountDue);

    m_codeType = new QComboBox(this);
    m_codeType->setObjectName(QStringLiteral("editCodeType"));
    m_codeType->setAccessibleName(QStringLiteral("Code type"));
    m_codeType->addItem(QStringLiteral("Not set"), QString());
    for (const char *type : {"CPT", "HCPCS", "DRG", "OTHER"})
        m_codeType->addItem(QString::fromLatin1(type), QString::fromLatin1(type));
    // The stored type is upper-cased before matching, so "cpt" selects CPT. With no stored type an
    // empty string is looked up, which matches Not set.
    const int typeIndex = m_codeType->findData(parsed.codeType().value_or(QString()).toUpper());
    if (typeIndex < 0 && parsed.codeType()) // a stored type the list does not offer stays shown
        m_codeType->addItem(*parsed.codeType(), *parsed.codeType());
    // typeIndex is negative only after the unmatched stored type was appended, so count() - 1
    // selects that item.
    m_codeType->setCurrentIndex(typeIndex >= 0 ? typeIndex : m_codeType->count() - 1);
    addRow(grid, 5, QStringLiteral("Code type"), m_codeType, m_codeType, DocumentEdit::kCodeType);

    m_codes = lineEdit(QStringLiteral("editCodes"), QStringLiteral("Procedure codes"),
        parsed.codes().value_or(QString()), QStringLiteral("e.g., 99213, 80053"), this);
    addRow(grid, 6, QStringLiteral("Codes"), m_codes, m_codes, DocumentEdit::kCodes);

    m_description = lineEdit(QStringLiteral("editDescription"), QStringLiteral("What was it for"),
        parsed.description().value_or(QString()), QStringLiteral("e.g., Knee surgery"), this);
    addRow(grid, 7, QStringLiteral("What was it for"), m_description, m_description, DocumentEdit::kDescription);
    column->addLayout(grid);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("editError"));
    m_error->setAccessibleName(QStringLiteral("Problem"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(
        QStringLiteral("color:%1;").arg(AppTheme::colour(dark ? 0xFFFF8A80 : AppPalette::errorRed).name()));
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("editCancel"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    // Without auto-default, Enter keeps triggering Save even while Cancel has focus.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(QStringLiteral("Save changes"), this);
    m_save->setObjectName(QStringLiteral("editSave"));
    m_save->setProperty("variant", QStringLiteral("filled"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &EditDetailsDialog::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // The amount label follows the chosen kind, and the direct call sets it for the starting kind.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { showKindLabels(); });
    showKindLabels();
    setTabOrder(m_kind, m_date);
    setTabOrder(m_date, m_pickDate);
    setTabOrder(m_pickDate, m_provider);
    setTabOrder(m_provider, m_amount);
    setTabOrder(m_amount, m_amountDue);
    setTabOrder(m_amountDue, m_codeType);
    setTabOrder(m_codeType, m_codes);
    setTabOrder(m_codes, m_description);
    setTabOrder(m_description, m_cancel);
    setTabOrder(m_cancel, m_save);
    m_provider->setFocus();
    DialogBackdrop::attach(this);
}

void EditDetailsDialog::addRow(
    QGridLayout *grid, int row, const QString &label, QWidget *field, QWidget *editor, const QString &userField)
{
    // A row is marked as the user's only when parsed fields exist and name this field as user-set.
    const bool yours = m_item.parsed() && m_item.parsed()->isUserField(userField);
    auto *name = new QLabel(label, this);
    name->setObjectName(QStringLiteral("editLabel"));
    AppFonts::apply(name, AppTypography::body, "body");
    QWidget *focusTarget = editor;
    // The buddy is the editor, not the wrapping box, so the label's shortcut focuses the input
    // itself.
    name->setBuddy(focusTarget);
    grid->addWidget(name, row, 0, Qt::AlignVCenter);
    if (yours) {
        auto *box = new QWidget(this);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(field, 1);
        auto *mark = new QLabel(kYours, box);
        mark->setObjectName(QStringLiteral("editYours"));
        AppFonts::apply(mark, AppTypography::label, "muted");
        line->addWidget(mark);
        focusTarget->setAccessibleDescription(QStringLiteral("Corrected by you"));
        grid->addWidget(box, row, 1);
    } else {
        grid->addWidget(field, row, 1);
    }
    // The text is keyed by the editor that save() reads; for the date row that is m_date, not
    // dateBox. It is recorded after the editor's starting value is set, so an untouched field
    // compares equal.
    m_initialTexts.insert(editor, fieldText(editor));
}

void EditDetailsDialog::showKindLabels()
{
    const bool eob = m_kind->currentData().toString() == DocumentKinds::name(DocumentKind::Eob);
    m_amountLabel->setText(eob ? QStringLiteral("Amount billed ($)") : QStringLiteral("Amount ($)"));
    m_amount->setAccessibleName(eob ? QStringLiteral("Amount billed in dollars") : QStringLiteral("Amount in dollars"));
}

void EditDetailsDialog::chooseDate()
{
    const QDate today = QDate::currentDate();
    QString ignored;
    // Text that does not parse falls back to the stored date, then to today, and the parse message
    // is not shown.
    const std::optional<QDate> shown = DocumentEdit::readDate(m_date->text(), &ignored);
    auto *picker = new DatePickerDialog(shown.value_or(m_item.serviceDate().isValid() ? m_item.serviceDate() : today),
        today, QDate(2000, 1, 1), today.addDays(365), this);
    // open() does not block. The picker deletes itself on close, and only an accept writes the
    // date back.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QDialog::accepted, this, [this, picker] {
        m_date->setText(picker->selectedDate().toString(Qt::ISODate));
        m_date->setFocus();
    });
    picker->open();
}

void EditDetailsDialog::showError(const QString &text, QWidget *field)
{
    m_error->setText(text);
    m_error->show();
    if (field)
        field->setFocus();
}

void EditDetailsDialog::save()
{
    DocumentEdit edit;
    // Fields are checked in form order, so the first bad value in that order is the one named.
    const std::pair<QWidget *, QString> fields[] = {
        {m_kind, DocumentEdit::kKind},
        {m_date, DocumentEdit::kServiceDate},
        {m_provider, DocumentEdit::kProvider},
        {m_amount, DocumentEdit::kAmount},
        {m_amountDue, DocumentEdit::kAmountDue},
        {m_codeType, DocumentEdit::kCodeType},
        {m_codes, DocumentEdit::kCodes},
        {m_description, DocumentEdit::kDescription},
    };
    for (const auto &[field, name] : fields) {
        const QString text = fieldText(field);
        // An unchanged field stays out of the edit and so does not become the user's. A value
        // typed and then restored also counts as unchanged.
        if (text == m_initialTexts.value(field))
            continue;
        // assign() returns a reason when it refuses the text. The dialog then stays open with
        // focus on that field.
        if (const std::optional<QString> reason = edit.assign(name, text)) {
            showError(*reason, field);
            return;
        }
    }
    // A Save with nothing changed closes like Cancel, so ask() gives none.
    if (edit.isEmpty()) {
        reject();
        return;
    }
    m_answer = edit;
    accept();
}

QCoro::Task<std::optional<DocumentEdit>> EditDetailsDialog::ask(QWidget *parent, FileItem item)
{
    // A QPointer is used because the parent can delete the dialog while it is open.
    QPointer<EditDetailsDialog> dialog = new EditDetailsDialog(item, parent);
    dialog->open();
    auto wait = DialogWaiter::finished(dialog);
    const int result = co_await wait;
    std::optional<DocumentEdit> answer;
    // A dialog destroyed while open gives no answer. Otherwise the answer is read before the
    // dialog is scheduled for deletion.
    if (dialog) {
        if (result == QDialog::Accepted)
            answer = dialog->answer();
        dialog->deleteLater();
    }
    co_return answer;
}
