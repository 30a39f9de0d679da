#pragma once

#include "settings/SettingsTab.h"

#include <QMap>
#include <QSize>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class SettingsNavigation;
class SettingsSidebar;
class SettingsWindowSession;
class TerminalNotificationCoordinator;
class TerminalPreferences;
class TerminalProfileStore;

// The whole content of the settings window: a header with the title and the version, the
// sidebar of pages with its search, and the selected page in a scroll area. Each page is made
// the first time it is selected and kept, with its scroll position, for the window's life.
// Colours come from the current skin and follow it at once.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize contentSize{980, 680};

    SettingsView(TerminalPreferences &preferences, TerminalProfileStore &profileStore, SettingsWindowSession &session,
                 QWidget *parent = nullptr);

    SettingsNavigation &navigation() const { return *m_navigation; }
    SettingsSidebar *sidebar() const { return m_sidebar; }
    SettingsWindowSession &session() const { return m_session; }
    // The page of a tab, made now if it was not made yet; null for a page not offered.
    QWidget *page(SettingsTab tab);
    QWidget *currentPage() const;
    QScrollArea *pageScrollArea(SettingsTab tab) const { return m_scrollAreas.value(tab); }

private:
    QMap<SettingsTab, std::function<QWidget *()>> pageFactories();
    QWidget *makeHeader();
    QWidget *makeAIPage();
    void showSelectedPage();
    void applySkin();

    TerminalPreferences &m_preferences;
    TerminalProfileStore &m_profileStore;
    SettingsWindowSession &m_session;
    TerminalNotificationCoordinator &m_notificationCoordinator;
    QMap<SettingsTab, std::function<QWidget *()>> m_factories;
    SettingsNavigation *m_navigation;
    SettingsSidebar *m_sidebar;
    QStackedWidget *m_pages;
    QMap<SettingsTab, QScrollArea *> m_scrollAreas;
    QMap<SettingsTab, QWidget *> m_contents;
    QLabel *m_titleSymbol = nullptr;
};
