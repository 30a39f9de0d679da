#pragma once

#include "settings/views/SettingsPage.h"

// The typography page: the primary font, the fallback fonts, the font size and the line
// height of every terminal.
class TypographyPage : public SettingsPage
{
    Q_OBJECT

public:
    explicit TypographyPage(TerminalPreferences &preferences, QWidget *parent = nullptr);
};
