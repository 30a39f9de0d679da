#pragma once

#include "settings/views/SettingsPage.h"

class SettingsChoicePicker;
class SliderRow;

// The glass page: the glass switch, window and terminal opacity, the glass material and
// opacity (only while glass is on), tint and glow.
class GlassPage : public SettingsPage
{
    Q_OBJECT

public:
    explicit GlassPage(TerminalPreferences &preferences, QWidget *parent = nullptr);

private:
    void followGlassSwitch();

    QWidget *m_material;
    SliderRow *m_glassOpacity;
};
