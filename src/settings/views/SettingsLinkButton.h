#pragma once

#include <QPushButton>

class TerminalPreferences;

// A borderless button that reads like a link: caption text in the skin's accent colour.
class SettingsLinkButton : public QPushButton
{
    Q_OBJECT

public:
    SettingsLinkButton(const QString &title, TerminalPreferences &preferences, QWidget *parent = nullptr);

private:
    void applySkin();

    TerminalPreferences &m_preferences;
};
