#pragma once

#include <QDialog>

/// A modal spinner with a line of text that the user cannot dismiss; closed by its owner.
class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    ProgressDialog(const QString &text, QWidget *parent);
    QString text() const { return m_text; }
    /// Closes and deletes the dialog.
    void finish();

public Q_SLOTS:
    /// Esc and the window's close button do nothing: the work decides when this ends.
    void reject() override { }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_text;
    bool m_finishing = false;
};
