/*
 * Mirrors one boolean setting in a check box: a click writes the setting, and a change notice for
 * that same setting reads it back.
 */
#include "settings/views/SettingsToggle.h"

SettingsToggle::SettingsToggle(const QString &title, TerminalPreferences &preferences,
                               TerminalPreferences::Property property, QWidget *parent)
    : QCheckBox(title, parent)
    , m_preferences(preferences)
    , m_property(property)
{
    setObjectName(TerminalPreferences::key(property));
    // The clicked signal isn't emitted by setChecked, so refreshing the box never writes the
    // setting again.
    connect(this, &QCheckBox::clicked, this, [this](bool checked) { m_preferences.setValue(m_property, checked); });
    connect(&preferences, &TerminalPreferences::propertyChanged, this, [this](TerminalPreferences::Property changed) {
        if (changed == m_property)
            refresh();
    });
    refresh();
}

void SettingsToggle::refresh() { setChecked(m_preferences.value(m_property).toBool()); }
