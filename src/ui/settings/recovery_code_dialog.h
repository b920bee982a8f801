#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

/// Shows the database key's recovery code once, on request, with "Save as PDF…" for a sheet to
/// print. The code is on screen only while this dialog is open.
class RecoveryCodeDialog : public QDialog {
    Q_OBJECT
public:
    /// Writes the sheet; answers an error text, empty on success.
    using SheetWriter = std::function<QCoro::Task<QString>(QString path, QString code)>;
    using PathPicker = std::function<QString(QWidget *parent)>;

    RecoveryCodeDialog(const QString &code, SheetWriter writer, QWidget *parent = nullptr);

    void setPdfPicker(PathPicker picker) { m_pdfPicker = std::move(picker); }
    QString code() const { return m_code; }
    QString statusText() const;
    /// Asks for a file name and writes the sheet there.
    void savePdf();

private:
    QString m_code;
    SheetWriter m_writer;
    PathPicker m_pdfPicker;
    QLabel *m_status = nullptr;
    QPushButton *m_save = nullptr;
};
