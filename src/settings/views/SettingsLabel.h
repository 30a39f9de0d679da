#pragma once

#include "preferences/views/TextStyle.h"

#include <QLabel>
#include <QPointer>

class TerminalPreferences;

// A text of the settings window in one of the text styles, coloured from the current skin by
// its tone and recoloured when the skin changes. Long texts (help, footers) wrap.
class SettingsLabel : public QLabel
{
    Q_OBJECT

public:
    enum class Tone { primary, secondary, tertiary, accent, warning, success };

    SettingsLabel(const QString &text, TextStyle style, TerminalPreferences &preferences, Tone tone = Tone::primary,
                  QFont::Weight weight = QFont::Normal, QWidget *parent = nullptr);

    Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    // Draws the text in the monospaced font of its style.
    void setMonospaced(bool monospaced);

    // The colour of a tone in the current skin.
    static QColor color(Tone tone, const TerminalPreferences &preferences);

private:
    void applyStyle();

    QPointer<TerminalPreferences> m_preferences;
    TextStyle m_style;
    QFont::Weight m_weight;
    Tone m_tone;
    bool m_monospaced = false;
};
