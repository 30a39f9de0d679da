#pragma once

#include "preferences/TerminalPreferences.h"

#include <QCheckBox>

// A check box bound to one on/off setting by its key: it shows the stored value and writes
// every click at once.
class SettingsToggle : public QCheckBox
{
    Q_OBJECT

public:
    SettingsToggle(const QString &title, TerminalPreferences &preferences, TerminalPreferences::Property property,
                   QWidget *parent = nullptr);

private:
    void refresh();

    TerminalPreferences &m_preferences;
    TerminalPreferences::Property m_property;
};
