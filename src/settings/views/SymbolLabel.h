#pragma once

#include "settings/views/SettingsLabel.h"

#include <QWidget>

// A symbol followed by a text, both in the tone's colour of the current skin (status labels,
// headers).
class SymbolLabel : public QWidget
{
    Q_OBJECT

public:
    SymbolLabel(const QString &symbolName, const QString &text, TextStyle style, TerminalPreferences &preferences,
                SettingsLabel::Tone tone = SettingsLabel::Tone::primary, QFont::Weight weight = QFont::Normal,
                QWidget *parent = nullptr);

    QString symbolName() const { return m_symbolName; }
    QString text() const { return m_text->text(); }
    SettingsLabel::Tone tone() const { return m_text->tone(); }
    void set(const QString &symbolName, const QString &text, SettingsLabel::Tone tone);

private:
    void applySymbol();

    TerminalPreferences &m_preferences;
    QString m_symbolName;
    QLabel *m_symbol;
    SettingsLabel *m_text;
};
