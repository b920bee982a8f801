/*
 * Shows an audit run's progress, an export's progress and the audit log, in three stacked
 * sections. The owner pushes whole AuditState and ExportState values through showAudit() and
 * showExport(). These set visibility, texts and progress from the states, and no copy of either
 * state is kept. The log toggle only emits logToggled; the box opens or closes when the next
 * AuditState carries logOpen. styleLog() colours the log box for the current theme and runs again
 * on palette and style changes.
 */
#include "ui/findings/audit_run_section.h"

#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"
#include "ui/controls/animated_progress_ring.h"
#include "ui/controls/circular_progress.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

AuditRunSection::AuditRunSection(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Audit progress.
    m_progressSection = new QWidget(this);
    m_progressSection->setObjectName(QStringLiteral("auditProgressSection"));
    auto *progressRow = new QHBoxLayout(m_progressSection);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(16);
    m_ring = new AnimatedProgressRing(m_progressSection);
    progressRow->addWidget(m_ring);
    auto *progressTexts = new QVBoxLayout;
    progressTexts->addStretch(1);
    m_stageLabel = new QLabel(m_progressSection);
    m_stageLabel->setObjectName(QStringLiteral("auditStage"));
    AppFonts::apply(m_stageLabel, AppTypography::body, "title");
    // The explicit bold font at size 16 replaces the font that AppFonts::apply just set.
    m_stageLabel->setFont(AppFonts::font(AppTypography::body, 16, QFont::Bold));
    // Bold labels report an oversized width hint here; they take the width the column gives.
    m_stageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *processing = new QLabel(QStringLiteral("Processing your billing data..."), m_progressSection);
    processing->setObjectName(QStringLiteral("auditProgressText"));
    m_processingLabel = processing;
    AppFonts::apply(processing, AppTypography::body, "muted");
    // Wraps on a narrow page rather than widening it.
    processing->setWordWrap(true);
    processing->setMinimumWidth(100);
    progressTexts->addWidget(m_stageLabel);
    progressTexts->addWidget(processing);
    progressTexts->addStretch(1);
    progressRow->addLayout(progressTexts, 1);
    column->addWidget(m_progressSection);

    // Export progress.
    m_exportSection = new QWidget(this);
    m_exportSection->setObjectName(QStringLiteral("exportProgressSection"));
    auto *exportColumn = new QVBoxLayout(m_exportSection);
    exportColumn->setContentsMargins(0, 0, 0, 0);
    exportColumn->setSpacing(6);
    auto *exportLine = new QHBoxLayout;
    auto *spinner = new CircularProgress(m_exportSection);
    spinner->setFixedSize(20, 20);
    exportLine->addWidget(spinner);
    m_exportStatusLabel = new QLabel(m_exportSection);
    AppFonts::apply(m_exportStatusLabel, AppTypography::body, "body");
    m_exportStatusLabel->setWordWrap(true);
    m_exportStatusLabel->setMinimumWidth(100);
    exportLine->addWidget(m_exportStatusLabel, 1);
    m_exportPercent = new QLabel(m_exportSection);
    AppFonts::apply(m_exportPercent, AppTypography::body, "label");
    exportLine->addWidget(m_exportPercent);
    exportColumn->addLayout(exportLine);
    m_exportBar = new QProgressBar(m_exportSection);
    // The bar counts in thousandths, so it moves in finer steps than the whole percent shown
    // beside it.
    m_exportBar->setRange(0, 1000);
    m_exportBar->setTextVisible(false);
    m_exportBar->setFixedHeight(6);
    m_exportBar->setAccessibleName(QStringLiteral("Export progress"));
    exportColumn->addWidget(m_exportBar);
    column->addWidget(m_exportSection);

    // Audit log.
    m_logSection = new QWidget(this);
    auto *logColumn = new QVBoxLayout(m_logSection);
    logColumn->setContentsMargins(0, 0, 0, 0);
    logColumn->setSpacing(4);
    m_logToggle = new QPushButton(m_logSection);
    m_logToggle->setObjectName(QStringLiteral("auditLogToggle"));
    m_logToggle->setProperty("variant", QStringLiteral("text"));
    m_logToggle->setCursor(Qt::PointingHandCursor);
    // The click is only forwarded; the log box's visibility follows state.logOpen in showAudit().
    connect(m_logToggle, &QPushButton::clicked, this, &AuditRunSection::logToggled);
    logColumn->addWidget(m_logToggle, 0, Qt::AlignLeft);
    m_logBox = new QPlainTextEdit(m_logSection);
    m_logBox->setObjectName(QStringLiteral("auditLog"));
    m_logBox->setAccessibleName(QStringLiteral("Audit log"));
    m_logBox->setReadOnly(true);
    m_logBox->setMaximumHeight(170);
    m_logBox->setFont(QFont(QStringLiteral("monospace"), 9));
    logColumn->addWidget(m_logBox);
    column->addWidget(m_logSection);
    // Colours the box once at construction; changeEvent() keeps it in step afterwards.
    styleLog();
}

