/*
 * Drives the window's menu commands by key press and by direct trigger, and checks what they do to
 * the tabs, the notifications and the alerts. The fixture publishes a workspace on a real main
 * window, so a command takes effect only while that window has the focus. A key press goes through
 * the window to a menu action, the action changes the workspace, and the test reads its tabs and
 * selection back. Preferences live in a temporary folder made for each test, but the saved
 * workspace is one file at a fixed place that outlasts a test.
 */
#include "ModalAnswerer.h"

#include "app/views/TerminalCommands.h"
#include "app/views/TerminalWorkspaceFocusedKey.h"
#include "platform/InputEventClock.h"
#include "platform/AppNotifications.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalWorkspace.h"
#include "session/TerminalWorkspaceSnapshotStore.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A main window with the File and tab menus over a workspace whose tabs run nothing.
class TerminalCommandsTest : public ::testing::Test
{
protected:
    // The menus and the published workspace are in place before the window is shown, and the
    // window must be active before the tests run, because the actions are enabled according to the
    // focused window. The closing refresh gives every test a current starting state.
    void SetUp() override
    {
        workspace = std::make_unique<TerminalWorkspace>(TerminalSession::HostFactory{}, nullptr, nullptr, false);
        commands = std::make_unique<TerminalCommands>(preferences);
        commands->install(window.menuBar()->addMenu("File"), window.menuBar()->addMenu("Tab"));
        TerminalWorkspaceFocusedKey::publish(&window, workspace.get());
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        commands->refresh();
    }

    // Key events carry their time in milliseconds; two presses a millisecond apart are two
    // presses for the workspace, which acts once per event time.
    void press(int key, Qt::KeyboardModifiers modifiers)
    {
        // The timer is invalid until the first press, so that one never waits. Later presses wait
        // until the clock reads at least 2 ms, which keeps two event times from falling in the
        // same millisecond.
        while (sincePress.isValid() && sincePress.elapsed() < 2)
            QTest::qWait(1);
        QTest::keyClick(window.windowHandle(), key, modifiers);
        sincePress.start();
    }

    // The order of these members matters. The defaults need the folder's path and the preferences
    // need the defaults; destruction runs in reverse, so the commands go before the window that
    // holds their menus, and the window goes before the workspace published on it.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.json")};
    TerminalPreferences preferences{defaults};
    std::unique_ptr<TerminalWorkspace> workspace;
    QMainWindow window;
    std::unique_ptr<TerminalCommands> commands;
    QElapsedTimer sincePress;
};

// Enabled states in tab order: index 0 belongs to the first tab, and index 1 is the action bound
// to Alt+2. Comparing whole lists also pins the number of actions at nine.
QList<bool> selectTabStates(const TerminalCommands &commands)
{
    QList<bool> states;
    for (const QAction *action : commands.selectTabActions())
        states.append(action->isEnabled());
    return states;
}

TEST_F(TerminalCommandsTest, EnablingFollowsTheTabCountAndTheFocusedWindow)
{
    ASSERT_EQ(workspace->tabs().size(), 1);
    EXPECT_FALSE(commands->previousTabAction()->isEnabled());
    EXPECT_FALSE(commands->nextTabAction()->isEnabled());
    EXPECT_EQ(selectTabStates(*commands), (QList<bool>{true, false, false, false, false, false, false, false, false}));

    // Nothing calls refresh() after these tabs open, so the actions have to follow the tab count
    // by themselves. One tab plus two makes three, which enables the first three of the nine.
    workspace->newTab();
    workspace->newTab();
    EXPECT_TRUE(commands->previousTabAction()->isEnabled());
    EXPECT_EQ(selectTabStates(*commands), (QList<bool>{true, true, true, false, false, false, false, false, false}));

    // Another window (one that publishes no workspace) takes the focus.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    for (QAction *action : {commands->fileNewTabAction(), commands->newTabAction(), commands->closeTabAction(),
                            commands->aiCommandAction(), commands->searchCommandsAction(),
                            commands->tasksAndPortsAction(), commands->saveWorkspaceAction(),
                            commands->restoreWorkspaceAction(), commands->previousTabAction(), commands->nextTabAction()})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    EXPECT_FALSE(selectTabStates(*commands).contains(true));
    // The palette command is the exception: it stays enabled with no workspace in focus.
    EXPECT_TRUE(commands->commandPaletteAction()->isEnabled());
}

