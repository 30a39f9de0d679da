#pragma once

#include "preferences/AppIconChoice.h"
#include "settings/views/ChoiceTile.h"

class QLabel;
class TerminalPreferences;

// The tile of one application icon in the current skin's colours: the icon's picture (or a
// placeholder when the picture is missing), its name and summary. A click makes it the
// running application's icon.
class AppIconChoiceView : public ChoiceTile
{
    Q_OBJECT

public:
    static constexpr int previewSide = 54;

    AppIconChoiceView(AppIconChoice choice, TerminalPreferences &preferences, QWidget *parent = nullptr);

    AppIconChoice choice() const { return m_choice; }
    bool showsCheckMark() const;
    bool showsPlaceholder() const { return m_placeholder; }

private:
    void refresh();

    AppIconChoice m_choice;
    TerminalPreferences &m_preferences;
    QLabel *m_preview;
    QLabel *m_checkMark;
    QList<QLabel *> m_texts;
    bool m_placeholder = false;
};