void AuditRunSection::styleLog()
{
    // Text and box colours together: a box kept from the other theme under the new theme's text
    // colour is unreadable (near-white on near-white).
    const bool dark = AppTheme::isDark();
    const QString sheet = QStringLiteral("QPlainTextEdit{background:%1;color:%2;border-radius:8px;"
                                         "border:1px solid %3;padding:6px;}")
                              .arg(dark ? QStringLiteral("#1B1B1B") : QStringLiteral("#F5F5F5"),
                                  AppTheme::palette(dark).color(QPalette::Active, QPalette::Text).name(),
                                  dark ? QStringLiteral("rgba(255,255,255,0.1)") : QStringLiteral("rgba(0,0,0,0.08)"));
    // The sheet is set only when it differs, so repeated palette and style events do not reapply
    // it.
    if (m_logBox->styleSheet() != sheet)
        m_logBox->setStyleSheet(sheet);
}

void AuditRunSection::changeEvent(QEvent *event)
{
    // The base handler runs first, then the log box is restyled for palette and style changes
    // only.
    QWidget::changeEvent(event);
    // A theme switch replaces the application's palette and style sheet.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        styleLog();
}

void AuditRunSection::showAudit(const AuditState &state)
{
    // The section shows while a run is active and after any progress, so a run that stopped
    // part-way keeps its last stage on screen.
    m_progressSection->setVisible(state.running || state.progress > 0);
    m_ring->setProgress(state.progress);
    m_ring->setRunning(state.running);
    // A finished run says so: the ring is full and nothing is being processed any more.
    const bool finished = !state.running && state.progress >= 1.0;
    m_stageLabel->setText(finished ? QStringLiteral("Audit complete") : state.stage);
    m_processingLabel->setText(finished ? QStringLiteral("The findings are listed below.")
                                        : QStringLiteral("Processing your billing data..."));

    // The log section is hidden only when no run is active and there are no log lines.
    m_logSection->setVisible(!state.log.isEmpty() || state.running);
    m_logToggle->setText(state.logOpen ? QStringLiteral("Hide Audit Log") : QStringLiteral("Show Audit Log"));
    m_logBox->setVisible(state.logOpen);
    const QString logText = state.log.isEmpty() ? QStringLiteral("No logs yet.") : state.log;
    // The text is replaced only when it changed, so the user's scroll position survives repeated
    // refreshes. New text scrolls to the end.
    if (m_logBox->toPlainText() != logText) {
        m_logBox->setPlainText(logText);
        m_logBox->verticalScrollBar()->setValue(m_logBox->verticalScrollBar()->maximum());
    }
}

void AuditRunSection::showExport(const ExportState &state)
{
    // The export section shows while exporting and after any progress, like the audit section.
    m_exportSection->setVisible(state.exporting || state.progress > 0);
    m_exportStatusLabel->setText(state.status.isEmpty() ? QStringLiteral("Generating export...") : state.status);
    // For example, progress 0.456 shows 46% and sets the bar to 456 of 1000.
    m_exportPercent->setText(QString::number(std::lround(state.progress * 100)) + QLatin1Char('%'));
    m_exportBar->setValue(int(std::lround(state.progress * 1000)));
}
