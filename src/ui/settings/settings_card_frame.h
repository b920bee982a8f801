#pragma once

#include "design_system/app_icons.h"

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

/// What every card of the settings page shares: the card's look, width and accessible name, and
/// its column, which opens with the header (the icon in the theme's primary colour beside the
/// title). Carries the colours the card's own texts use.
struct SettingsCardFrame {
    QVBoxLayout *column = nullptr;
    QColor text;
    QColor muted;
    QColor primary;

    /// Dresses `card` as a settings card named `objectName`, titled `title`, and lays out its
    /// header.
    static SettingsCardFrame build(
        QFrame *card, const QString &objectName, const QString &title, AppIcons::Glyph icon, bool isDarkMode);

    /// A paragraph that explains: body type in the muted colour, wrapped; not yet laid out.
    QLabel *explanation(const QString &text, QWidget *parent) const;
};
