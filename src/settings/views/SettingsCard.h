#pragma once

#include <QVBoxLayout>
#include <QWidget>

class TerminalPreferences;

// A rounded card on the settings pages: the skin's control fill at an opacity, a one-point
// hairline border drawn inside the edge, and a column of rows inset by `margin`.
class SettingsCard : public QWidget
{
    Q_OBJECT

public:
    SettingsCard(TerminalPreferences &preferences, double fillOpacity = 1.0, qreal cornerRadius = 8, int margin = 10,
                 int spacing = 8, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TerminalPreferences &m_preferences;
    double m_fillOpacity;
    qreal m_cornerRadius;
    QVBoxLayout *m_column;
};
