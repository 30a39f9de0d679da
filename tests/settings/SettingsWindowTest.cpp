/*
 * Drives the settings window through its opener and checks what survives closing, what Escape does
 * in different situations, and when the window is destroyed. Each test gets its own preferences
 * over a defaults file in a temporary folder, then calls `open()`, which yields the window that
 * the opener holds. From there a test reaches the view, its sidebar and the current page, and
 * sends mouse and key events to them. The opener's window and session are reached through static
 * calls, so they are shared state, and the preferences must be dropped after each test to clear
 * the window away.
 */
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalKeyShortcutRecorder.h"
#include "preferences/views/TerminalProfileEditorSheet.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsWindowSession.h"
#include "settings/views/ProfilesPage.h"
#include "settings/views/SettingsSidebar.h"
#include "settings/views/SettingsTabRow.h"
#include "settings/views/SettingsView.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"
#include "settings/views/ShortcutRecorderRow.h"
#include "settings/views/SliderRow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <memory>

namespace {

// The window as the application opens it: through the opener, on settings over a real
// defaults file. The window goes with the settings it was made for.
class SettingsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath("defaults.json"));
        m_preferences = std::make_unique<TerminalPreferences>(*m_defaults);
    }
    // Dropping the preferences takes the window with them, so the next test does not meet this
    // one's window. After a test that has already reset them, this does nothing.
    void TearDown() override { m_preferences.reset(); }

    SettingsWindow *open()
    {
        SettingsWindowOpener::open(*m_preferences);
        SettingsWindow *window = SettingsWindowOpener::window();
        // EXPECT rather than ASSERT, since gtest's fatal assertions can't be used in a function
        // that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    // Runs what Escape would have deferred to the next turn of the event loop.
    static void settle()
    {
        // Several turns, because handling one event may post another. A test that expects the
        // window to stay open calls this first, or a close still waiting in the queue would go
        // unnoticed.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    static bool hasNoFocusedControl(SettingsWindow *window)
    {
        // Focus resting on the window itself counts as none: only a child widget holding it is a
        // focused control.
        return !window->focusWidget() || window->focusWidget() == window;
    }
    // Keys as a person presses them: through the window, so its shortcuts apply.
    static void press(SettingsWindow *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // `windowHandle()` is null until the window has been created natively, so `open()` has to
        // come first.
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }

    // Declared first and so destroyed last: the folder outlives the defaults, which outlive the
    // preferences built on them by reference.
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<TerminalPreferences> m_preferences;
};

TEST_F(SettingsWindowTest, OpensOneWindowThatKeepsItsPageSearchAndDraftWhenClosed)
{
    SettingsWindow *window = open();
    SettingsWindowSession *session = SettingsWindowOpener::session();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(window->windowTitle(), L10n::string("settings.title"));
    EXPECT_EQ(window->size(), SettingsView::contentSize);
    EXPECT_TRUE(hasNoFocusedControl(window));

    QLineEdit *search = window->view()->sidebar()->searchField();
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, "gla");
    EXPECT_EQ(window->view()->navigation().selectedTab(), SettingsTab::glass);
    session->setAiAPIKeyDraft("sk-draft");
    session->setAiStatusMessage("status");
    window->close();
    // Closing only hides the window, so the pointers taken above stay usable below.
    ASSERT_TRUE(window->isHidden());

    // Spoils the size while hidden, so that the size check after reopening proves that opening
    // sets it again.
    window->resize(400, 300);
    EXPECT_EQ(open(), window) << "the same window comes back";
    EXPECT_EQ(SettingsWindowOpener::session(), session);
    EXPECT_EQ(window->size(), SettingsView::contentSize);
    EXPECT_EQ(window->view()->navigation().selectedTab(), SettingsTab::glass);
    EXPECT_EQ(search->text(), "gla");
    EXPECT_EQ(session->aiAPIKeyDraft(), "sk-draft");
    EXPECT_EQ(session->aiStatusMessage(), "status");
    EXPECT_TRUE(QTest::qWaitFor([window] { return hasNoFocusedControl(window); }));
}

