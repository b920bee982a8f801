#pragma once

#include "database/tables.h"
#include "ui/findings/flag_card_hooks.h"
#include "ui/findings/flag_type_style.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QToolButton;
class QWidget;

/// One flag in the findings view: a header with the type, severity and bill, and a body that
/// opens to explain the finding, show its related files and, for EOB flags, a live comparison of
/// the bill with its EOB.
class FlagCard : public QFrame {
    Q_OBJECT
public:
    /// Height of a closed card; the list lays out closed cards without making them.
    static constexpr int collapsedHeight = 76;

    FlagCard(FlagsLocalData flag, std::function<void()> onDelete, FlagCardHooks hooks, QWidget *parent = nullptr);
    ~FlagCard() override;

    const FlagsLocalData &flag() const { return m_flag; }
    const FlagTypeStyle &typeInfo() const { return m_info; }
    /// The type's display record, by exact type text.
    static FlagTypeStyle _getFlagTypeInfo(const QString &flagType) { return FlagTypeStyle::forType(flagType); }
    static QString formatLabel(const QString &key);

    bool isExpanded() const { return m_isExpanded; }
    /// Opens or closes the body; without animation when restoring a card's earlier state.
    void setExpanded(bool expanded, bool animate);
    /// A comparison result known from an earlier card of the same flag (skips the query).
    void setKnownEobStatus(const QString &status);
    std::optional<QString> eobMatchStatus() const { return m_eobMatchStatus; }
    bool isLoadingEobStatus() const { return m_isLoadingEobStatus; }
    /// What the comparison menu shows: "Match" or "Doesn't Match".
    QString comparisonText() const;
    /// Height for a width, with the body as far open as it is now.
    int preferredHeight(int width) const;

    QAbstractButton *headerButton() const { return m_header; }
    QToolButton *deleteButton() const { return m_delete; }
    QComboBox *comparisonMenu() const { return m_comparison; }
    /// The body's widgets, made on first opening (null before).
    QWidget *body() const { return m_body; }
    /// The card's focusable controls in reading order.
    QList<QWidget *> focusChain() const;

    void _toggleExpand();
    void _handleDelete();

Q_SIGNALS:
    void heightChanged();
    void expandedChanged(bool expanded);
    void eobStatusChanged(const QString &status);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> _loadEobMatchStatus();
    bool isEobType() const;
    void buildBody();
    void layoutParts();
    void refreshComparison();
    QString details() const;
    int bodyHeight(int width) const;

    FlagsLocalData m_flag;
    FlagTypeStyle m_info;
    std::function<void()> m_onDelete;
    FlagCardHooks m_hooks;
    bool m_isExpanded = false;
    bool m_eobStarted = false;
    std::optional<QString> m_eobMatchStatus;
    bool m_isLoadingEobStatus = false;
    QVariantAnimation m_expandAnimation;
    QAbstractButton *m_header = nullptr;
    QToolButton *m_delete = nullptr;
    QWidget *m_bodyClip = nullptr;
    QWidget *m_body = nullptr;
    QComboBox *m_comparison = nullptr;
    QWidget *m_spinner = nullptr;
};
