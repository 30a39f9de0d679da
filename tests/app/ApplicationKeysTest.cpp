// The application's own keys wherever the user is: Ctrl+, opens the settings and Ctrl+Shift+Q
// quits from a sheet over the main window as from the window itself, Escape closes the settings
// window while a tab is detached, and a key pressed as soon as the main window has the focus
// is not lost. Everything runs on a private X display with a window manager; the keys and
// clicks come from xdotool.
#include "MainWindowFixture.h"
#include "RowMenus.h"
#include "SettingsClicks.h"
#include "SidebarSheets.h"
#include "X11Input.h"

#include "app/views/DetachedTerminalPanelManager.h"
#include "app/views/DetachedTerminalPanelWindow.h"
#include "app/views/SidebarView.h"
#include "app/views/TidewellApp.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalVisualSkin.h"
#include "preferences/views/TerminalProfileEditorSheet.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"
#include "sidebar/views/TerminalProfilesSection.h"
#include "tunnel/views/SessionTunnelCreateSheet.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <optional>

namespace {

// The sheets that hold the main window, and how the user opens them.
enum class Sheet { sessionTunnel, profile };

std::string nameOf(Sheet sheet) { return sheet == Sheet::sessionTunnel ? "SessionTunnelSheet" : "ProfileSheet"; }

class ApplicationKeysTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }
    void TearDown() override
    {
        for (const QPointer<TerminalSession> &tab : std::as_const(detached))
            if (tab && DetachedTerminalPanelManager::shared().isDetached(tab->id()))
                DetachedTerminalPanelManager::shared().close(tab);
        if (SettingsWindowOpener::window())
            SettingsWindowOpener::window()->close();
        MainWindowFixture::TearDown();
    }

    SidebarView *sidebar() const { return app->contentView()->sidebar(); }

    // The sheet opened as the user opens it, once it has the keys.
    QWidget *openSheet(Sheet sheet)
    {
        if (sheet == Sheet::profile)
            return openSectionSheet(sidebar()->profilesSection());
        // The menu is only the way there: what counts is the keys given to the sheet.
        EXPECT_TRUE(chooseFromMenu(QStringLiteral("Tab"), QStringLiteral("Session Tunnel…")));
        QWidget *opened = nullptr;
        EXPECT_TRUE(waitFor([&] {
            opened = app->contentView()->sessionTunnelSheet();
            return opened && opened->isActiveWindow();
        })) << "the tunnel sheet " << (opened ? (opened->isVisible() ? "shows" : "is hidden") : "is missing")
            << "; the active window is "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
        return opened;
    }
    bool sheetOpen(Sheet sheet) const
    {
        if (sheet == Sheet::profile)
            return sidebar()->profilesSection()->editorSheet();
        return app->contentView()->sessionTunnelSheet();
    }

    // The selected tab goes into a panel of its own through its row's menu; the panel once it
    // has the keys.
    DetachedTerminalPanelWindow *detachSelected()
    {
        TerminalSession *tab = workspace().selectedSession();
        detached.append(tab);
        DetachedTerminalPanelWindow *panel = detachThroughRowMenu(sidebar(), tab);
        return panel && QTest::qWaitForWindowActive(panel) ? panel : nullptr;
    }

    QList<QPointer<TerminalSession>> detached;
};

class ApplicationKeysPastASheet : public ApplicationKeysTest, public ::testing::WithParamInterface<Sheet>
{
};

// Ctrl+, from the sheet opens the settings window; the sheet stays open and takes Escape again.
TEST_P(ApplicationKeysPastASheet, SettingsOpenFromTheSheet)
{
    QWidget *sheet = openSheet(GetParam());
    ASSERT_NE(sheet, nullptr);
    pressKey(QStringLiteral("ctrl+comma"));
    ASSERT_TRUE(waitFor(settingsShown)) << "Ctrl+, showed no settings window over the sheet";
    EXPECT_TRUE(QTest::qWaitForWindowActive(SettingsWindowOpener::window()));
    EXPECT_TRUE(sheetOpen(GetParam()));
}

