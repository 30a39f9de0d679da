#pragma once

#include "settings/views/SettingsPage.h"

// The tools page: what programs that drive Tidewell from outside may do: whether paired
// command-line and MCP clients may send writing requests, and whether scripts on the session
// bus may type into tabs.
class ToolsPage : public SettingsPage
{
    Q_OBJECT

public:
    explicit ToolsPage(TerminalPreferences &preferences, QWidget *parent = nullptr);
};
