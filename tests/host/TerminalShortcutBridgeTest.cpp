// The window's shortcut keys, as real key events reach an active window.
#include "HostedTab.h"

#include "host/views/TerminalShortcutBridge.h"
#include "platform/AppNotifications.h"
#include "session/TerminalWorkspace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// A window with a workspace of real tabs, the selected one shown, and the bridge.
class BridgeWindow : public ::testing::Test
{
protected:
    // Builds the workspace, then the bridge that acts on it, then a view of the selected tab. No
    // key is sent before the window is active: if the wait fails, the assertion ends the test
    // before its body runs.
    void SetUp() override
    {
        workspace = std::make_unique<TerminalWorkspace>(TerminalHostController::factory(), nullptr);
        workspace->setPreferences(&settings.preferences);
        window.resize(720, 480);
        bridge = new TerminalShortcutBridge(&window, &window);
        bridge->setWorkspace(workspace.get());
        bridge->setPreferences(&settings.preferences);
        show(workspace->selectedSession());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The view goes first, while the session it shows still exists. Left to the window, it would
    // outlast the workspace, which is reset here before the fixture's members are destroyed.
    void TearDown() override
    {
        delete hostView;
        workspace.reset();
    }

    // Replaces the view on screen; on the first call the pointer is null and the delete does
    // nothing. Only SetUp calls this, so the view does not follow the workspace: after a test
    // opens or selects another tab, keys still go to the first tab's view.
    void show(TerminalSession *session)
    {
        delete hostView;
        hostView = new TerminalHostView(session, &settings.preferences, true, &window);
        hostView->resize(window.size());
        hostView->show();
    }

    TerminalHostController *controller() const { return hostView->controller(); }
    // The widget the tests send keys to. It is the shown terminal whatever Qt's own focus widget
    // is.
    QWidget *focus() const { return controller()->terminalView(); }

    // Waits until the shell is reading a line. Interactive shells turn canonical mode off while
    // they edit, and the foreground process group equals the shell's own id only when no command
    // is running in front of it. The modes may be unavailable, so they are tested before use.
    bool waitForPrompt()
    {
        terminal::PseudoTerminal &pty = controller()->terminalView()->pseudoTerminal();
        return waitFor([&] {
            const auto modes = pty.terminalModes();
            return controller()->isProcessRunning() && modes && !modes->canonical
                   && pty.foregroundProcessGroup() == pty.processId();
        });
    }

    // Declared first and so destroyed last: the workspace, the view and the bridge are all given a
    // pointer to these preferences.
    TestPreferences settings;
    std::unique_ptr<TerminalWorkspace> workspace;
    QWidget window;
    TerminalHostView *hostView = nullptr;
    TerminalShortcutBridge *bridge = nullptr;
};

// The line is typed out of order, so the result proves both moves: "cho left", then "e" at the
// start, then " right" at the end. Without the first move the command would be "cho lefte right",
// and without the second "e rightcho left".
TEST_F(BridgeWindow, LineNavigationKeysMoveTheShellsCursor)
{
    ASSERT_TRUE(waitForPrompt());
    TerminalSession *session = workspace->selectedSession();
    // Ctrl+Shift+Left and Ctrl+Shift+Right: the default line-start and line-end keys.
    QTest::keyClicks(focus(), QStringLiteral("cho left"));
    QTest::keyClick(focus(), Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(focus(), QStringLiteral("e"));
    QTest::keyClick(focus(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(focus(), QStringLiteral(" right"));
    QTest::keyClick(focus(), Qt::Key_Return);
    // A block can exist while its command still runs, so the end time is awaited before the
    // command and its output are read.
    ASSERT_TRUE(waitFor([&] {
        return !session->commandBlocks().isEmpty() && session->commandBlocks().last().endedAt.has_value();
    }));
    EXPECT_EQ(session->commandBlocks().last().command, QStringLiteral("echo left right"));
    EXPECT_TRUE(session->commandBlocks().last().outputTail.contains(QStringLiteral("left right")));
}

TEST_F(BridgeWindow, AnAppShortcutActsOnceAndNeverReachesTheShellOrAMenuItem)
{
    ASSERT_TRUE(waitForPrompt());
    // A rival for the same keys: if the bridge let the event through, Qt's shortcut handling could
    // trigger this action as well.
    QAction menuItem(QStringLiteral("New Tab"), &window);
    menuItem.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    window.addAction(&menuItem);
    QSignalSpy menuTriggered(&menuItem, &QAction::triggered);
    QSignalSpy tabsChanged(workspace.get(), &TerminalWorkspace::tabsChanged);

    QTest::keyClick(focus(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    // The workspace starts with one tab, so exactly one was added.
    EXPECT_EQ(workspace->tabs().size(), 2);
    EXPECT_EQ(menuTriggered.count(), 0);
    // A held key repeats: no more tabs.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("T"), true);
    // Built by hand because keyClick sends no auto-repeat events; the last constructor argument
    // marks this one as a repeat.
    QApplication::sendEvent(focus(), &repeat);
    EXPECT_EQ(workspace->tabs().size(), 2);

    // The first tab's shell saw nothing of the keys: a line typed now runs exactly as typed.
    TerminalSession *first = workspace->tabs().first();
    // The view still shows the first tab although a second was opened. Any byte the shortcut had
    // leaked to that shell would stand in front of this command and change the recorded text.
    QTest::keyClicks(focus(), QStringLiteral("true"));
    QTest::keyClick(focus(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !first->commandBlocks().isEmpty() && first->commandBlocks().last().endedAt; }));
    EXPECT_EQ(first->commandBlocks().last().command, QStringLiteral("true"));
    EXPECT_EQ(first->commandBlocks().last().exitCode, 0);
}

// The digit counts tabs from one, so Alt+2 selects index 1.
TEST_F(BridgeWindow, AltAndADigitSelectsATab)
{
    workspace->newTab();
    ASSERT_EQ(workspace->tabs().size(), 2);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        qsizetype selected;
    };
    // The rows build on each other. Alt+1 moves to the first tab; then a digit with no tab, an
    // extra Shift and zero must each leave it selected. Alt+2 comes last, to show that the
    // selection can still move.
    for (const Case row : {Case{Qt::Key_1, Qt::AltModifier, 0}, Case{Qt::Key_3, Qt::AltModifier, 0},
                           Case{Qt::Key_2, Qt::AltModifier | Qt::ShiftModifier, 0}, Case{Qt::Key_0, Qt::AltModifier, 0},
                           Case{Qt::Key_2, Qt::AltModifier, 1}}) {
        QTest::keyClick(focus(), row.key, row.modifiers);
        EXPECT_EQ(workspace->selectedSession(), workspace->tabs().at(row.selected)) << row.key;
    }
}

// Both the palette and the AI panel claim to be active, and Escape could close either, so the
// order in which the bridge asks them decides.
TEST_F(BridgeWindow, TheOpenPaletteTakesItsKeysBeforeTheAIPanel)
{
    bool paletteOpen = true;
    int aiDismissed = 0;
    // The callback reads the variable by reference, so clearing it further down closes the palette
    // for the bridge without installing a new callback.
    bridge->isCommandPaletteActive = [&] { return paletteOpen; };
    bridge->isAICommandActive = [] { return true; };
    bridge->onAICommandDismiss = [&] { ++aiDismissed; };
    QSignalSpy paletteKeys(bridge, &TerminalShortcutBridge::commandPaletteKeyboardAction);

    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Escape})
        QTest::keyClick(focus(), key);
    // An assertion, since the loop below indexes four recorded signals.
    ASSERT_EQ(paletteKeys.count(), 4);
    const QList<CommandPaletteKeyboardAction> expected{
        CommandPaletteKeyboardAction::selectNext, CommandPaletteKeyboardAction::selectPrevious,
        CommandPaletteKeyboardAction::execute, CommandPaletteKeyboardAction::dismiss};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(paletteKeys.at(i).at(0).value<CommandPaletteKeyboardAction>(), expected.at(i));
    // Escape was among the four keys, and the palette alone received it.
    EXPECT_EQ(aiDismissed, 0);
    // Shift+Down is no palette key.
    QTest::keyClick(focus(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(paletteKeys.count(), 4);

    paletteOpen = false;
    // With the palette closed, the same key now reaches the AI panel.
    QTest::keyClick(focus(), Qt::Key_Escape);
    EXPECT_EQ(aiDismissed, 1);
}

TEST_F(BridgeWindow, ADoubleTapOfControlSummonsTheAssistant)
{
    int summoned = 0;
    bridge->onAICommandTrigger = [&] { ++summoned; };
    // Press and release of Control alone, with no other key between them, make one tap.
    const auto tap = [this] {
        QTest::keyPress(focus(), Qt::Key_Control);
        QTest::keyRelease(focus(), Qt::Key_Control);
    };
    // Two taps summon once and are then used up. If the second still counted, the next tap would
    // pair with it and bring the count to 2.
    tap();
    tap();
    EXPECT_EQ(summoned, 1);
    // A letter between the taps cancels it.
    tap();
    QTest::keyClick(focus(), Qt::Key_A);
    tap();
    EXPECT_EQ(summoned, 1);
    // Changed on the preferences the bridge already has, without setting them again, so the new
    // value must hold for the very next taps.
    settings.preferences.setAiCommandActivation(AICommandActivation::disabled);
    tap();
    tap();
    EXPECT_EQ(summoned, 1);
}

// Two bridges live in one application and share the same preferences, so both know the shortcut.
// Only the window holding the widget that gets the key may act: its workspace goes from one tab to
// two, and the other keeps the one it started with.
TEST_F(BridgeWindow, OnlyTheBridgeOfTheWindowThatGetsTheKeyActs)
{
    QWidget other;
    other.resize(300, 200);
    TerminalShortcutBridge otherBridge(&other);
    TerminalWorkspace otherWorkspace(TerminalHostController::factory(), nullptr);
    otherBridge.setWorkspace(&otherWorkspace);
    otherBridge.setPreferences(&settings.preferences);
    other.show();

    QTest::keyClick(focus(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(workspace->tabs().size(), 2);
    EXPECT_EQ(otherWorkspace.tabs().size(), 1);
}

}  // namespace
