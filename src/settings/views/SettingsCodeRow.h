#pragma once

#include <QWidget>

class QLabel;
class TerminalPreferences;

// A labelled read-only value such as a file path: a small title over the value in a
// monospaced, selectable box of at most two lines.
class SettingsCodeRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maximumLines = 2;

    SettingsCodeRow(const QString &title, const QString &value, TerminalPreferences &preferences, QWidget *parent = nullptr);

    QLabel *valueLabel() const { return m_value; }

private:
    QLabel *m_value;
};
