/*
 * Maps a real setting onto the whole-number positions of a QSlider and back. The constructor fixes
 * a scale, in positions per unit, from the format's decimals and the multiplier, and position 0
 * stands for the minimum. A move writes the setting, and the propertyChanged signal of the
 * preferences leads to refresh, which sets text and handle from the stored value; m_refreshing
 * keeps that from being taken for another move.
 */
#include "settings/views/SliderRow.h"

#include "platform/L10n.h"
#include "settings/views/SettingsLabel.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The decimals the format prints ("%.2fx" prints 2; "%f" prints 6).
int decimalsOf(const QString &format)
{
    static const QRegularExpression precision(QStringLiteral("%\\.(\\d+)f"));
    const QRegularExpressionMatch match = precision.match(format);
    return match.hasMatch() ? match.captured(1).toInt() : 6;
}

// Slider positions per step of the value text: far finer than a pixel of the slider's track,
// so a drag sets the value wherever the handle rests, between the shown steps too.
constexpr double positionsPerShownStep = 100;

}  // namespace

// With "%.2fx", multiplier 1 and a range of 0.5 to 2, the scale is 1 * 100 * 100 = 10000, the
// first step is 5000 and the slider runs from 0 to 15000. m_firstStep is computed from m_scale, so
// m_scale has to stay declared before it.
SliderRow::SliderRow(const QString &title, TerminalPreferences &preferences, TerminalPreferences::Property property,
                     double minimum, double maximum, const QString &format, double multiplier, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_property(property)
    , m_format(format)
    , m_multiplier(multiplier)
    , m_scale(multiplier * std::pow(10.0, decimalsOf(format)) * positionsPerShownStep)
    , m_firstStep(std::llround(minimum * m_scale))
    , m_slider(new QSlider(Qt::Horizontal))
    , m_value(new SettingsLabel(QString(), TextStyle::caption, preferences, SettingsLabel::Tone::secondary))
{
    setObjectName(TerminalPreferences::key(property));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *line = new QHBoxLayout;
    line->addWidget(new SettingsLabel(title, TextStyle::subheadline, preferences, SettingsLabel::Tone::primary, QFont::Medium));
    line->addStretch(1);
    line->addWidget(m_value);
    column->addLayout(line);
    column->addWidget(m_slider);

    m_slider->setRange(0, int(std::llround(maximum * m_scale) - m_firstStep));
    // The keys move by one shown step (1 pt, 0.01x, 1 %, 1 s).
    const int shownStep = int(positionsPerShownStep);
    m_slider->setSingleStep(shownStep);
    // A tenth of the range, yet at least one shown step, so a page move on a short range is no
    // finer than an arrow key.
    m_slider->setPageStep(std::max(shownStep, m_slider->maximum() / 10));
    m_slider->setAccessibleName(title);
    connect(m_slider, &QSlider::valueChanged, this, &SliderRow::writeSliderPosition);
    connect(&preferences, &TerminalPreferences::propertyChanged, this, [this](TerminalPreferences::Property changed) {
        if (changed == m_property)
            refresh();
    });
    refresh();
}

QString SliderRow::valueText() const { return m_value->text(); }

QString SliderRow::formattedValue(double value, const QString &format, double multiplier)
{
    return L10n::formatTemplate(format, {value * multiplier});
}

void SliderRow::refresh()
{
    const double value = m_preferences.value(m_property).toDouble();
    m_value->setText(formattedValue(value, m_format, m_multiplier));
    // setValue clamps to the range and emits valueChanged before it returns. Without the flag, a
    // stored 3 on a range up to 2 would be written back as 2.
    m_refreshing = true;
    m_slider->setValue(int(std::llround(value * m_scale) - m_firstStep));
    m_refreshing = false;
}

void SliderRow::writeSliderPosition(int position)
{
    if (m_refreshing)
        return;
    // The reverse of refresh: with a minimum of 0.5 and a scale of 10000, position 7500 gives
    // (5000 + 7500) / 10000 = 1.25.
    m_preferences.setValue(m_property, double(m_firstStep + position) / m_scale);
}
