// The keyboard shortcut cards with real key presses on their recorders.
#include "SettingsViewFixture.h"

#include "platform/L10n.h"
#include "preferences/views/TerminalKeyShortcutRecorder.h"
#include "settings/views/LineNavigationCard.h"
#include "settings/views/PrimaryShortcutsCard.h"
#include "settings/views/SettingsChoicePicker.h"
#include "settings/views/SettingsLabel.h"
#include "settings/views/ShortcutRecorderRow.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

namespace SettingsCardsTestCases {

using Action = TerminalAppShortcutAction;
// Typed as KeyboardModifiers, not as a single modifier, so it can stand beside other modifier sets
// in the same list.
const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Opens the behavior page before each test and keeps its two shortcut cards. The pointers are
// looked up once, so the tests read the same cards before and after a change and see whether their
// rows follow it.
class SettingsCardsTest : public SettingsViewFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, because show() and both lookups below work on what it
        // prepares.
        SettingsViewFixture::SetUp();
        QWidget *page = show(SettingsTab::behavior);
        m_primary = page->findChild<PrimaryShortcutsCard *>();
        m_line = page->findChild<LineNavigationCard *>();
        // A fatal failure in SetUp keeps the test body from running, so the tests use both
        // pointers without checking them again.
        ASSERT_TRUE(m_primary && m_line);
    }
    // Records keys as a user does: a click starts the recording, and the press goes to whichever
    // widget has the focus then, not to the button by name. A failed assertion leaves this helper
    // but not the test that called it.
    void record(ShortcutRecorderRow *row, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::mouseClick(row->recorder()->button(), Qt::LeftButton);
        ASSERT_TRUE(row->recorder()->button()->isRecordingShortcut());
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Reads the text on the recorder's button, which is what the user sees, while the tests read
    // preferences() for the stored spelling.
    static QString shown(ShortcutRecorderRow *row) { return row->recorder()->button()->text(); }

    PrimaryShortcutsCard *m_primary = nullptr;
    LineNavigationCard *m_line = nullptr;
};

TEST_F(SettingsCardsTest, KeysRecordedForOneActionAreTakenFromTheOtherThatHadThem)
{
    // The test rests on new tab holding these keys at the start; with another default, nothing
    // would be taken from it.
    EXPECT_EQ(shown(m_primary->row(Action::newTab)), "Ctrl+Shift+T");
    record(m_primary->row(Action::closeTab), Qt::Key_T, ctrlShift);
    EXPECT_EQ(shown(m_primary->row(Action::closeTab)), "Ctrl+Shift+T");
    EXPECT_EQ(shown(m_primary->row(Action::newTab)), L10n::string("settings.shortcuts.unassigned"));
    EXPECT_EQ(shown(m_primary->row(Action::searchCommands)), "Ctrl+Shift+F") << "other rows keep theirs";
}

// On Linux Ctrl+Shift+P records as "command+char:p" while the palette's default text is
// "shift+command+char:p": the same keys, so the palette must give them up.
TEST_F(SettingsCardsTest, KeysSpelledOtherwiseAreStillTakenFromTheirAction)
{
    record(m_primary->row(Action::searchCommands), Qt::Key_P, ctrlShift);
    EXPECT_EQ(preferences().appShortcutBinding(Action::searchCommands), "command+char:p");
    EXPECT_EQ(preferences().appShortcutBinding(Action::commandPalette), "");
    EXPECT_EQ(shown(m_primary->row(Action::commandPalette)), L10n::string("settings.shortcuts.unassigned"));

    // The same rule with a punctuation key: previous tab loses Ctrl+Shift+[ once next tab has
    // recorded it.
    record(m_primary->row(Action::nextTab), Qt::Key_BracketLeft, ctrlShift);
    EXPECT_EQ(preferences().appShortcutBinding(Action::previousTab), "");
    EXPECT_EQ(shown(m_primary->row(Action::nextTab)), "Ctrl+Shift+[");
}

TEST_F(SettingsCardsTest, KeysTheApplicationKeepsAreRefused)
{
    ShortcutRecorderRow *row = m_primary->row(Action::newTab);
    // The spy is attached before the first press, so the count below covers the whole run of
    // refused keys.
    QSignalSpy refused(row->recorder()->button(), &TerminalKeyShortcutRecorderButton::refused);
    QTest::mouseClick(row->recorder()->button(), Qt::LeftButton);
    // Plain modifiers are wrapped in KeyboardModifiers so that the pairs have one type; a braced
    // list of differing pair types could not be looped over.
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_1, Qt::KeyboardModifiers(Qt::AltModifier)},
                                         std::pair{Qt::Key_Comma, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                         std::pair{Qt::Key_Q, ctrlShift}, std::pair{Qt::Key_C, ctrlShift}})
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    EXPECT_EQ(refused.count(), 4);
    EXPECT_TRUE(row->recorder()->button()->isRecordingShortcut()) << "refused keys leave it waiting";
    // Escape ends the recording without a new binding, so new tab keeps the keys it had.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(preferences().appShortcutBinding(Action::newTab), "command+char:t");
}

