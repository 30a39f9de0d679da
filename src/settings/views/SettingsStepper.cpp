#include "settings/views/SettingsStepper.h"

#include "platform/L10n.h"
#include "preferences/views/TextStyle.h"

#include <QLineEdit>
#include <QRegularExpression>

SettingsStepper::SettingsStepper(TerminalPreferences &preferences, TerminalPreferences::Property property, int minimum,
                                 int maximum, int step, const QString &formatKey, QWidget *parent)
    : QSpinBox(parent)
    , m_preferences(preferences)
    , m_property(property)
    , m_formatKey(formatKey)
{
    setObjectName(TerminalPreferences::key(property));
    setRange(minimum, maximum);
    setSingleStep(step);
    setFixedWidth(190);
    setFont(TextStyles::font(TextStyle::body));
    // The text is a label for the value; the value changes by steps only.
    lineEdit()->setReadOnly(true);
    connect(this, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_refreshing)
            m_preferences.setValue(m_property, qint64(value));
    });
    connect(&preferences, &TerminalPreferences::propertyChanged, this, [this](TerminalPreferences::Property changed) {
        if (changed == m_property)
            refresh();
    });
    refresh();
}

QString SettingsStepper::textFromValue(int value) const { return L10n::format(m_formatKey, value); }

int SettingsStepper::valueFromText(const QString &text) const
{
    static const QRegularExpression number(QStringLiteral("\\d+"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured().toInt() : value();
}

QValidator::State SettingsStepper::validate(QString &, int &) const { return QValidator::Acceptable; }

void SettingsStepper::refresh()
{
    m_refreshing = true;
    setValue(int(m_preferences.value(m_property).toInteger()));
    m_refreshing = false;
}
