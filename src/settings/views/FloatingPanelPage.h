#pragma once

#include "settings/views/SettingsPage.h"

// The floating panel page: how opaque tabs detached into their own panels are.
class FloatingPanelPage : public SettingsPage
{
    Q_OBJECT

public:
    explicit FloatingPanelPage(TerminalPreferences &preferences, QWidget *parent = nullptr);
};
