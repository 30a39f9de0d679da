#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;
class QVBoxLayout;
class SettingsLabel;
class SettingsNavigation;
class SettingsTabRow;
class TerminalPreferences;

// The settings window's left column, 210 points wide: a search field over the groups of
// pages the navigation lists, each group under its title in capitals; a click on a page
// selects it. A search that lists nothing says so.
class SettingsSidebar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int width = 210;

    SettingsSidebar(SettingsNavigation &navigation, TerminalPreferences &preferences, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearButton() const { return m_clear; }
    QList<SettingsTabRow *> rows() const { return m_rows; }
    QStringList groupTitles() const;
    bool showsNoResults() const;

private:
    void rebuild();
    void refreshSelection();
    void applySkin();

    SettingsNavigation &m_navigation;
    TerminalPreferences &m_preferences;
    QWidget *m_searchBox;
    QLineEdit *m_search;
    QToolButton *m_clear;
    QVBoxLayout *m_list;
    SettingsLabel *m_noResults;
    QList<SettingsTabRow *> m_rows;
    QList<SettingsLabel *> m_groupTitles;
};
