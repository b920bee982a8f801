#pragma once

#include "models/document_kind.h"
#include "models/parsed_fields.h"
#include "services/parsing/confirm_answer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QPointer>

#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

/// Shows the OCR text and lets the user confirm or correct the date, amount, provider and
/// description before the bill is stored. Answers the accepted fields, or none.
///
/// Made with the recognised kind of the document, it also offers the two-way choice bill or EOB
/// above the fields. Choosing the other kind shows the fields as that kind's rules read them from
/// the text (fields the user has changed keep the user's value), and the answer carries the
/// chosen kind.
class ConfirmExtractionDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmExtractionDialog(
        const QString &ocrText, const ParsedFields &initialFields, const QDateTime &now, QWidget *parent);
    ConfirmExtractionDialog(const QString &ocrText, const ParsedFields &initialFields, DocumentKind recognisedKind,
        const QDateTime &now, QWidget *parent);

    /// Opens the dialog (not blocking) and finishes with its answer once it has closed.
    static QCoro::Task<std::optional<ParsedFields>> ask(
        QWidget *parent, QString ocrText, ParsedFields initialFields, QDateTime now);
    /// The same with the kind choice; the answer carries the chosen kind.
    static QCoro::Task<std::optional<ConfirmAnswer>> askDocument(
        QWidget *parent, QString ocrText, ParsedFields initialFields, DocumentKind recognisedKind, QDateTime now);

    const std::optional<ParsedFields> &answer() const { return m_answer; }
    /// The answer with the chosen kind; none after Cancel.
    std::optional<ConfirmAnswer> documentAnswer() const;
    DocumentKind kind() const { return m_kind; }
    /// Chooses a kind as the user does (nothing without the choice).
    void setKind(DocumentKind kind);
    /// The option of a kind; nullptr without the choice.
    QRadioButton *kindOption(DocumentKind kind) const;
    /// The question asked before an EOB without an amount or a date is saved; nullptr when none
    /// is open.
    QMessageBox *missingFieldsQuestion() const;
    QDateTime selectedDate() const { return m_selectedDate; }
    /// Rows added here stand above the four field rows.
    QVBoxLayout *aboveFieldsLayout() const { return m_aboveFields; }

    QLineEdit *dateField() const { return m_dateController; }
    QLineEdit *amountField() const { return m_amountController; }
    /// "Use $123.45 — Amount due" beside the amount: the labelled total of the text in one
    /// click. Null when the text labels no total or it is the amount already offered.
    QPushButton *suggestedTotalButton() const { return m_useSuggestedTotal; }
    QLineEdit *providerField() const { return m_providerController; }
    QPlainTextEdit *descriptionField() const { return m_descriptionController; }

    /// Sets the date as the picker does.
    void setSelectedDate(const QDate &date);
    void _selectDate();
    void _handleSave();
    void _handleCancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildFieldRow(int glyph, const QString &label, QWidget *field);
    void buildKindChoice();
    void onAmountEdited(const QString &text);
    /// Shows the fields of the chosen kind where the user has not changed them.
    void showKind(DocumentKind kind);
    void finishSave();
    /// The fields the rules of a kind read from the text (the recognised kind's are the given ones).
    const ParsedFields &reading(DocumentKind kind);
    /// The labelled-total button for the amount row, or null.
    QPushButton *buildSuggestedTotal(const QString &ocrText, QWidget *parent);

    QString m_ocrText;
    ParsedFields m_initial;
    bool m_hasKindChoice = false;
    DocumentKind m_recognised = DocumentKind::Bill;
    DocumentKind m_kind = DocumentKind::Bill;
    std::optional<ParsedFields> m_otherReading;
    bool m_amountEdited = false;
    bool m_providerEdited = false;
    bool m_descriptionEdited = false;
    bool m_dateChosen = false;
    bool m_filling = false;
    QDateTime m_now;
    QDateTime m_selectedDate;
    std::optional<ParsedFields> m_answer;
    QLineEdit *m_dateController = nullptr;
    QLineEdit *m_amountController = nullptr;
    QLineEdit *m_providerController = nullptr;
    QPlainTextEdit *m_descriptionController = nullptr;
    QVBoxLayout *m_aboveFields = nullptr;
    QLabel *m_amountLabel = nullptr;
    QPushButton *m_saveButton = nullptr;
    QButtonGroup *m_kindGroup = nullptr;
    QRadioButton *m_billOption = nullptr;
    QRadioButton *m_eobOption = nullptr;
    QLabel *m_eobDetails = nullptr;
    QWidget *m_eobDetailsRow = nullptr;
    QPointer<QMessageBox> m_question;
    QPushButton *m_useSuggestedTotal = nullptr;
};
