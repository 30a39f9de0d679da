#pragma once

#include <QWidget>

class QPlainTextEdit;
class TerminalPreferences;

// The user's own dangerous-command rules: a small monospaced text editor whose every
// keystroke stores the text exactly as typed. It is dimmed and takes no input while the
// dangerous-command confirmation is off, still showing the stored text.
class CustomDangerousRulesEditor : public QWidget
{
    Q_OBJECT

public:
    explicit CustomDangerousRulesEditor(TerminalPreferences &preferences, QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }

private:
    void refresh();
    void applySkin();

    TerminalPreferences &m_preferences;
    QPlainTextEdit *m_editor;
    bool m_refreshing = false;
};