TEST_F(TerminalCommandsTest, KeysOpenSelectAndCloseTabsInTheFocusedWorkspace)
{
    EXPECT_EQ(commands->newTabAction()->shortcut(), QKeySequence("Ctrl+Shift+T"));
    EXPECT_EQ(commands->fileNewTabAction()->shortcut(), QKeySequence("Ctrl+Shift+N"));
    EXPECT_EQ(commands->saveWorkspaceAction()->shortcut(), QKeySequence("Ctrl+Alt+Shift+S"));
    EXPECT_EQ(commands->selectTabActions()[1]->shortcut(), QKeySequence("Alt+2"));

    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(workspace->tabs().size(), 3);
    EXPECT_EQ(workspace->selectedSession(), workspace->tabs()[2]);

    press(Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(workspace->selectedSession(), workspace->tabs()[0]);
    // With three tabs, going back from index 0 lands on index 2, and going forward from there
    // returns to index 0.
    press(Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(workspace->selectedSession(), workspace->tabs()[2]) << "previous from the first wraps to the last";
    press(Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(workspace->selectedSession(), workspace->tabs()[0]);

    // Kept only to compare its address after the tab closes; it must not be dereferenced then.
    const TerminalSession *second = workspace->tabs()[1];
    press(Qt::Key_2, Qt::AltModifier);
    press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(workspace->tabs().size(), 2);
    EXPECT_FALSE(workspace->tabs().contains(second));
}

TEST_F(TerminalCommandsTest, APressSeenByTheMenuAndTheTerminalKeyMonitorOpensOneTab)
{
    // Stands in for the terminal's key monitor, which acts on the same press with its time.
    class KeyMonitor : public QObject
    {
    public:
        TerminalWorkspace *workspace = nullptr;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Qt sends ShortcutOverride before it matches shortcuts, so the monitor asks for a tab
            // first and the menu action follows with the same press. Returning false lets the
            // event travel on to the menu.
            if (event->type() == QEvent::ShortcutOverride) {
                auto *key = static_cast<QKeyEvent *>(event);
                if (key->key() == Qt::Key_T && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
                    workspace->newTabFromShortcut(InputEventClock::seconds(*key));
            }
            return false;
        }
    } monitor;
    monitor.workspace = workspace.get();
    qApp->installEventFilter(&monitor);
    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    // One tab at the start plus one makes two; if both paths counted, there would be three.
    EXPECT_EQ(workspace->tabs().size(), 2);
    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(workspace->tabs().size(), 3) << "the next press is a new event";
    qApp->removeEventFilter(&monitor);
}

TEST_F(TerminalCommandsTest, BindingsComeFromThePreferencesAndFollowTheirChanges)
{
    QMap<QString, QString> overrides;
    // An empty override removes the shortcut, while a command without an override, such as the
    // File menu's new tab, keeps its default.
    overrides.insert("newTab", "");
    overrides.insert("commandPalette", "option+char:p");
    preferences.setAppShortcutOverrides(overrides);
    EXPECT_TRUE(commands->newTabAction()->shortcut().isEmpty());
    EXPECT_EQ(commands->fileNewTabAction()->shortcut(), QKeySequence("Ctrl+Shift+N"));
    EXPECT_EQ(commands->commandPaletteAction()->shortcut(), QKeySequence("Alt+P"));

    // The spy has to exist before the first command, since it records only what is posted
    // afterwards. The first post comes from the overridden key itself, the other three from
    // triggers, and the list checks their order too.
    QSignalSpy posted(&AppNotifications::shared(), &AppNotifications::posted);
    press(Qt::Key_P, Qt::AltModifier);
    commands->searchCommandsAction()->trigger();
    commands->tasksAndPortsAction()->trigger();
    commands->aiCommandAction()->trigger();
    QStringList names;
    for (const QList<QVariant> &post : posted)
        names.append(post[0].toString());
    EXPECT_EQ(names, (QStringList{"TidewellShowCommandPalette", "TidewellToggleCommandInspector",
                                  "TidewellToggleTaskPortPanel", "TidewellShowAICommandAssistant"}));
}

TEST_F(TerminalCommandsTest, SaveAndRestoreReportInAlertsAndRestoreAsksFirst)
{
    // Nothing saved yet (another test in this process may have saved one): the question comes
    // first, then the failure.
    QFile::remove(TerminalWorkspaceSnapshotStore::fileURL());
    {
        // The answerer must be in place before the trigger, because the alerts open and are
        // answered while trigger() runs. Its labels are the buttons to press, in the order the
        // alerts appear.
        ModalAnswerer answerer({"Restore", "OK"});
        commands->restoreWorkspaceAction()->trigger();
        ASSERT_EQ(answerer.seen.size(), 2);
        EXPECT_EQ(answerer.seen[0].text, "Restore the saved workspace?");
        EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answerer.seen[1].text, "The workspace could not be restored");
        EXPECT_EQ(answerer.seen[1].informativeText, "No saved workspace was found.");
        EXPECT_EQ(answerer.seen[1].icon, QMessageBox::Warning);
    }
    // The failed restore left the single tab, so the workspace is saved with two.
    workspace->newTab();
    {
        ModalAnswerer answerer({"OK"});
        commands->saveWorkspaceAction()->trigger();
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.seen[0].text, "Workspace");
        EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Information);
    }
    // A third tab opened after the save makes the open tabs differ from the saved two, so a
    // restore can be told from no restore.
    workspace->newTab();
    const QList<TerminalSession *> openTabs = workspace->tabs();
    {
        ModalAnswerer answerer({"Cancel"});
        commands->restoreWorkspaceAction()->trigger();
        EXPECT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(workspace->tabs(), openTabs) << "a cancelled restore leaves every tab";
    }
    {
        // Return presses whatever button the alert has as its default, so this shows that
        // restoring needs a deliberate choice.
        ModalKeyAnswerer answerer(Qt::Key_Return);
        commands->restoreWorkspaceAction()->trigger();
        EXPECT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(workspace->tabs(), openTabs) << "Return alone restores nothing";
    }
    {
        ModalAnswerer answerer({"Restore", "OK"});
        commands->restoreWorkspaceAction()->trigger();
        ASSERT_EQ(answerer.seen.size(), 2);
        EXPECT_EQ(answerer.seen[1].informativeText, "The saved tabs were opened.");
        // Three open tabs give way to the two saved ones, and these are new sessions, not ones
        // kept from before.
        ASSERT_EQ(workspace->tabs().size(), 2);
        for (const TerminalSession *tab : workspace->tabs())
            EXPECT_FALSE(openTabs.contains(tab));
    }
}

}  // namespace
