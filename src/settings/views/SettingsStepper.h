#pragma once

#include "preferences/TerminalPreferences.h"

#include <QSpinBox>

// A stepper bound to one whole-number setting by its key, over [minimum, maximum] in steps
// of `step`. It reads as the format key filled with the value ("3000 lines"); the arrows and
// the Up and Down keys step, and every step writes the setting at once. A number typed over
// the value (the unit may stay, a minus is kept as typed) is written when Return is pressed or
// the field loses focus; one over the maximum is shown and written as the maximum, one below
// the minimum is not taken, and either way `entryNoted` says so with the range.
class SettingsStepper : public QSpinBox
{
    Q_OBJECT

public:
    SettingsStepper(TerminalPreferences &preferences, TerminalPreferences::Property property, int minimum, int maximum,
                    int step, const QString &formatKey, QWidget *parent = nullptr);

    void stepBy(int steps) override;

signals:
    // After each finished entry and each step: what became of a number typed outside the
    // range, or an empty text when the value is as the user chose it.
    void entryNoted(const QString &note);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &position) const override;
    void fixup(QString &input) const override;

private:
    struct TypedNumber
    {
        bool present = false;
        qint64 value = 0;
        bool overMaximum = false;
        bool belowMinimum = false;
        // As typed, its minus included.
        QString text;
    };
    TypedNumber typedNumber(const QString &input) const;
    void refresh();

    TerminalPreferences &m_preferences;
    TerminalPreferences::Property m_property;
    QString m_formatKey;
    bool m_refreshing = false;
    // Written by fixup, which the spin box calls as an entry outside the range ends, and
    // handed out once that entry has finished.
    mutable QString m_pendingNote;
};
