#pragma once

#include "services/app/prefs_service.h"

#include <QFrame>

class AppContext;
class ToggleSwitch;

/// The settings card that chooses how PDF text is read: from the text inside the PDF where it
/// has a usable one (the default), or always by recognising the rendered pages.
class TextReadingCard : public QFrame {
    Q_OBJECT
public:
    TextReadingCard(const AppContext &context, bool isDarkMode, QWidget *parent = nullptr);

    ToggleSwitch *alwaysUseOcrSwitch() const { return m_switch; }

private:
    PrefsService m_prefs;
    ToggleSwitch *m_switch = nullptr;
};
