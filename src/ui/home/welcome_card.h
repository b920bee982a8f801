#pragma once

#include <QFrame>

/// The dashboard's welcome band: a small faded dashboard glyph, "Welcome to Tallywick" and one
/// line on what the program is for.
class WelcomeCard : public QFrame {
public:
    explicit WelcomeCard(QWidget *parent = nullptr);
};
