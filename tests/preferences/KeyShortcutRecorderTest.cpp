/*
 * Drives the shortcut recorder with simulated clicks and keys in an active window and watches its
 * signals, label and stored text. A click starts recording; an accepted chord or a clearing key
 * ends it with one edited signal, Escape or loss of focus ends it silently, and a refused chord
 * leaves it running. The last two tests connect the recorder to real settings and feed key events
 * straight to the binding functions.
 */
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalKeyShortcutRecorder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The keys that the stored word "command" stands for.
const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// A window with the recorder beside another control and a menu shortcut on Ctrl+Shift+T,
// driven with real key events.
class RecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window owns the content, and the content owns the recorder and the line edit once
        // its layout takes them, so the raw pointers need no delete.
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        m_recorder = new TerminalKeyShortcutRecorder;
        m_other = new QLineEdit;
        layout->addWidget(m_recorder);
        layout->addWidget(m_other);
        m_window.setCentralWidget(content);
        m_menuAction = new QAction(&m_window);
        m_menuAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
        // An action's shortcut only works once the action is added to a widget; having the window
        // as parent is not enough.
        m_window.addAction(m_menuAction);
        m_window.show();
        m_window.activateWindow();
        // Focus and window shortcuts depend on the window being active, so no key may be sent
        // earlier.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_recorder->setStorageValue(QStringLiteral("command+char:w"));
    }

    TerminalKeyShortcutRecorderButton *button() const { return m_recorder->button(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go to whatever has the focus, as from a real keyboard, so the tests also notice
        // when the recorder did not take it.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    void startRecording()
    {
        QTest::mouseClick(button(), Qt::LeftButton);
        // In a helper this assertion only leaves the helper; the test itself goes on.
        ASSERT_TRUE(button()->isRecordingShortcut());
    }

    QMainWindow m_window;
    TerminalKeyShortcutRecorder *m_recorder = nullptr;
    QLineEdit *m_other = nullptr;
    QAction *m_menuAction = nullptr;
};

TEST_F(RecorderTest, RecordsACombinationInsteadOfTriggeringItsMenuShortcut)
{
    QSignalSpy edited(m_recorder, &TerminalKeyShortcutRecorder::storageValueEdited);
    QSignalSpy menu(m_menuAction, &QAction::triggered);
    EXPECT_EQ(button()->text(), "Ctrl+Shift+W");
    startRecording();
    EXPECT_EQ(button()->text(), L10n::string("settings.shortcuts.recording"));
    QTest::mouseClick(button(), Qt::LeftButton);  // a second click changes nothing
    EXPECT_TRUE(button()->isRecordingShortcut());

    // The same chord as the menu action's: the recorder has to claim the key before Qt turns it
    // into a shortcut.
    press(Qt::Key_T, ctrlShift);
    EXPECT_FALSE(button()->isRecordingShortcut());
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.first().first().toString(), "command+char:t");
    EXPECT_EQ(m_recorder->storageValue(), "command+char:t");
    EXPECT_EQ(button()->text(), "Ctrl+Shift+T");
    EXPECT_EQ(menu.count(), 0) << "the key went to the recorder, not the menu";

    press(Qt::Key_T, ctrlShift);
    EXPECT_EQ(menu.count(), 1) << "once recording ends the shortcut works again";
}

struct RefusedCase {
    const char *label;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const RefusedCase &row, std::ostream *out) { *out << row.label; }

// RecorderTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RefusedCombinations : public RecorderTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedCombinations, BeepAndKeepRecording)
{
    QSignalSpy edited(m_recorder, &TerminalKeyShortcutRecorder::storageValueEdited);
    QSignalSpy refused(button(), &TerminalKeyShortcutRecorderButton::refused);
    startRecording();
    press(GetParam().key, GetParam().modifiers);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_TRUE(button()->isRecordingShortcut());
    EXPECT_EQ(edited.count(), 0);
}

