#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class QDialog;

/// Awaiting a dialog opened with open() (never exec(): no nested event loop). Finishes with the
/// dialog's result, or Rejected when the dialog is destroyed before it finishes.
class DialogWaiter : public QObject {
    Q_OBJECT
public:
    static QCoro::Task<int> finished(QDialog *dialog);

Q_SIGNALS:
    void done(int result);

private:
    DialogWaiter() = default;
    /// Reports once: a dialog can finish and then be destroyed before the report arrives, and
    /// the awaiting coroutine must be resumed exactly once.
    void report(int result);
    bool m_reported = false;
};