TEST_F(SettingsWindowTest, PlainEscapeWithoutADraftClosesTheWindow)
{
    SettingsWindow *window = open();
    SettingsWindowSession *session = SettingsWindowOpener::session();
    // A draft of nothing but blanks and a line break counts as no draft, so it must not keep
    // Escape from closing the window.
    session->setAiAPIKeyDraft("  \n ");
    session->setAiStatusMessage("kept");
    for (const Qt::KeyboardModifiers modifiers : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        press(window, Qt::Key_Escape, modifiers);
        settle();
        EXPECT_TRUE(window->isVisible()) << "Escape with a modifier is left alone";
    }
    QLineEdit *search = window->view()->sidebar()->searchField();
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, "x");
    // The search field has focus and holds text here, yet Escape closes the window and leaves the
    // text in place.
    press(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([window] { return window->isHidden(); }));
    EXPECT_EQ(session->aiStatusMessage(), "kept") << "nothing was stored";
    EXPECT_EQ(session->aiAPIKeyDraft(), "  \n ");
    EXPECT_EQ(search->text(), "x");
}

TEST_F(SettingsWindowTest, EscapeWhileAShortcutRecordsOnlyEndsTheRecording)
{
    SettingsWindow *window = open();
    window->view()->navigation().setSelectedTab(SettingsTab::behavior);
    auto *row = window->view()->currentPage()->findChild<ShortcutRecorderRow *>("newTab");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->recorder()->button(), Qt::LeftButton);
    ASSERT_TRUE(row->recorder()->button()->isRecordingShortcut());
    press(window, Qt::Key_Escape);
    // Checked before any further events run: the recording ends within the key press itself. Only
    // then does `settle()` give a deferred close its chance to show.
    EXPECT_FALSE(row->recorder()->button()->isRecordingShortcut());
    settle();
    EXPECT_TRUE(window->isVisible());
    // Nothing in this test assigns a binding, so this is the default, which shows that Escape was
    // not recorded as the new shortcut.
    EXPECT_EQ(m_preferences->appShortcutBinding(TerminalAppShortcutAction::newTab), "command+char:t");
}

TEST_F(SettingsWindowTest, EscapeOverTheProfileSheetClosesOnlyTheSheet)
{
    SettingsWindow *window = open();
    window->view()->navigation().setSelectedTab(SettingsTab::profiles);
    auto *page = qobject_cast<ProfilesPage *>(window->view()->currentPage());
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    TerminalProfileEditorSheet *sheet = page->editorSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    // The sheet is a window of its own, so the key goes to its handle and not through `press()`.
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->editorSheet() == nullptr; }));
    settle();
    EXPECT_TRUE(window->isVisible());
}

// Glow is stored but paints nothing: its slider stays as it is, and a line right under it says
// that moving it changes nothing on screen.
TEST_F(SettingsWindowTest, TheGlassPageSaysThatGlowChangesNothingOnScreen)
{
    SettingsWindow *window = open();
    const QList<SettingsTabRow *> rows = window->view()->sidebar()->rows();
    const auto glass = std::find_if(rows.begin(), rows.end(), [](SettingsTabRow *row) { return row->tab() == SettingsTab::glass; });
    ASSERT_NE(glass, rows.end());
    QTest::mouseClick(*glass, Qt::LeftButton);
    ASSERT_EQ(window->view()->navigation().selectedTab(), SettingsTab::glass);
    QWidget *page = window->view()->currentPage();
    auto *glow = page->findChild<SliderRow *>(TerminalPreferences::key(TerminalPreferences::Property::glow));
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(glow->isEnabled()) << "the slider still edits the stored value";

    auto *note = page->findChild<QLabel *>(QStringLiteral("glassGlowNote"));
    ASSERT_NE(note, nullptr) << "nothing tells the user that glow has no effect";
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "Glow is kept with your settings but does not change how the window looks.");
    // Both positions are taken in the page's coordinates, from the slider's bottom edge to the
    // note's top. A slider at y 100 with height 30 ends at 130, so a note at 138 gives 8 and
    // passes; one at 151 gives 21 and fails, and an overlapping note gives a negative number.
    const int below = note->mapTo(page, QPoint()).y() - glow->mapTo(page, QPoint(0, glow->height())).y();
    EXPECT_TRUE(below >= 0 && below <= 20) << "the note stands " << below << " points under the glow slider";
}

TEST_F(SettingsWindowTest, TheWindowGoesWithTheSettingsItWasMadeFor)
{
    // A QPointer turns null when its object is destroyed, where a plain pointer would dangle. No
    // events run between the reset and the check, so the window must go at once, not by a deferred
    // delete.
    QPointer<SettingsWindow> window = open();
    m_preferences.reset();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(SettingsWindowOpener::window(), nullptr);
}

}  // namespace
