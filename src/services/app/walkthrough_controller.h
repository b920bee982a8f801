#pragma once

#include "services/app/onboarding_service.h"

#include <QObject>

/// The shared walkthrough state. No walkthrough overlay is shown, so it never becomes active.
class WalkthroughController : public QObject {
    Q_OBJECT

public:
    explicit WalkthroughController(PrefsService prefs, QObject *parent = nullptr);

    /// Completes without changing state or emitting changed().
    void initialize();

    bool isActive() const { return m_active; }
    OnboardingService &onboardingService() { return m_onboarding; }

Q_SIGNALS:
    void changed();

private:
    bool m_active = false;
    OnboardingService m_onboarding;
};