// The rows are refused for different reasons: no modifier other than shift, a chord kept for
// quitting or selecting a tab, a key that bindings do not support, and plain Ctrl chords the
// terminal needs. The last group goes beyond the reserved chords: "control+char:c" parses and is
// not reserved, yet the recorder refuses Ctrl+C.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedCombinations,
                         ::testing::Values(RefusedCase{"a bare letter", Qt::Key_A, Qt::NoModifier},
                                           RefusedCase{"shift and a letter", Qt::Key_A, Qt::ShiftModifier},
                                           RefusedCase{"reserved quit", Qt::Key_Q, ctrlShift},
                                           RefusedCase{"reserved tab number", Qt::Key_3, ctrlShift},
                                           RefusedCase{"a function key", Qt::Key_F5, Qt::ControlModifier},
                                           // Keys programs in the terminal read.
                                           RefusedCase{"Ctrl+C", Qt::Key_C, Qt::ControlModifier},
                                           RefusedCase{"Ctrl+[", Qt::Key_BracketLeft, Qt::ControlModifier},
                                           RefusedCase{"Ctrl+\\", Qt::Key_Backslash, Qt::ControlModifier},
                                           RefusedCase{"Ctrl+]", Qt::Key_BracketRight, Qt::ControlModifier},
                                           RefusedCase{"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier},
                                           RefusedCase{"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier},
                                           RefusedCase{"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier}));

TEST_F(RecorderTest, HomeAloneAndZeroAreRecorded)
{
    startRecording();
    // Home is accepted without a modifier, unlike the bare letter.
    press(Qt::Key_Home);
    EXPECT_EQ(m_recorder->storageValue(), "home");
    startRecording();
    // 1 to 9 with these modifiers are reserved for tabs; 0 is free.
    press(Qt::Key_0, ctrlShift);
    EXPECT_EQ(m_recorder->storageValue(), "command+char:0");
    startRecording();
    press(Qt::Key_BracketLeft, ctrlShift);
    EXPECT_EQ(m_recorder->storageValue(), "command+char:[") << "the unshifted key names the binding";
}

TEST_F(RecorderTest, BackspaceClearsEscapeAndLeavingCancel)
{
    QSignalSpy edited(m_recorder, &TerminalKeyShortcutRecorder::storageValueEdited);
    startRecording();
    press(Qt::Key_Escape);
    EXPECT_FALSE(button()->isRecordingShortcut());
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(button()->text(), "Ctrl+Shift+W");

    startRecording();
    // The focus change alone ends the recording; no key is sent.
    m_other->setFocus();
    EXPECT_FALSE(button()->isRecordingShortcut());
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(m_recorder->storageValue(), "command+char:w");

    startRecording();
    press(Qt::Key_Delete);
    ASSERT_EQ(edited.count(), 1);
    // Clearing is an edit with an empty text, unlike cancelling, which sends nothing.
    EXPECT_EQ(edited.first().first().toString(), "");
    EXPECT_EQ(button()->text(), L10n::string("settings.shortcuts.unassigned"));
    // Gives Backspace something to clear; on an empty recorder the check below would prove
    // nothing.
    m_recorder->setStorageValue("command+char:w");
    startRecording();
    press(Qt::Key_Backspace);
    EXPECT_EQ(m_recorder->storageValue(), "");
}

TEST_F(RecorderTest, AnUnparsableTextShowsAsUnassignedAndStaysStored)
{
    // The spaces around the plus sign keep this from parsing. Only the label falls back; the text
    // itself is not rewritten.
    m_recorder->setStorageValue("command + char:t");
    EXPECT_EQ(button()->text(), L10n::string("settings.shortcuts.unassigned"));
    EXPECT_EQ(m_recorder->storageValue(), "command + char:t");
    EXPECT_EQ(button()->toolTip(), L10n::string("settings.shortcuts.record_help"));
}

// The recorder bound to the settings: a recorded binding goes through the assignment that
// takes it from every other action.
TEST_F(RecorderTest, ARecordedBindingMovesBetweenActionsThroughTheSettings)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.json"));
    TerminalPreferences preferences(defaults);
    const auto action = TerminalAppShortcutAction::closeTab;
    m_recorder->setStorageValue(preferences.appShortcutBinding(action));
    // The preferences are the connection's context, so it ends when they are destroyed at the end
    // of the test, before the recorder in the fixture.
    QObject::connect(m_recorder, &TerminalKeyShortcutRecorder::storageValueEdited, &preferences, [&](const QString &text) {
        preferences.setAppShortcutBinding(text, action);
        // Reads the binding back, so the recorder shows what the settings kept rather than what
        // was pressed.
        m_recorder->setStorageValue(preferences.appShortcutBinding(action));
    });
    startRecording();
    press(Qt::Key_T, ctrlShift);
    EXPECT_EQ(preferences.appShortcutBinding(action), "command+char:t");
    // newTab held this chord by default, and losing it leaves that action unassigned.
    EXPECT_EQ(preferences.appShortcutBinding(TerminalAppShortcutAction::newTab), "");
}

// Real key events against the bindings: the keyboard bridge's path.
TEST(KeyEventBindings, EventsMakeAndMatchBindingsTheLinuxWay)
{
    const auto event = [](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text = {}) {
        return QKeyEvent(QEvent::KeyPress, key, modifiers, text);
    };
    // The event's text "P" is a capital because of shift; the binding stores the lower-case
    // letter.
    EXPECT_EQ(TerminalKeyBinding::fromEvent(event(Qt::Key_P, ctrlShift, "P"))->storageValue(), "command+char:p");
    EXPECT_EQ(TerminalKeyBinding::fromEvent(event(Qt::Key_Left, ctrlShift))->storageValue(), "command+left");
    EXPECT_EQ(TerminalKeyBinding::fromEvent(event(Qt::Key_Home, Qt::NoModifier))->storageValue(), "home");
    EXPECT_FALSE(TerminalKeyBinding::fromEvent(event(Qt::Key_A, Qt::ShiftModifier, "A")));
    EXPECT_FALSE(TerminalKeyBinding::fromEvent(event(Qt::Key_F5, Qt::ControlModifier)));

    const auto defaults = [](TerminalAppShortcutAction action) { return defaultBinding(action); };
    EXPECT_EQ(matchingAppShortcut(event(Qt::Key_P, ctrlShift, "P"), defaults), TerminalAppShortcutAction::commandPalette)
        << "shift+command+char:p is Ctrl+Shift+P";
    EXPECT_EQ(matchingAppShortcut(event(Qt::Key_BraceRight, ctrlShift, "}"), defaults), TerminalAppShortcutAction::nextTab)
        << "the shifted symbol is read as its unshifted key";
    // Ctrl+T without shift is control, not command, so the default for newTab must not take it
    // from the terminal.
    EXPECT_FALSE(matchingAppShortcut(event(Qt::Key_T, Qt::ControlModifier, "\x14"), defaults));
    EXPECT_EQ(matchingLineNavigation(event(Qt::Key_Right, ctrlShift), "command+left", "command+right"),
              TerminalLineNavigationAction::lineEnd);
    // Command already includes shift, so shift is shown once.
    EXPECT_EQ(TerminalKeyBinding::parse("shift+command+char:p")->displayString(), "Ctrl+Shift+P");
    EXPECT_EQ(TerminalKeyBinding::parse("control+option+home")->displayString(), "Ctrl+Alt+Home");
    EXPECT_EQ(TerminalKeyBinding::keySequence("command+char:t"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    // A text that does not parse gives an empty sequence and so no shortcut.
    EXPECT_TRUE(TerminalKeyBinding::keySequence("not a binding").isEmpty());
}

}  // namespace
