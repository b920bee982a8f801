#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;

/// The 30 % black veil over a window while one of its dialogs is open, as every dialog of the
/// program has it. The dialog is also kept within the window's height and centred over it when
/// it shows, whatever size it takes on the way.
class DialogBackdrop : public QWidget {
    Q_OBJECT
public:
    /// Dims the window of the dialog's parent whenever the dialog shows, until it hides or goes.
    static void attach(QDialog *dialog);
    /// Shrinks the dialog to the window's height (less a margin) if it is taller, then centres it
    /// over the window.
    static void fitAndCentre(QDialog *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DialogBackdrop(QDialog *dialog, QWidget *window);
    void cover();

    QPointer<QDialog> m_dialog;
    QPointer<QWidget> m_window;
};
