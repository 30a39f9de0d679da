// The settings window opened in the running application changes a live tab at once: its
// font, skin, cursor, scrollback and key bindings, without restarting its shell.
#include "LiveTab.h"
#include "WholeAppTeardown.h"

#include "app/views/ContentView.h"
#include "app/views/IconButton.h"
#include "app/views/SidebarView.h"
#include "app/views/TidewellApp.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalFontResolver.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalKeyShortcutRecorder.h"
#include "session/TerminalWorkspace.h"
#include "settings/SettingsNavigation.h"
#include "settings/views/FontFamilyPicker.h"
#include "settings/views/PrimaryShortcutsCard.h"
#include "settings/views/SettingsChoicePicker.h"
#include "settings/views/SettingsView.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"
#include "settings/views/ShortcutRecorderRow.h"
#include "settings/views/SkinChoiceView.h"
#include "settings/views/SliderRow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QMainWindow>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Milliseconds, so one minute at most; a wait ends as soon as its condition holds.
constexpr int patience = 60000;
using Property = TerminalPreferences::Property;

bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, patience); }

// The whole application in the test's temporary home, update checks off.
class SettingsLiveTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_defaults.setString("app.updateFeedBaseURL", "");
        m_app = std::make_unique<TidewellApp>(m_defaults, QString());
        m_app->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        // The shell needs time to reach its prompt. value(0) yields a null pointer instead of
        // asserting while the list has no tab yet.
        ASSERT_TRUE(waitFor([this] { return atPrompt(workspace().tabs().value(0)); }));
    }
    void TearDown() override
    {
        endWholeApp(m_app);
    }

    QMainWindow *window() const { return m_app->mainWindow(); }
    TerminalWorkspace &workspace() const { return m_app->contentView()->workspace(); }
    TerminalPreferences &preferences() const { return m_app->preferences(); }
    // Selects the page through the navigation and returns the view's current page straight after,
    // so the settings window must already be open and the page must switch within the call.
    QWidget *page(SettingsTab tab) const
    {
        SettingsView *view = SettingsWindowOpener::window()->view();
        view->navigation().setSelectedTab(tab);
        return view->currentPage();
    }
    // The key goes to the native window that holds target, not to target itself, so shortcuts and
    // keyboard focus decide who receives it. Focus must be right before the call.
    void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target->window()->windowHandle(), key, modifiers);
    }

    // Must come before m_defaults, whose initializer takes its path from this folder.
    QTemporaryDir m_folder;
    UserDefaults m_defaults{m_folder.filePath("defaults.json")};
    std::unique_ptr<TidewellApp> m_app;
};

