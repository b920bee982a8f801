#pragma once

#include "ui/findings/flag_card_hooks.h"

#include <QStackedWidget>

class FlagListView;
class QLabel;

/// What the findings view shows where its list goes: "loading", "empty" (all clear, with a button
/// to run another audit), "noMatch" or "list" (the heading and the cards). Only the page on
/// screen counts for the height, so a tall list left behind a short page makes no empty space.
class FlagListStates : public QStackedWidget {
    Q_OBJECT
public:
    FlagListStates(FlagCardHooks hooks, QWidget *parent = nullptr);

    FlagListView *list() const { return m_list; }
    /// Shows the page of that name and the number of listed issues in the heading.
    void showPage(const QString &name, qsizetype listed);
    QString currentPage() const;

Q_SIGNALS:
    void runAuditRequested();

private:
    QWidget *buildEmptyPage();
    QWidget *buildNoMatchPage();

    QLabel *m_heading = nullptr;
    FlagListView *m_list = nullptr;
};
