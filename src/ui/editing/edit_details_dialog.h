#pragma once

#include "models/file_item.h"
#include "services/editing/document_edit.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHash>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

/// Corrects a stored document's fields: its kind, service date, provider, amount, amount due,
/// code type, codes and description. Only the fields the user changes are answered (and become
/// the user's); a value the field cannot hold is named under the fields and the dialog stays
/// open. Esc and Cancel close it without an answer.
class EditDetailsDialog : public QDialog {
    Q_OBJECT
public:
    EditDetailsDialog(const FileItem &item, QWidget *parent);

    /// Opens the dialog (not blocking) and finishes with the changes once it has closed; none
    /// after Cancel, Esc or a Save with nothing changed.
    static QCoro::Task<std::optional<DocumentEdit>> ask(QWidget *parent, FileItem item);

    const std::optional<DocumentEdit> &answer() const { return m_answer; }

    QComboBox *kindField() const { return m_kind; }
    QLineEdit *dateField() const { return m_date; }
    QToolButton *datePickerButton() const { return m_pickDate; }
    QLineEdit *providerField() const { return m_provider; }
    QLineEdit *amountField() const { return m_amount; }
    QLineEdit *amountDueField() const { return m_amountDue; }
    QComboBox *codeTypeField() const { return m_codeType; }
    QLineEdit *codesField() const { return m_codes; }
    QLineEdit *descriptionField() const { return m_description; }
    /// The line naming a value the fields cannot hold; empty while there is none.
    QLabel *errorLine() const { return m_error; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    /// Save as the button does: checks the changed fields and closes with them, or names the
    /// first bad value.
    void save();

private:
    /// A labelled row holding `field` (which is or contains `editor`); `userField` names the stored
    /// field, marked when it is already the user's.
    void addRow(class QGridLayout *grid, int row, const QString &label, QWidget *field, QWidget *editor,
        const QString &userField);
    void chooseDate();
    void showKindLabels();
    void showError(const QString &text, QWidget *field);

    FileItem m_item;
    std::optional<DocumentEdit> m_answer;
    QHash<QWidget *, QString> m_initialTexts;
    QComboBox *m_kind = nullptr;
    QLineEdit *m_date = nullptr;
    QToolButton *m_pickDate = nullptr;
    QLineEdit *m_provider = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_amountLabel = nullptr;
    QLineEdit *m_amountDue = nullptr;
    QComboBox *m_codeType = nullptr;
    QLineEdit *m_codes = nullptr;
    QLineEdit *m_description = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
