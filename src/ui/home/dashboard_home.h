#pragma once

#include "models/document_kind.h"
#include "services/home/home_focus.h"
#include "services/home/home_summary.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class HomeSummaryService;
class QAbstractButton;
class QLabel;
class QVBoxLayout;

/// The dashboard home below the welcome line: what to do next, where things stand, the findings of the last
/// audit, the money, the recent documents and, while the vault is new, the first steps. It asks
/// the home service for the figures and reports what the user chose; the dashboard acts on it.
class DashboardHome : public QWidget {
    Q_OBJECT
public:
    DashboardHome(HomeSummaryService &service, bool isDark, QWidget *parent = nullptr);

    /// Reads the figures again and shows them; a failure shows its text in place of them.
    QCoro::Task<void> reload();
    /// Shows the figures (what reload does once they have arrived).
    void setSummary(const HomeSummary &summary);
    const std::optional<HomeSummary> &summary() const { return m_summary; }

    /// The figure, row or button with this object name (tests and the walkthrough find them so).
    QAbstractButton *button(const QString &objectName) const;

    /// "$1,234.50".
    static QString money(qint64 cents);
    /// "1 bill" / "2 bills".
    static QString counted(qint64 n, const QString &one, const QString &many);
    /// The sentence under the money figures.
    static QString differenceText(const HomeSummary &summary);

    /// The one thing to do next, as the home's first line says it: add a bill or its EOB, run the
    /// audit, or start with the gravest findings.
    struct NextStep {
        enum class Action { addBill, addEob, runAudit, openFindings, none };
        QString text;
        Action action = Action::none;
        QString flagType; // for openFindings: the type to show
    };
    static NextStep nextStep(const HomeSummary &summary);

Q_SIGNALS:
    void focusRequested(HomeFocus focus, const QString &label);
    /// Opens the findings view; an empty type shows them all.
    void findingsRequested(const QString &flagType);
    void runAuditRequested();
    void uploadRequested(DocumentKind kind);
    /// A recent document, by its My items id.
    void documentRequested(const QString &itemId);
    /// The figures (or the failure) are on screen.
    void summaryShown();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showBody(QWidget *body);
    /// Side by side when there is room, one below the other when the window is narrow, so that
    /// nothing is cut at any width.
    void arrange();
    QWidget *buildNextStep(const HomeSummary &s, QWidget *parent);
    QWidget *buildBody(const HomeSummary &s);
    QWidget *buildFirstSteps(const HomeSummary &s, QWidget *parent);
    QWidget *buildStanding(const HomeSummary &s, QWidget *parent);
    QWidget *buildFindings(const HomeSummary &s, QWidget *parent);
    QWidget *buildMoney(const HomeSummary &s, QWidget *parent);
    QWidget *buildRecent(const HomeSummary &s, QWidget *parent);

    HomeSummaryService &m_service;
    bool m_isDark;
    QVBoxLayout *m_layout;
    QWidget *m_body = nullptr;
    // The parts that change their arrangement with the width; gone with their body.
    QPointer<QWidget> m_pair;
    QPointer<QWidget> m_tiles;
    std::optional<HomeSummary> m_summary;
    quint64 m_generation = 0;
};
