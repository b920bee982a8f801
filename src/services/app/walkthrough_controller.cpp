/*
 * Owns an OnboardingService over the given preferences; initialize() does nothing.
 */
#include "services/app/walkthrough_controller.h"

WalkthroughController::WalkthroughController(PrefsService prefs, QObject *parent)
    : QObject(parent), m_onboarding(std::move(prefs))
{
}

void WalkthroughController::initialize()
{
}
