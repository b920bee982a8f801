#pragma once

#include "services/app/prefs_service.h"

#include <QObject>

/// Remembers whether the introduction slides were finished and whether the walkthrough counts as
/// done. Several instances may exist; they all read and write the same keys. Store errors are not
/// caught here.
class OnboardingService : public QObject {
    Q_OBJECT

public:
    static inline const QString kFirstRunCompletedKey = QStringLiteral("onboarding_firstRunCompleted");
    static inline const QString kWalkthroughCompletedKey = QStringLiteral("onboarding_walkthroughCompleted");

    /// Over the process-wide preferences store.
    explicit OnboardingService(PrefsService prefs, QObject *parent = nullptr);

    bool isFirstRunCompleted() const;
    /// Stores true, then emits changed(); returns whether the store accepted the write.
    bool setFirstRunCompleted();
    /// Removes the first-run flag so the slides show again; leaves the walkthrough flag and emits nothing.
    void resetSlides();
    bool isWalkthroughCompleted() const;
    /// Stores true, then emits changed(); returns whether the store accepted the write.
    bool setWalkthroughCompleted();

Q_SIGNALS:
    void changed();

private:
    PrefsService m_prefs;
};