// Ctrl+Shift+Q from the sheet quits: at once with nothing running, after the question (answered
// Quit) while a command runs.
TEST_P(ApplicationKeysPastASheet, QuitFromTheSheetWithNothingRunning)
{
    ASSERT_NE(openSheet(GetParam()), nullptr);
    EXPECT_TRUE(loopEndsByItself([] { pressKey(QStringLiteral("ctrl+shift+q")); }))
        << "Ctrl+Shift+Q did not quit with the sheet open";
}

TEST_P(ApplicationKeysPastASheet, QuitFromTheSheetAsksWhileACommandRuns)
{
    // The command runs in a second tab; the first, at its prompt, is selected again (a tunnel
    // starts only on a tab at its prompt).
    TerminalSession *tab = workspace().newTab();
    ASSERT_TRUE(waitFor([&] { return workspace().selectedSession() == tab && atPrompt(tab); }));
    typeLine(QStringLiteral("sleep 600"));
    ASSERT_TRUE(waitFor([this] { return app->tabsWithRunningCommands() == 1; }));
    const qint64 shell = shellPid(tab);
    pressKey(QStringLiteral("alt+1"));
    ASSERT_TRUE(waitFor([this] { return workspace().selectedSession() == workspace().tabs().first(); }));
    ASSERT_NE(openSheet(GetParam()), nullptr);
    ModalAnswerer answerer({QStringLiteral("Quit")});
    EXPECT_TRUE(loopEndsByItself([] { pressKey(QStringLiteral("ctrl+shift+q")); }))
        << "Ctrl+Shift+Q did not quit with the sheet open";
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].text, QStringLiteral("Quit Tidewell?"));
    app.reset();
    EXPECT_TRUE(waitFor([shell] { return !processExists(shell); }));
}

INSTANTIATE_TEST_SUITE_P(Sheets, ApplicationKeysPastASheet, ::testing::Values(Sheet::sessionTunnel, Sheet::profile),
                         [](const auto &info) { return nameOf(info.param); });

// Escape in the settings window closes it while a tab is detached, whichever window the
// settings were opened from and after a setting was changed.
TEST_F(ApplicationKeysTest, EscapeClosesTheSettingsWindowWhileATabIsDetached)
{
    ASSERT_NE(workspace().newTab(), nullptr);
    ASSERT_TRUE(waitFor([this] { return atPrompt(workspace().tabs().last()); }));
    DetachedTerminalPanelWindow *panel = detachSelected();
    ASSERT_NE(panel, nullptr);

    const struct {
        const char *what;
        QWidget *from;
        std::optional<TerminalVisualSkin> skin;
    } cases[] = {
        {"opened from the panel", panel, std::nullopt},
        {"opened from the main window", window(), std::nullopt},
        {"opened from the main window, a skin chosen", window(), TerminalVisualSkin::midnight},
        {"opened from the panel, a skin chosen", panel, TerminalVisualSkin::linen},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.what);
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(step.from->winId())});
        ASSERT_TRUE(QTest::qWaitForWindowActive(step.from));
        pressKey(QStringLiteral("ctrl+comma"));
        ASSERT_TRUE(waitFor(settingsShown));
        ASSERT_TRUE(QTest::qWaitForWindowActive(SettingsWindowOpener::window()));
        if (step.skin)
            chooseSkinInSettings(app->preferences(), *step.skin);
        pressKey(QStringLiteral("Escape"));
        EXPECT_TRUE(waitFor([] { return !settingsShown(); })) << "Escape left the settings window open";
        if (settingsShown())
            SettingsWindowOpener::window()->close();
    }
}

// The main window, shown and given the focus, takes a key pressed at once: Ctrl+, then shows
// the settings, though the first tab's shell may still be starting.
TEST(ApplicationKeysAtStart, AKeyPressedAsSoonAsTheWindowHasTheFocusIsKept)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.json"));
    defaults.setString("app.updateFeedBaseURL", "");
    auto app = std::make_unique<TidewellApp>(defaults, QString());
    app->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainWindow()));
    pressKey(QStringLiteral("ctrl+comma"));
    EXPECT_TRUE(waitFor(settingsShown)) << "the first Ctrl+, was lost";
    if (SettingsWindowOpener::window())
        SettingsWindowOpener::window()->close();
    endWholeApp(app);
}

}  // namespace
