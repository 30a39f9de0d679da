#pragma once

#include "settings/views/SettingsPage.h"

class SettingsChoicePicker;
class SliderRow;

// The glass page: the glass switch, window and terminal opacity, the glass material and
// opacity (only while glass is on), tint and glow. Without a compositor the window cannot be
// see-through and its glass is opaque: the glass opacity is disabled and a note says why. Glow
// is stored but paints nothing, and a note under its slider says so.
class GlassPage : public SettingsPage
{
    Q_OBJECT

public:
    explicit GlassPage(TerminalPreferences &preferences, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshEnabledControls();

    SettingsLabel *m_compositorNote;
    QWidget *m_material;
    SliderRow *m_glassOpacity;
};
