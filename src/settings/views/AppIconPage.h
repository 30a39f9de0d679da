#pragma once

#include "settings/views/SettingsPage.h"

class AdaptiveTileGrid;

// The app icon page: a tile per icon; a click changes the running application's icon and
// keeps the choice.
class AppIconPage : public SettingsPage
{
    Q_OBJECT

public:
    explicit AppIconPage(TerminalPreferences &preferences, QWidget *parent = nullptr);

    AdaptiveTileGrid *grid() const { return m_grid; }

private:
    AdaptiveTileGrid *m_grid;
};
