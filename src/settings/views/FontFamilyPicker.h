#pragma once

#include <QWidget>

class QComboBox;
class SettingsLabel;
class TerminalPreferences;

// Chooses the terminal's primary font family among the installed ones, monospaced families
// first. A stored family that is not installed here stays chosen and heads the menu, marked
// as not installed and naming the family drawn in its place. The line under the menu names the
// family really drawn: the chosen one, the one drawn in place of a missing one, or the one a
// generic name stands for.
class FontFamilyPicker : public QWidget
{
    Q_OBJECT

public:
    FontFamilyPicker(const QString &title, TerminalPreferences &preferences, QWidget *parent = nullptr);

    QComboBox *menu() const { return m_menu; }
    QString caption() const;
    // The family names of the menu, in order.
    QStringList menuFamilies() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    TerminalPreferences &m_preferences;
    QComboBox *m_menu;
    SettingsLabel *m_caption;
};