TEST_F(SettingsLiveTabTest, ControlsChangeTheOpenTabWithoutRestartingItsShell)
{
    TerminalSession *tab = workspace().tabs()[0];
    FocusableTerminalView *terminal = terminalOf(tab);
    const qint64 pid = shellPid(tab);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(terminal->hasFocus());

    // Ctrl+, over the terminal opens the settings instead of reaching the shell.
    press(terminal, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_NE(SettingsWindowOpener::window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(SettingsWindowOpener::window()));

    // The row is found by its object name, which is the preference's key. The two Right presses
    // must end at 16 points, so the expected value rests on the default size and the slider's
    // step.
    QSlider *size = page(SettingsTab::typography)->findChild<SliderRow *>(TerminalPreferences::key(Property::fontSize))->slider();
    size->setFocus();
    QTest::keyClick(size, Qt::Key_Right);
    QTest::keyClick(size, Qt::Key_Right);
    EXPECT_TRUE(waitFor([terminal] { return terminal->terminalFont().pointSizeF() == 16; }));

    QTest::mouseClick(page(SettingsTab::appearance)->findChild<SkinChoiceView *>("midnight"), Qt::LeftButton);
    const QColor background = TerminalSkin::terminalBackground(TerminalVisualSkin::midnight);
    EXPECT_TRUE(waitFor([terminal, background] {
        const auto rgb = terminal->terminalPalette().background;
        return QColor(rgb.red, rgb.green, rgb.blue) == background;
    }));

    QWidget *behavior = page(SettingsTab::behavior);
    QTest::mouseClick(behavior->findChild<SettingsChoicePicker *>(TerminalPreferences::key(Property::cursorShape))->segment("bar"),
                      Qt::LeftButton);
    // The style joins shape and blinking; choosing the bar shape alone is expected to give the
    // blinking bar.
    EXPECT_TRUE(waitFor([terminal] { return terminal->cursorStyle() == terminal::CursorStyle::BlinkingBar; }));
    auto *scrollback = behavior->findChild<QSpinBox *>(TerminalPreferences::key(Property::scrollbackLines));
    scrollback->setFocus();
    QTest::keyClick(scrollback, Qt::Key_Up);
    EXPECT_TRUE(waitFor([terminal] { return terminal->scrollbackLines() == 3500; }));

    // A new binding works in the main window at once.
    ShortcutRecorderRow *newTab = behavior->findChild<PrimaryShortcutsCard *>()->row(TerminalAppShortcutAction::newTab);
    QTest::mouseClick(newTab->recorder()->button(), Qt::LeftButton);
    // The click starts recording, and the keys go to whichever widget then has the focus.
    // Ctrl+Shift+Y is stored as "command+char:y", so command stands for Ctrl+Shift here.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(preferences().appShortcutBinding(TerminalAppShortcutAction::newTab), "command+char:y");
    // The recording took place in the settings window; the new shortcut is tried in the main
    // window, which has to be active first.
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    press(window(), Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([this] { return workspace().tabs().size() == 2; }));

    EXPECT_EQ(shellPid(tab), pid) << "the first tab's shell was never restarted";
    // Signal 0 delivers nothing and reports whether the process exists. The id alone could match a
    // recorded one whose shell has ended.
    EXPECT_EQ(::kill(pid_t(pid), 0), 0);
}

// Each monospaced family the font menu offers is drawn by the tab once chosen, and the line
// under the menu names the family drawn: the chosen one, or the one a generic name of the
// font configuration ("Monospace") stands for.
TEST_F(SettingsLiveTabTest, EachMonospacedFamilyChosenIsTheFontTheTabDraws)
{
    FocusableTerminalView *terminal = terminalOf(workspace().tabs()[0]);
    SettingsWindowOpener::open(preferences());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(SettingsWindowOpener::window()));
    auto *picker = page(SettingsTab::typography)->findChild<FontFamilyPicker *>();
    ASSERT_NE(picker, nullptr);
    // The family the tab's font really draws, by its own name (Qt adds the foundry of a family
    // several foundries make).
    auto drawn = [terminal] {
        const QString family = QFontInfo(terminal->terminalFont()).family();
        // A name such as "Family [Foundry]" is cut at its last " [", giving "Family"; a name not
        // ending in "]" is returned whole.
        return family.endsWith(QLatin1Char(']')) ? family.left(family.lastIndexOf(QLatin1String(" ["))) : family;
    };
    const QStringList genericNames = {"Monospace", "Sans Serif", "Serif"};

    QStringList chosen;
    picker->menu()->setFocus();
    // Down selects the next menu entry, which is stored as the preference at once. The walk ends
    // at a family seen before, as when Down no longer moves on, or at the first that is not
    // monospaced, so the monospaced families are expected together from the point where it starts.
    for (;;) {
        QTest::keyClick(picker->menu(), Qt::Key_Down);
        const QString family = preferences().fontFamily();
        if (chosen.contains(family) || !TerminalFontResolver::isMonospaced(family))
            break;
        chosen.append(family);
        // The tab has taken the font the settings give.
        ASSERT_TRUE(waitFor([&] { return terminal->terminalFont().family() == preferences().terminalFont().family(); }));
        // The family just waited for is the name asked for, while drawn() reports the font really
        // used. For a generic name the two differ, so the caption has to show both.
        if (genericNames.contains(family)) {
            EXPECT_EQ(picker->caption().toStdString(),
                      L10n::format("settings.primary_font.drawn_with", family, drawn()).toStdString());
        } else {
            EXPECT_EQ(drawn().toStdString(), family.toStdString());
            EXPECT_EQ(picker->caption().toStdString(), family.toStdString());
        }
    }
    // The loop can stop early without failing. These two families must have been reached, so they
    // have to be installed where the test runs.
    EXPECT_TRUE(chosen.contains("Nimbus Mono PS")) << chosen.join(", ").toStdString();
    EXPECT_TRUE(chosen.contains("DejaVu Sans Mono")) << chosen.join(", ").toStdString();
}

TEST_F(SettingsLiveTabTest, TheSidebarsGearButtonOpensTheWindow)
{
    IconButton *gear = m_app->contentView()->sidebar()->settingsButton();
    ASSERT_NE(gear, nullptr);
    EXPECT_TRUE(gear->isVisible());
    QTest::mouseClick(gear, Qt::LeftButton);
    ASSERT_NE(SettingsWindowOpener::window(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(SettingsWindowOpener::window()));
    // Addresses are compared: view and opener must share one session object.
    EXPECT_EQ(&SettingsWindowOpener::window()->view()->session(), SettingsWindowOpener::session());

    // The window object outlives closing: the opener still returns it, and the same gear button
    // must show it again after the tab list is hidden.
    SettingsWindowOpener::window()->close();
    preferences().setShowsTabList(false);
    EXPECT_TRUE(gear->isVisible()) << "the rail keeps it";
    QTest::mouseClick(gear, Qt::LeftButton);
    EXPECT_TRUE(SettingsWindowOpener::window()->isVisible());
}

}  // namespace
