#pragma once

#include "preferences/TerminalPreferences.h"

#include <QWidget>

class QSlider;
class SettingsLabel;

// A labelled slider bound to one real-valued setting by its key: the title, the value printed
// with a printf-style format (of one real) after multiplying it by `multiplier` (100 shows a
// fraction as a percentage), and the slider over [minimum, maximum] in the setting's own
// units. The slider is continuous: a drag writes the value wherever the handle rests, between
// the steps the value text shows; the arrow keys move by one such step (1 pt, 0.01x, 1 %, 1 s).
// Every move writes the setting at once. A stored value outside the range is shown as stored and
// changes only when the slider is moved.
class SliderRow : public QWidget
{
    Q_OBJECT

public:
    SliderRow(const QString &title, TerminalPreferences &preferences, TerminalPreferences::Property property,
              double minimum, double maximum, const QString &format, double multiplier, QWidget *parent = nullptr);

    QSlider *slider() const { return m_slider; }
    QString valueText() const;

    // The value text: value times multiplier through the format, a full stop for decimals.
    static QString formattedValue(double value, const QString &format, double multiplier);

private:
    void refresh();
    void writeSliderPosition(int position);

    TerminalPreferences &m_preferences;
    TerminalPreferences::Property m_property;
    QString m_format;
    double m_multiplier;
    double m_scale;        // slider positions per unit of the setting
    qint64 m_firstStep;    // the minimum in positions
    QSlider *m_slider;
    SettingsLabel *m_value;
    bool m_refreshing = false;
};
