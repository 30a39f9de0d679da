#pragma once

#include "settings/views/SettingsPage.h"

class AdaptiveTileGrid;

// The appearance page: a tile per skin, each in its own colours; a click makes it the skin of
// the whole application (windows, sidebar, terminals) at once.
class SkinPage : public SettingsPage
{
    Q_OBJECT

public:
    explicit SkinPage(TerminalPreferences &preferences, QWidget *parent = nullptr);

    AdaptiveTileGrid *grid() const { return m_grid; }

private:
    AdaptiveTileGrid *m_grid;
};