// Keys programs in a tab read stay theirs: the recorder refuses them, its row says why, and
// the binding does not change.
TEST_F(SettingsCardsTest, TerminalKeysAreRefusedAndTheRowSaysWhy)
{
    ShortcutRecorderRow *row = m_primary->row(Action::newTab);
    EXPECT_FALSE(row->refusalLabel()->isVisible());
    QTest::mouseClick(row->recorder()->button(), Qt::LeftButton);
    // Pairs a key pressed with Ctrl with the text the refusal message must name it by.
    const struct {
        Qt::Key key;
        const char *shown;
    } keys[] = {{Qt::Key_C, "Ctrl+C"},           {Qt::Key_BracketLeft, "Ctrl+["}, {Qt::Key_Backslash, "Ctrl+\\"},
                {Qt::Key_BracketRight, "Ctrl+]"}, {Qt::Key_Space, "Ctrl+Space"},  {Qt::Key_Tab, "Ctrl+Tab"},
                {Qt::Key_Return, "Ctrl+Return"}};
    // The button is clicked once, before the loop: a refused key leaves the recorder waiting, so
    // the next press reaches it without another click.
    for (const auto &press : keys) {
        QTest::keyClick(QApplication::focusWidget(), press.key, Qt::ControlModifier);
        EXPECT_TRUE(row->refusalLabel()->isVisible()) << press.shown;
        EXPECT_EQ(row->refusalLabel()->text(), L10n::format("settings.shortcuts.refused.terminal_key", press.shown));
    }
    // A key the system keeps says so in its own words.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, ctrlShift);
    // The message of the last terminal key is replaced, so the row explains the latest refusal.
    EXPECT_EQ(row->refusalLabel()->text(), L10n::format("settings.shortcuts.refused.reserved", "Ctrl+Shift+Q"));
    EXPECT_TRUE(row->recorder()->button()->isRecordingShortcut()) << "refused keys leave it waiting";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Ending the recording also takes the explanation away, so it does not linger beside a binding
    // that was not changed.
    EXPECT_FALSE(row->refusalLabel()->isVisible());
    EXPECT_EQ(preferences().appShortcutBinding(Action::newTab), "command+char:t");
    // Ctrl with Shift stays the application's.
    record(row, Qt::Key_Y, ctrlShift);
    // Ctrl+Shift+Y is stored as command with the letter, without a separate shift, and the same
    // row accepts it after all the refusals.
    EXPECT_EQ(preferences().appShortcutBinding(Action::newTab), "command+char:y");
}

TEST_F(SettingsCardsTest, ClearingAnActionKeepsItUnassignedAfterARestart)
{
    // Delete pressed alone while recording clears the binding and is not itself recorded as a
    // shortcut.
    record(m_primary->row(Action::closeTab), Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(shown(m_primary->row(Action::closeTab)), L10n::string("settings.shortcuts.unassigned"));
    // The empty binding must reach the defaults file as a value of its own; if the entry were
    // merely dropped, a fresh settings object would fall back to the default keys.
    EXPECT_EQ(restarted()->appShortcutBinding(Action::closeTab), "");
}

TEST_F(SettingsCardsTest, RestoringThePrimaryDefaultsLeavesACustomLineEndAlone)
{
    // Taking keys works across the cards too: a line row takes them from an action on the primary
    // card.
    record(m_line->lineStartRow(), Qt::Key_F, ctrlShift);  // the search default
    EXPECT_EQ(preferences().appShortcutBinding(Action::searchCommands), "");
    record(m_line->lineEndRow(), Qt::Key_Right, Qt::AltModifier);
    // Moved off its default so that the restore below has something to bring back besides the
    // shortcuts.
    preferences().setAiCommandActivation(AICommandActivation::disabled);

    QTest::mouseClick(m_primary->restoreDefaultsButton(), Qt::LeftButton);
    EXPECT_EQ(shown(m_primary->row(Action::searchCommands)), "Ctrl+Shift+F");
    EXPECT_EQ(preferences().lineStartShortcut(), "") << "it held a default's keys";
    // Alt+Right is on no default of the primary card, so the restore has no reason to touch it.
    EXPECT_EQ(preferences().lineEndShortcut(), "option+right");
    EXPECT_EQ(preferences().aiCommandActivation(), AICommandActivation::doubleControl);
    // The menu must follow the restored setting, not just the stored value.
    EXPECT_EQ(m_primary->activationPicker()->menu()->currentData().toString(), "doubleControl");
}

TEST_F(SettingsCardsTest, RestoringTheLineDefaultsTakesTheirKeysFromTheActions)
{
    // Stored directly, this gives close tab the keys that are the default for line end, so the
    // restore has to settle a clash.
    preferences().setAppShortcutBinding("command+right", Action::closeTab);
    QTest::mouseClick(m_line->restoreDefaultsButton(), Qt::LeftButton);
    EXPECT_EQ(preferences().lineStartShortcut(), "command+left");
    EXPECT_EQ(preferences().lineEndShortcut(), "command+right");
    EXPECT_EQ(shown(m_primary->row(Action::closeTab)), L10n::string("settings.shortcuts.unassigned"));
    // The stored text has no shift, yet the row shows the keys as pressed on Linux, with Shift.
    EXPECT_EQ(shown(m_line->lineEndRow()), "Ctrl+Shift+Right");
}

TEST_F(SettingsCardsTest, StoredLineBindingsOnTheSameKeysAreFlaggedUntilOneIsRecordedAgain)
{
    EXPECT_FALSE(m_line->showsConflict());
    // The setters store both bindings as given, whereas recording would take the keys from one of
    // them; this is how a clash can come out of a defaults file.
    preferences().setLineStartShortcut("command+left");
    preferences().setLineEndShortcut("shift+command+left");
    EXPECT_TRUE(m_line->showsConflict()) << "the same keys spelled two ways";
    // End moves line end off the shared keys, and the flag goes without line start being changed.
    record(m_line->lineEndRow(), Qt::Key_End, Qt::NoModifier);
    EXPECT_FALSE(m_line->showsConflict());
    EXPECT_EQ(preferences().lineEndShortcut(), "end");
}

}  // namespace SettingsCardsTestCases
