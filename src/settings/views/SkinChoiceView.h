#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "settings/views/ChoiceTile.h"

class QLabel;
class TerminalPreferences;

// The tile of one skin, drawn in that skin's own colours whatever skin the application uses:
// its symbol, name, summary and a swatch of its sixteen terminal colours on its terminal
// background. A click makes it the application's skin.
class SkinChoiceView : public ChoiceTile
{
    Q_OBJECT

public:
    SkinChoiceView(TerminalVisualSkin skin, TerminalPreferences &preferences, QWidget *parent = nullptr);

    TerminalVisualSkin skin() const { return m_skin; }
    bool showsCheckMark() const;

private:
    void refresh();

    TerminalVisualSkin m_skin;
    TerminalPreferences &m_preferences;
    QLabel *m_checkMark;
};
