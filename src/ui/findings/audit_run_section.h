#pragma once

#include <QString>
#include <QWidget>

class AnimatedProgressRing;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

/// The findings view's run status: the audit's progress ring and stage, the export's progress bar
/// and the audit log behind its Show/Hide toggle. The log's box follows the theme in force.
class AuditRunSection : public QWidget {
    Q_OBJECT
public:
    struct AuditState {
        bool running = false;
        double progress = 0;
        QString stage;
        QString log;
        bool logOpen = false;
    };
    struct ExportState {
        bool exporting = false;
        double progress = 0;
        QString status;
    };

    explicit AuditRunSection(QWidget *parent = nullptr);

    void showAudit(const AuditState &state);
    void showExport(const ExportState &state);
    QPlainTextEdit *logBox() const { return m_logBox; }

Q_SIGNALS:
    void logToggled();

protected:
    void changeEvent(QEvent *event) override;

private:
    /// The log box's colours for the theme in force.
    void styleLog();

    QWidget *m_progressSection = nullptr;
    AnimatedProgressRing *m_ring = nullptr;
    QLabel *m_stageLabel = nullptr;
    QLabel *m_processingLabel = nullptr;
    QWidget *m_exportSection = nullptr;
    QLabel *m_exportStatusLabel = nullptr;
    QLabel *m_exportPercent = nullptr;
    QProgressBar *m_exportBar = nullptr;
    QWidget *m_logSection = nullptr;
    QPushButton *m_logToggle = nullptr;
    QPlainTextEdit *m_logBox = nullptr;
};
