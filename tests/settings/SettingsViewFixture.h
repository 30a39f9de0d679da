#pragma once

#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/TerminalProfileStore.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsWindowSession.h"
#include "settings/views/SettingsView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The settings view in a window on the offscreen screen, over settings and profiles on a
// real defaults file in a temporary folder; `restarted` reads that file afresh, as the next
// launch of the application would.
class SettingsViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_defaults = std::make_unique<UserDefaults>(path());
        m_preferences = std::make_unique<TerminalPreferences>(*m_defaults);
        m_profiles = std::make_unique<TerminalProfileStore>(*m_defaults);
        m_view = std::make_unique<SettingsView>(*m_preferences, *m_profiles, m_session);
        m_view->setFixedSize(SettingsView::contentSize);
        m_view->show();
        m_view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    }

    void TearDown() override
    {
        m_view.reset();
        m_profiles.reset();
        m_preferences.reset();
    }

    QString path() const { return m_folder.filePath(QStringLiteral("defaults.json")); }
    TerminalPreferences &preferences() const { return *m_preferences; }
    TerminalProfileStore &profiles() const { return *m_profiles; }
    SettingsView &view() const { return *m_view; }

    // Shows the page (as a click in the sidebar would) and gives it.
    QWidget *show(SettingsTab tab)
    {
        m_view->navigation().setSelectedTab(tab);
        QWidget *page = m_view->currentPage();
        QCoreApplication::processEvents();
        return page;
    }
    template <typename Control>
    Control *control(SettingsTab tab, TerminalPreferences::Property property)
    {
        return show(tab)->findChild<Control *>(TerminalPreferences::key(property));
    }

    // A new settings object on the same file, as after a restart.
    std::unique_ptr<TerminalPreferences> restarted()
    {
        m_restartedDefaults = std::make_unique<UserDefaults>(path());
        return std::make_unique<TerminalPreferences>(*m_restartedDefaults);
    }

    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<UserDefaults> m_restartedDefaults;
    std::unique_ptr<TerminalPreferences> m_preferences;
    std::unique_ptr<TerminalProfileStore> m_profiles;
    SettingsWindowSession m_session;
    std::unique_ptr<SettingsView> m_view;
};
