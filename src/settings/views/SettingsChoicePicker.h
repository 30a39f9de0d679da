#pragma once

#include "preferences/TerminalPreferences.h"

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QComboBox;

// A choice among the raw values of one enumeration setting, bound by its key: a row of
// segments (cursor shape, glass material) or a pop-up menu (the assistant's activation).
// Choosing writes the raw value at once; the control follows the stored value.
class SettingsChoicePicker : public QWidget
{
    Q_OBJECT

public:
    enum class Style { segmented, popUp };
    struct Choice {
        QString rawValue;
        QString title;
    };

    SettingsChoicePicker(Style style, QList<Choice> choices, TerminalPreferences &preferences,
                         TerminalPreferences::Property property, QWidget *parent = nullptr);

    // The segment of a raw value (segmented style), or the menu (pop-up style).
    QAbstractButton *segment(const QString &rawValue) const;
    QComboBox *menu() const { return m_menu; }

private:
    void choose(const QString &rawValue);
    void refresh();
    void applySkin();

    TerminalPreferences &m_preferences;
    TerminalPreferences::Property m_property;
    QList<Choice> m_choices;
    QButtonGroup *m_segments = nullptr;
    QComboBox *m_menu = nullptr;
};
