#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

/// The identity of a control a walkthrough step points at: one process-wide object per target,
/// carrying a label. A control carries it as the dynamic property "walkthroughKey".
class WalkthroughKey {
public:
    explicit WalkthroughKey(QString label) : m_label(std::move(label)) { }
    WalkthroughKey(const WalkthroughKey &) = delete;
    WalkthroughKey &operator=(const WalkthroughKey &) = delete;

    const QString &label() const { return m_label; }
    /// Marks the control as the one this identity points at.
    void attachTo(QObject *control) const;
    bool isAttachedTo(const QObject *control) const;

    static constexpr const char *kPropertyName = "walkthroughKey";

private:
    QString m_label;
};

struct WalkthroughStep {
    QString id;
    const WalkthroughKey *key = nullptr;
};

/// The fixed registry of walkthrough targets.
class WalkthroughSteps {
public:
    static const WalkthroughKey &sidebarKey();
    static const WalkthroughKey &uploadCardKey();
    static const WalkthroughKey &fileCardKey();
    static const WalkthroughKey &dateFilterKey();
    static const WalkthroughKey &runAuditButtonKey();
    static const WalkthroughKey &firstFlagCardKey();
    static const WalkthroughKey &exportReportButtonKey();
    static const WalkthroughKey &notificationBellKey();

    /// The eight steps in walkthrough order.
    static const QList<WalkthroughStep> &steps();
    /// The first step with this id, or none.
    static std::optional<WalkthroughStep> getStepById(const QString &id);
};
