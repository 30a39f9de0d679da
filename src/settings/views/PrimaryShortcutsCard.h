#pragma once

#include "preferences/TerminalAppShortcutAction.h"
#include "settings/views/SettingsCard.h"

#include <QMap>

class QPushButton;
class SettingsChoicePicker;
class ShortcutRecorderRow;

// The keyboard shortcuts of the six application actions and how the AI command assistant is
// summoned, with a button that restores their defaults. Keys recorded for one action are
// taken from any action that had them.
class PrimaryShortcutsCard : public SettingsCard
{
    Q_OBJECT

public:
    explicit PrimaryShortcutsCard(TerminalPreferences &preferences, QWidget *parent = nullptr);

    ShortcutRecorderRow *row(TerminalAppShortcutAction action) const { return m_rows.value(action); }
    QPushButton *restoreDefaultsButton() const { return m_restore; }
    SettingsChoicePicker *activationPicker() const { return m_activation; }

private:
    QMap<TerminalAppShortcutAction, ShortcutRecorderRow *> m_rows;
    QPushButton *m_restore;
    SettingsChoicePicker *m_activation;
};
