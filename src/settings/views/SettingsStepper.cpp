#include "settings/views/SettingsStepper.h"

#include "platform/L10n.h"
#include "preferences/views/TextStyle.h"

#include <QRegularExpression>

#include <utility>

namespace {

// The typed number with its sign, or the minus that starts one.
const QRegularExpression &number()
{
    static const QRegularExpression digits(QStringLiteral("-?\\d+|-"));
    return digits;
}

}  // namespace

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
    // A typed number is taken once it is complete: half-typed, "5" of "5000" is below the
    // range and would be stored as its minimum.
    setKeyboardTracking(false);
    connect(this, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_refreshing)
            m_preferences.setValue(m_property, qint64(value));
    });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { emit entryNoted(std::exchange(m_pendingNote, {})); });
    connect(&preferences, &TerminalPreferences::propertyChanged, this, [this](TerminalPreferences::Property changed) {
        if (changed == m_property)
            refresh();
    });
    refresh();
}

QString SettingsStepper::textFromValue(int value) const { return L10n::format(m_formatKey, value); }

void SettingsStepper::stepBy(int steps)
{
    QSpinBox::stepBy(steps);
    m_pendingNote.clear();
    emit entryNoted({});
}

int SettingsStepper::valueFromText(const QString &text) const
{
    const QRegularExpressionMatch match = number().match(text);
    bool read = false;
    const int typed = match.captured().toInt(&read);
    return read ? typed : value();
}

// The number typed in `input`, with whether it is over the maximum (or too long to read); a
// minus alone is no number yet.
SettingsStepper::TypedNumber SettingsStepper::typedNumber(const QString &input) const
{
    const QRegularExpressionMatch match = number().match(input);
    if (!match.hasMatch() || match.captured() == QLatin1String("-"))
        return {};
    bool fits = false;
    const qint64 typed = match.captured().toLongLong(&fits);
    const bool negative = match.captured().startsWith(QLatin1Char('-'));
    return {true, typed, !fits ? !negative : typed > maximum(), !fits ? negative : typed < minimum(),
            match.captured()};
}

QValidator::State SettingsStepper::validate(QString &input, int &) const
{
    const auto wordsOf = [](QString text) {
        const QRegularExpressionMatch digits = number().match(text);
        return digits.hasMatch() ? text.remove(digits.capturedStart(), digits.capturedLength()) : text;
    };
    const TypedNumber typed = typedNumber(input);
    // One number, alone or with the words the value is shown with ("8000 lines"); while its
    // digits are rubbed out, the words of the value shown before ("1 lines") stay valid.
    const QString words = wordsOf(input);
    if (!words.trimmed().isEmpty() && words != wordsOf(textFromValue(value()))
        && (!typed.present || typed.overMaximum || words != wordsOf(textFromValue(int(typed.value)))))
        return QValidator::Invalid;
    // A digit that takes the number past the maximum is kept as typed (refusing the keystroke
    // would store the number without it); the entry is brought to the maximum when it ends.
    if (!typed.present || typed.overMaximum || typed.belowMinimum)
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

void SettingsStepper::fixup(QString &input) const
{
    const TypedNumber typed = typedNumber(input);
    if (typed.overMaximum) {
        input = textFromValue(maximum());
        m_pendingNote = L10n::format(QStringLiteral("settings.stepper.above_maximum"), typed.text, maximum());
    } else if (typed.belowMinimum) {
        // Left as it is, the entry is not taken and the spin box shows the value it had.
        m_pendingNote = L10n::format(QStringLiteral("settings.stepper.below_minimum"), typed.text, minimum(), maximum());
    }
}

void SettingsStepper::refresh()
{
    m_refreshing = true;
    setValue(int(m_preferences.value(m_property).toInteger()));
    m_refreshing = false;
}
