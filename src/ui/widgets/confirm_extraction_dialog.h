#pragma once

#include "models/parsed_fields.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDialog>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

/// Shows the OCR text and lets the user confirm or correct the date, amount, provider and
/// description before the bill is stored. Answers the accepted fields, or none.
class ConfirmExtractionDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmExtractionDialog(const QString &ocrText, const ParsedFields &initialFields, const QDateTime &now,
                            QWidget *parent);

    /// Opens the dialog (not blocking) and finishes with its answer once it has closed.
    static QCoro::Task<std::optional<ParsedFields>> ask(QWidget *parent, QString ocrText, ParsedFields initialFields,
                                                        QDateTime now);

    const std::optional<ParsedFields> &answer() const { return m_answer; }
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
    void _onAmountEdited(const QString &text);
    /// The labelled-total button for the amount row, or null.
    QPushButton *_buildSuggestedTotal(const QString &ocrText, QWidget *parent);

    ParsedFields m_initial;
    QDateTime m_now;
    QDateTime m_selectedDate;
    std::optional<ParsedFields> m_answer;
    QLineEdit *m_dateController = nullptr;
    QLineEdit *m_amountController = nullptr;
    QLineEdit *m_providerController = nullptr;
    QPlainTextEdit *m_descriptionController = nullptr;
    QVBoxLayout *m_aboveFields = nullptr;
    QPushButton *m_useSuggestedTotal = nullptr;
};
