#pragma once

#include "settings/views/SettingsCard.h"

class QPushButton;
class ShortcutRecorderRow;
class SymbolLabel;

// The keys that move to the start and the end of the shell's input line, with a button that
// restores their defaults and a warning while both are stored on the same keys.
class LineNavigationCard : public SettingsCard
{
    Q_OBJECT

public:
    explicit LineNavigationCard(TerminalPreferences &preferences, QWidget *parent = nullptr);

    ShortcutRecorderRow *lineStartRow() const { return m_lineStart; }
    ShortcutRecorderRow *lineEndRow() const { return m_lineEnd; }
    QPushButton *restoreDefaultsButton() const { return m_restore; }
    bool showsConflict() const;

private:
    void refreshConflict();

    TerminalPreferences &m_preferences;
    ShortcutRecorderRow *m_lineStart;
    ShortcutRecorderRow *m_lineEnd;
    QPushButton *m_restore;
    SymbolLabel *m_conflict;
};
