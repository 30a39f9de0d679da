#pragma once

#include "settings/views/SettingsPage.h"

class SettingsStepper;

// The behaviour page: the tab list, Alt and the mouse in the terminal, image memory and
// scrollback, the keyboard shortcut cards, the confirmations before risky input with the
// user's own rules, the cursor, and the hidden recommendations.
class BehaviorPage : public SettingsPage
{
    Q_OBJECT

public:
    explicit BehaviorPage(TerminalPreferences &preferences, QWidget *parent = nullptr);

private:
    QWidget *stepperBlock(const QString &titleKey, QWidget *caption, SettingsStepper *stepper, const QString &help);
};
