#pragma once

#include <QWidget>

class TerminalPreferences;

// A one-point line in the skin's hairline colour, across (horizontal) or down (vertical).
class SettingsDivider : public QWidget
{
    Q_OBJECT

public:
    SettingsDivider(Qt::Orientation orientation, TerminalPreferences &preferences, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TerminalPreferences &m_preferences;
    Qt::Orientation m_orientation;
};
