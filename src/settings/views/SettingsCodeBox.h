#pragma once

#include <QWidget>

class SettingsLabel;
class TerminalPreferences;

// Monospaced, selectable text on a faint rounded fill (radius 6), shown verbatim; with a line
// limit the box is cut after that many lines. The owner sets the margins around the text.
class SettingsCodeBox : public QWidget
{
    Q_OBJECT

public:
    SettingsCodeBox(const QString &text, TerminalPreferences &preferences, int maximumLines = 0, QWidget *parent = nullptr);

    SettingsLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TerminalPreferences &m_preferences;
    SettingsLabel *m_label;
};
