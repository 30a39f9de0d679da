#pragma once

#include "settings/SettingsTab.h"

#include <QAbstractButton>

class TerminalPreferences;

// One page of the settings sidebar: its symbol and title across the column's width, in the
// skin's accent on the selection fill while selected. A click selects the page; the row takes
// no keyboard focus.
class SettingsTabRow : public QAbstractButton
{
    Q_OBJECT

public:
    SettingsTabRow(SettingsTab tab, TerminalPreferences &preferences, QWidget *parent = nullptr);

    SettingsTab tab() const { return m_tab; }
    bool isSelectedRow() const { return m_selected; }
    void setSelectedRow(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsTab m_tab;
    TerminalPreferences &m_preferences;
    bool m_selected = false;
};
