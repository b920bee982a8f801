#pragma once

#include <QFrame>

/// The dashboard's welcome card: the faded dashboard glyph, "Welcome to Tallywick" and a line on
/// what the program is for.
class WelcomeCard : public QFrame {
public:
    explicit WelcomeCard(QWidget *parent = nullptr);
};
