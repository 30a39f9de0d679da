// No keystroke is lost after using the window: once a tab row is clicked or double-clicked, a
// menu is dismissed or chosen from, a sheet is cancelled or saved, or a panel is closed, keys
// typed go to the selected tab's shell. Everything runs
// on a private X display with a window manager; the pointer and the keys come from xdotool,
// and what counts is the command the shell ran.
#include "LoopbackSSHServer.h"
#include "MainWindowFixture.h"
#include "ScopedSystemUser.h"
#include "SettingsClicks.h"
#include "SidebarSheets.h"
#include "X11Input.h"

#include "app/views/CommandInspectorView.h"
#include "app/views/CommandPaletteView.h"
#include "app/views/IconButton.h"
#include "app/views/ProfileNewTabMenu.h"
#include "app/views/SSHReconnectOverlay.h"
#include "app/views/SidebarView.h"
#include "app/views/TabRowView.h"
#include "app/views/TerminalPaneView.h"
#include "platform/AppNotifications.h"
#include "preferences/TerminalProfileStore.h"
#include "preferences/TerminalVisualSkin.h"
#include "preferences/views/TerminalProfileEditorSheet.h"
#include "sidebar/views/TaskPortPanelView.h"
#include "sidebar/views/SSHProfileEditorSheet.h"
#include "sidebar/views/SSHProfilesSection.h"
#include "sidebar/views/TerminalProfilesSection.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsSidebar.h"
#include "settings/views/SettingsView.h"
#include "settings/views/SettingsWindowOpener.h"
#include "ssh/SSHConnectionStore.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace {

// Each test drives the window with real pointer and key events, then checks where the next typed
// line ends up. Most tests use expectTypingReachesTheShell for that check. The two reconnect tests
// type for themselves, because there the proof is a new ssh session and not just a command that
// ran. The helpers wait on visible state instead of sleeping, so an input is sent only once the
// window can take it.
class FocusReturnTest : public MainWindowFixture
{
protected:
    // xdotool's keys go to whichever window the X server has focused, so a test may not start
    // before the main window is active. A fatal failure here makes googletest skip the test body.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }

    SidebarView *sidebar() const { return app->contentView()->sidebar(); }
    TerminalSession *selected() const { return workspace().selectedSession(); }

    // Searches only the rows the sidebar has expanded and gives null when none of them shows the
    // tab. The steps call it at the moment of each click instead of keeping a row pointer from one
    // interaction to the next.
    TabRowView *rowOf(const TerminalSession *tab) const
    {
        for (TabRowView *row : sidebar()->expandedRows())
            if (row->tab() == tab)
                return row;
        return nullptr;
    }

    // Returns null when the new tab's shell does not settle at its prompt in time, so the caller
    // has to check the result before using the tab.
    TerminalSession *secondTab()
    {
        TerminalSession *tab = workspace().newTab();
        return waitFor([tab] { return settledAtPrompt(tab); }) ? tab : nullptr;
    }

    // The wait's result is dropped because the pointer already tells the outcome: it holds what
    // the last poll saw. It is null when no popup came up or when the active popup is not a QMenu,
    // and callers assert on that.
    static QMenu *openPopup()
    {
        QMenu *menu = nullptr;
        (void)waitFor([&] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        });
        return menu;
    }
    // Keys go to a popup for as long as one is open, so a step that dismisses a menu has to see
    // this succeed before anything is typed for the shell. A popup of another kind than QMenu
    // counts too.
    static bool popupGone()
    {
        return waitFor([] { return !QApplication::activePopupWidget(); });
    }

    // Clicks the entry with this text, once the pointer rests on it: a menu takes no click
    // where the pointer has not moved since it opened.
    static void choose(QMenu *menu, const QString &text)
    {
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions()) {
            if (action->text() != text)
                continue;
            // actionGeometry is in the menu's own coordinates while the pointer is placed on the
            // screen, hence the mapping to global ones.
            const QRect place = menu->actionGeometry(action);
            pointerTo(menu->mapToGlobal(place.center()));
            ASSERT_TRUE(waitFor([&] { return menu->activeAction() == action; })) << text.toStdString();
            xdotool({QStringLiteral("click"), QStringLiteral("1")});
            return;
        }
        // Reached only when no entry's text is exactly the one asked for, since a match returns
        // from inside the loop.
        FAIL() << "no entry " << text.toStdString();
    }

    // A button whose menu pops up on the press (the new-tab profile menu) holds the press
    // until the menu closes, so what is done in the menu is set up before the click and runs
    // once the menu shows.
    static void clickOpeningMenu(QWidget *button, const std::function<void(QMenu *)> &inMenu)
    {
        bool done = false;
        QTimer poll;
        poll.setInterval(20);
        // The click below may not return while the menu is open, so this timer does the work from
        // within the menu's own event loop. Ticks before the menu is visible do nothing.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (done || !menu || !menu->isVisible())
                return;
            // Both the flag and the stop come before the callback, because the callback can
            // process events itself, as choose does while it waits for the entry to light up. A
            // further tick then cannot run the callback a second time.
            done = true;
            poll.stop();
            inMenu(menu);
        });
        poll.start();
        // With a menu that holds the press, control comes back here only after the callback has
        // closed it. A callback that leaves the menu open would therefore hang the test here
        // instead of failing at the checks below.
        clickAt(button);
        ASSERT_TRUE(waitFor([&] { return done; })) << "the menu never showed";
        ASSERT_TRUE(popupGone());
    }

    // The inspector's key (Ctrl+Shift+F) pressed `times` in a row, quickly, and every press
    // handled by the window.
    static void pressInspectorKey(int times)
    {
        int handled = 0;
        // Connected before the keys are sent so that no press goes uncounted. Other notifications
        // pass through the same signal and add 0, so for four presses the count has to reach
        // exactly 4.
        const QMetaObject::Connection counting = QObject::connect(
            &AppNotifications::shared(), &AppNotifications::posted, [&handled](const QString &name) {
                handled += name == AppNotifications::toggleCommandInspector ? 1 : 0;
            });
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")}
                + QStringList(times, QStringLiteral("ctrl+shift+f")));
        // An EXPECT and not an ASSERT, so that a failure still reaches the disconnect below. The
        // connected lambda refers to a local counter and must not outlive this call.
        EXPECT_TRUE(waitFor([&] { return handled == times; })) << handled << " of " << times << " presses were handled";
        QObject::disconnect(counting);
    }

    // What the user types next lands in the selected tab's shell, which runs it.
    void expectTypingReachesTheShell(const QString &what)
    {
        // Keys typed while another window is active would miss the main window altogether. For
        // steps that used the settings window or a sheet, this also checks that activation came
        // back by itself, since nothing here clicks on the window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window())) << what.toStdString();
        // Whatever the interaction left queued (a focus hand-over, a menu's last event) is done.
        QTest::qWait(0);
        // Read now and not before the step, because the step may have selected another tab or
        // opened a new one. The keys are expected in whichever tab is selected at this point.
        TerminalSession *tab = selected();
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(waitFor([tab] { return atPrompt(tab); })) << what.toStdString();
        // The number makes every command in a test different: the first step types echo
        // typed-after-1, the next echo typed-after-2. A block left by an earlier step can
        // therefore not pass for this one.
        const QString command = QStringLiteral("echo typed-after-%1").arg(++m_count);
        typeLine(command);
        EXPECT_TRUE(waitFor([&] { return hasBlock(tab, command, 0) && atPrompt(tab); }))
            << "after " << what.toStdString() << ", the keys went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
            << "; the screen shows:\n"
            << screenOf(tab).toStdString();
    }

private:
    // Raised before use, so the first command carries 1. Googletest builds a new fixture for each
    // test, so the numbering starts over with each.
    int m_count = 0;
};

TEST_F(FocusReturnTest, TabRowsClickedDoubleClickedAndTheirMenus)
{
    TerminalSession *first = workspace().tabs().first();
    TerminalSession *second = secondTab();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(selected(), second);

    // The order matters, as each step starts from the selection the previous one left. The second
    // tab is selected at first, the third step moves to the first tab and the fourth moves back.
    // The fifth step's menu is thus on the selected row and the sixth's on an unselected one.
    const struct {
        const char *what;
        std::function<void()> act;
    } cases[] = {
        {"a click on the selected tab's row", [&] { clickAt(rowOf(second)); }},
        {"a double click on the selected tab's row", [&] { doubleClickAt(rowOf(second)); }},
        {"a click on another tab's row",
         [&] {
             // Without the wait for the new selection, the typing check could still read the old
             // tab as the selected one and look for the command in the wrong shell.
             clickAt(rowOf(first));
             ASSERT_TRUE(waitFor([&] { return selected() == first; }));
         }},
        {"a double click on another tab's row",
         [&] {
             doubleClickAt(rowOf(second));
             ASSERT_TRUE(waitFor([&] { return selected() == second; }));
         }},
        {"a row's menu dismissed with Escape",
         [&] {
             // Button 3 is the right button in X, which brings up the row's menu. Escape is sent
             // only after the menu is seen, because sent earlier it would go to the shell.
             clickAt(rowOf(second), 3);
             ASSERT_NE(openPopup(), nullptr);
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(popupGone());
         }},
        {"another row's menu dismissed with Escape",
         [&] {
             clickAt(rowOf(first), 3);
             ASSERT_NE(openPopup(), nullptr);
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(popupGone());
         }},
    };
    // A failed ASSERT inside a step leaves only that step's lambda, so the typing check and the
    // remaining steps still run. The trace puts the step's name on each failure.
    for (const auto &step : cases) {
        SCOPED_TRACE(step.what);
        step.act();
        expectTypingReachesTheShell(QString::fromLatin1(step.what));
    }
}

TEST_F(FocusReturnTest, MenusSheetsAndPanels)
{
    ContentView *content = app->contentView();
    // The steps build on one another: the sheet that is saved creates the profile Focus Check, and
    // a later step picks that entry from the new-tab menu. Moving the menu step ahead of the
    // saving one would leave it with no such entry.
    const struct {
        const char *what;
        std::function<void()> act;
    } cases[] = {
        {"the new-tab profile menu dismissed with Escape",
         [&] {
             clickOpeningMenu(sidebar()->profileMenu(), [](QMenu *) { pressKey(QStringLiteral("Escape")); });
         }},
        {"the profile sheet cancelled",
         [&] {
             TerminalProfileEditorSheet *sheet = openSectionSheet(sidebar()->profilesSection());
             ASSERT_NE(sheet, nullptr);
             clickAt(sheet->cancelButton());
             ASSERT_TRUE(sectionSheetGone(sidebar()->profilesSection()));
         }},
        {"the profile sheet closed with Escape",
         [&] {
             ASSERT_NE(openSectionSheet(sidebar()->profilesSection()), nullptr);
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(sectionSheetGone(sidebar()->profilesSection()));
         }},
        {"the SSH profile sheet closed with Escape",
         [&] {
             ASSERT_NE(openSectionSheet(sidebar()->sshSection()), nullptr);
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(sectionSheetGone(sidebar()->sshSection()));
         }},
        {"the profile sheet saved",
         [&] {
             TerminalProfileEditorSheet *sheet = openSectionSheet(sidebar()->profilesSection());
             ASSERT_NE(sheet, nullptr);
             clickAt(sheet->nameField());
             xdotool({QStringLiteral("type"), QStringLiteral("Focus Check")});
             // A click on a disabled button does nothing, so the sheet has to have taken in the
             // typed name and enabled Save before the pointer goes there.
             ASSERT_TRUE(waitFor([&] { return sheet->saveButton()->isEnabled(); }));
             clickAt(sheet->saveButton());
             ASSERT_TRUE(sectionSheetGone(sidebar()->profilesSection()));
         }},
        {"a tab opened from an entry of the new-tab profile menu",
         [&] {
             // Counted before the click so that exactly one more tab is expected. The new tab is
             // then the one whose shell has to get the keys, if it is the selected one.
             const qsizetype before = workspace().tabs().size();
             clickOpeningMenu(sidebar()->profileMenu(), [](QMenu *menu) { choose(menu, QStringLiteral("Focus Check")); });
             ASSERT_TRUE(waitFor([&] { return workspace().tabs().size() == before + 1; }));
         }},
        {"the command palette dismissed with Escape",
         [&] {
             pressKey(QStringLiteral("ctrl+shift+p"));
             ASSERT_TRUE(waitFor([&] { return content->commandPalette() && content->commandPalette()->isVisible(); }));
             pressKey(QStringLiteral("Escape"));
             // Accepts both a palette that is gone and one that still exists but is hidden, so the
             // step does not depend on how the palette is put away.
             ASSERT_TRUE(waitFor([&] { return !content->commandPalette() || !content->commandPalette()->isVisible(); }));
         }},
        {"the inspector opened and closed",
         [&] {
             clickAt(sidebar()->inspectorButton());
             ASSERT_TRUE(waitFor([&] { return content->commandInspector() && content->commandInspector()->isVisible(); }));
             clickAt(content->commandInspector()->closeButton());
             ASSERT_TRUE(waitFor([&] { return !content->commandInspector() || !content->commandInspector()->isVisible(); }));
         }},
        {"the inspector's key pressed four times quickly",
         [&] {
             // Each press toggles the inspector, so from closed, four presses open, close, open
             // and close it. An even count must end with no inspector at all, and the keys must
             // not stay with a panel that is on its way out.
             pressInspectorKey(4);
             ASSERT_TRUE(waitFor([&] { return !content->commandInspector(); }));
         }},
        {"the tasks panel opened and closed",
         [&] {
             clickAt(sidebar()->tasksButton());
             ASSERT_TRUE(waitFor([&] { return content->taskPanel() && content->taskPanel()->isVisible(); }));
             clickAt(content->taskPanel()->closeButton());
             ASSERT_TRUE(waitFor([&] { return !content->taskPanel() || !content->taskPanel()->isVisible(); }));
         }},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.what);
        step.act();
        // A step that failed may have left a sheet, menu or panel open, which would take the keys
        // of every later step. The test ends here so that only the first cause is reported.
        if (HasFatalFailure())
            return;
        expectTypingReachesTheShell(QString::fromLatin1(step.what));
    }
}

// Escape in the search of the SSH profiles empties it and hands the keys back: what is typed
// next runs in the shell instead of going into the search.
TEST_F(FocusReturnTest, EscapeInTheSSHProfileSearchGivesTheKeysBackToTheShell)
{
    SSHConnectionProfile saved;
    saved.name = QStringLiteral("escape-check");
    saved.host = QStringLiteral("escape.example");
    app->contentView()->sshStore().upsert(saved);
    SSHProfilesSection *ssh = sidebar()->sshSection();
    clickAt(ssh->header());
    // While the section is still unfolding its contents move, and a click aimed at the search
    // field could land beside it.
    ASSERT_TRUE(waitFor([ssh] { return ssh->isExpanded() && !ssh->isAnimating(); }));
    QLineEdit *field = ssh->searchField();
    // Walks up from the field to the nearest enclosing scroll area and scrolls the field into
    // view, since a real pointer can only click what is on screen. Layouts are settled first
    // because the scroll distance is worked out from the field's current geometry.
    for (QWidget *outer = field->parentWidget(); outer; outer = outer->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(outer)) {
            settleLayouts();
            area->ensureWidgetVisible(field);
            break;
        }
    }
    clickAt(field);
    ASSERT_TRUE(waitFor([field] { return field->hasFocus(); }));
    // Escape needs something to clear. Waiting for exactly this text shows that the field really
    // had the keys, so finding it empty afterwards is Escape's doing.
    xdotool({QStringLiteral("type"), QStringLiteral("esc")});
    ASSERT_TRUE(waitFor([field] { return field->text() == QLatin1String("esc"); }));
    pressKey(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([field] { return field->text().isEmpty(); }));
    expectTypingReachesTheShell(QStringLiteral("Escape in the SSH profiles' search"));
    // Checked again after the command was typed: the field was empty before, so any text in it now
    // would have come from those keys.
    EXPECT_TRUE(field->text().isEmpty()) << "the keys went into the search";
}

// Escape in a search or filter field of the window empties it and hands the keys back: what
// is typed next runs in the shell instead of going into the field, however the field got the
// keys (a click on it, the magnifier, the inspector's key pressed quickly several times).
TEST_F(FocusReturnTest, EscapeInASearchFieldGivesTheKeysBackToTheShell)
{
    ContentView *content = app->contentView();
    // Asks for the inspector anew on each call and gives null while there is none, because
    // repeated toggling can destroy one inspector and create another. A field pointer kept across
    // presses could be left dangling.
    const auto inspectorSearch = [content]() -> QLineEdit * {
        return content->commandInspector() ? content->commandInspector()->searchField() : nullptr;
    };
    // Brings the right side to a known closed state. With neither panel open nothing is clicked
    // and the wait succeeds at once, so it can also be called when there is nothing to close.
    const auto closeRightPanel = [content] {
        if (content->commandInspector())
            clickAt(content->commandInspector()->closeButton());
        else if (content->taskPanel())
            clickAt(content->taskPanel()->closeButton());
        ASSERT_TRUE(waitFor([content] { return !content->commandInspector() && !content->taskPanel(); }));
    };
    // Because the inspector starts closed, an odd number of presses ends with it open: three
    // presses open, close and open it, and five add one more close and open.
    const auto inspectorKeyPressed = [&](int times) {
        closeRightPanel();
        pressInspectorKey(times);
    };
    // A field of the task panel, clicked into with the panel just opened.
    const auto taskPanelField = [&](QLineEdit *(TaskPortPanelView::*fieldOf)() const) -> QLineEdit * {
        closeRightPanel();
        clickAt(sidebar()->tasksButton());
        if (!waitFor([&] { return content->taskPanel() && content->taskPanel()->isVisible(); }))
            return nullptr;
        // The panel lays itself out again as its first scan of the ports comes in, which
        // can move the field between the pointer's arrival and the click: click again.
        QLineEdit *field = (content->taskPanel()->*fieldOf)();
        // Stops as soon as the field has the focus and gives up after five clicks, each followed
        // by a wait of at most five seconds.
        for (int attempt = 0; attempt < 5 && !field->hasFocus(); ++attempt) {
            clickAt(field);
            (void)QTest::qWaitFor([field] { return field->hasFocus(); }, 5000);
        }
        return field->hasFocus() ? field : nullptr;
    };
    const struct {
        const char *what;
        std::function<QLineEdit *()> open;
    } cases[] = {
        {"the inspector's search, opened from the sidebar magnifier",
         [&] {
             clickAt(sidebar()->inspectorButton());
             return waitFor([&] { return inspectorSearch() && inspectorSearch()->hasFocus(); }) ? inspectorSearch()
                                                                                            : nullptr;
         }},
        {"the inspector's search, its key pressed three times quickly",
         [&] {
             inspectorKeyPressed(3);
             return waitFor([&] { return inspectorSearch() && inspectorSearch()->hasFocus(); }) ? inspectorSearch()
                                                                                            : nullptr;
         }},
        {"the inspector's search, its key pressed five times quickly",
         [&] {
             inspectorKeyPressed(5);
             return waitFor([&] { return inspectorSearch() && inspectorSearch()->hasFocus(); }) ? inspectorSearch()
                                                                                            : nullptr;
         }},
        {"the task panel's port filter", [&] { return taskPanelField(&TaskPortPanelView::portSearchField); }},
        {"the task panel's PID field", [&] { return taskPanelField(&TaskPortPanelView::pidField); }},
        {"the command palette's search",
         [&]() -> QLineEdit * {
             pressKey(QStringLiteral("ctrl+shift+p"));
             if (!waitFor([&] { return content->commandPalette() && content->commandPalette()->isVisible(); }))
                 return nullptr;
             QLineEdit *field = content->commandPalette()->searchField();
             return waitFor([field] { return field->hasFocus(); }) ? field : nullptr;
         }},
        {"the settings' page search",
         [&]() -> QLineEdit * {
             pressKey(QStringLiteral("ctrl+comma"));
             // The settings are a window of their own, so it has to be active, and not merely
             // visible, before its search field can receive typed keys.
             if (!waitFor(settingsShown) || !QTest::qWaitForWindowActive(SettingsWindowOpener::window()))
                 return nullptr;
             QLineEdit *field = SettingsWindowOpener::window()->view()->sidebar()->searchField();
             clickAt(field);
             return waitFor([field] { return field->hasFocus(); }) ? field : nullptr;
         }},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.what);
        // Escape may close the panel or window that owns the field and delete the field with it.
        // The QPointer then turns null, and the check at the end of the step is skipped instead of
        // reading a deleted widget.
        const QPointer<QLineEdit> field = step.open();
        ASSERT_NE(field, nullptr) << "the field never had the keys";
        xdotool({QStringLiteral("type"), QStringLiteral("esc")});
        ASSERT_TRUE(waitFor([field] { return field->text() == QLatin1String("esc"); }));
        pressKey(QStringLiteral("Escape"));
        expectTypingReachesTheShell(QString::fromLatin1(step.what));
        if (field) {
            EXPECT_FALSE(field->text().contains(QLatin1String("typed-after"))) << "the keys went into the field";
        }
    }
}

// The settings used while a sheet holds the main window: once the settings window and then the
// sheet are closed, the keys go to the shell again, whether the settings were open before the
// sheet and brought forward over it (as Alt+Tab or a click on them does) or opened from the
// sheet with Ctrl+,.
TEST_F(FocusReturnTest, SheetsClosedAfterTheSettingsWereUsedOverThem)
{
    // The --sync option makes xdotool wait until the window has really become active, so the next
    // key is not sent while the switch is still under way.
    const auto bringForward = [](QWidget *window) {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window->winId())});
    };
    // The table below holds these four by reference, so they are named locals that live as long as
    // it does. The common return type also lets the two kinds of sheet share one table.
    const std::function<QWidget *()> profileSheet = [this] { return openSectionSheet(sidebar()->profilesSection()); };
    const std::function<QWidget *()> sshSheet = [this] { return openSectionSheet(sidebar()->sshSection()); };
    const std::function<bool()> profileSheetGone = [this] { return sectionSheetGone(sidebar()->profilesSection()); };
    const std::function<bool()> sshSheetGone = [this] { return sectionSheetGone(sidebar()->sshSection()); };
    const struct {
        const char *what;
        const std::function<QWidget *()> &open;
        const std::function<bool()> &gone;
        bool settingsFirst;
        // The skins alternate between midnight and linen, so from the second step on the skin
        // chosen differs from the one the step before left.
        TerminalVisualSkin skin;
    } cases[] = {
        {"the profile sheet, the settings opened before it", profileSheet, profileSheetGone, true,
         TerminalVisualSkin::midnight},
        {"the SSH profile sheet, the settings opened before it", sshSheet, sshSheetGone, true, TerminalVisualSkin::linen},
        {"the profile sheet, the settings opened from it", profileSheet, profileSheetGone, false,
         TerminalVisualSkin::midnight},
        {"the SSH profile sheet, the settings opened from it", sshSheet, sshSheetGone, false, TerminalVisualSkin::linen},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.what);
        if (step.settingsFirst) {
            pressKey(QStringLiteral("ctrl+comma"));
            ASSERT_TRUE(waitFor(settingsShown));
            ASSERT_TRUE(QTest::qWaitForWindowActive(SettingsWindowOpener::window()));
            // The sheet is opened from the main window's sidebar, so that window has to be back in
            // front, with the settings left open behind it.
            bringForward(window());
            ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        }
        QWidget *sheet = step.open();
        ASSERT_NE(sheet, nullptr);
        if (step.settingsFirst) {
            bringForward(SettingsWindowOpener::window());
        } else {
            pressKey(QStringLiteral("ctrl+comma"));
            ASSERT_TRUE(waitFor(settingsShown)) << "Ctrl+, showed no settings window over the sheet";
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(SettingsWindowOpener::window()));
        chooseSkinInSettings(app->preferences(), step.skin);
        // After a failed choice the settings and the sheet are still open, and the following steps
        // would start from the wrong windows.
        if (HasFatalFailure())
            return;
        pressKey(QStringLiteral("Escape"));
        // The two Escapes are meant for two windows. The second is held back until the settings
        // are gone and the sheet is active, or it could reach the wrong window and leave the sheet
        // open.
        ASSERT_TRUE(waitFor([] { return !settingsShown(); }));
        // The sheet is in front again and takes Escape.
        ASSERT_TRUE(waitFor([sheet] { return sheet->isActiveWindow(); }))
            << "the active window is "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
        pressKey(QStringLiteral("Escape"));
        ASSERT_TRUE(step.gone());
        expectTypingReachesTheShell(QString::fromLatin1(step.what));
    }
}

// An ssh tab whose session ended is connected again with the banner's button: what the user
// types next goes to that tab's new session, time after time, and no other tab opens.
TEST_F(FocusReturnTest, KeysTypedAfterReconnectGoToTheReconnectedTab)
{
    LoopbackSSHServers servers;
    const quint16 port = servers.start();
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    SSHConnectionProfile profile = servers.profile(port);
    app->contentView()->sshStore().upsert(profile);
    TerminalSession *tab = workspace().openTab(profile);
    ASSERT_NE(tab, nullptr);
    // The prompt shows that the shell is ready for keys, and the report count shows that the
    // session has reported its context. That count is also what later tells a new session from the
    // old one.
    ASSERT_TRUE(waitFor([tab] { return atPrompt(tab) && tab->contextReportCount() > 0; })) << screenOf(tab).toStdString();
    const qsizetype tabs = workspace().tabs().size();
    SSHReconnectOverlay *banner = pane()->reconnectOverlay();
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        typeLine(QStringLiteral("exit"));
        ASSERT_TRUE(waitFor([&] { return tab->canReconnectSSH() && banner->isVisible(); })) << screenOf(tab).toStdString();
        // The old session's prompt may still be on the screen after the click, so a prompt alone
        // proves nothing. Taken before the click, this count has to be exceeded, and only a report
        // that came in afterwards can do that.
        const int reports = tab->contextReportCount();
        clickAt(banner->reconnectButton());
        ASSERT_TRUE(waitFor([&] { return atPrompt(tab) && tab->contextReportCount() > reports; }))
            << screenOf(tab).toStdString();
        const QString command = QStringLiteral("echo hi-after-reconnect-%1").arg(round);
        typeLine(command);
        EXPECT_TRUE(waitFor([&] { return hasBlock(tab, command, 0); }))
            << "the keys went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
            << "; the screen shows:\n"
            << screenOf(tab).toStdString();
        // Reconnecting has to reuse the tab: a second tab could take the keys and still leave the
        // terminal looking right.
        EXPECT_EQ(workspace().tabs().size(), tabs);
        EXPECT_EQ(selected(), tab);
        // Each round begins by typing exit into a live session, so after any failure the next
        // round would start from an unknown state.
        if (HasFailure())
            return;
    }
    // The last round leaves the tab connected. Ending that session here, before the local servers
    // object is destroyed at the end of the test, closes it in an orderly way.
    typeLine(QStringLiteral("exit"));
    ASSERT_TRUE(waitFor([&] { return tab->canReconnectSSH(); }));
}

// A login refused for a wrong password, then Reconnect: the password typed next goes to the
// new connection's prompt, and the session comes up.
TEST_F(FocusReturnTest, APasswordTypedAfterReconnectingAFailedLoginReachesItsPrompt)
{
    ScopedSystemUser user(62);
    // Creating a system user depends on the machine's rights, so a machine that cannot do it skips
    // the test instead of failing it.
    if (!user.problem().isEmpty())
        GTEST_SKIP() << user.problem().toStdString();
    const QString password = QStringLiteral("Right-Pass-42");
    ASSERT_TRUE(user.setPassword(password)) << user.problem().toStdString();
    LoopbackSSHServers servers;
    const quint16 port = servers.start({}, true);
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    SSHConnectionProfile profile = servers.profile(port);
    profile.user = user.name();
    // With no identity files, and public keys turned off in the options below, a key cannot log in
    // before the password is asked for.
    profile.identityFiles.clear();
    // The second connection has to come from the button alone; an automatic one could put up its
    // own prompt and upset the count.
    profile.automaticReconnectEnabled = false;
    // Strict checking against the servers' known hosts file keeps ssh from stopping to ask about
    // the host key. With a single password prompt per connection, one wrong password ends the
    // login, so each connection adds exactly one prompt.
    profile.extraOptions = {"UserKnownHostsFile " + servers.knownHosts(), "GlobalKnownHostsFile /dev/null",
                            "StrictHostKeyChecking yes", "PubkeyAuthentication no", "NumberOfPasswordPrompts 1"};
    app->contentView()->sshStore().upsert(profile);
    TerminalSession *tab = workspace().openTab(profile);
    ASSERT_NE(tab, nullptr);
    // Counts over the whole screen, where the first connection's prompt is still expected after
    // reconnecting: 1 means the first login is asking, and 2 means the new one is.
    const auto prompts = [tab] { return screenOf(tab).count(QStringLiteral("password:")); };
    ASSERT_TRUE(waitFor([&] { return prompts() == 1; })) << screenOf(tab).toStdString();
    typeLine(QStringLiteral("wrong-pass"));
    SSHReconnectOverlay *banner = pane()->reconnectOverlay();
    ASSERT_TRUE(waitFor([&] { return tab->canReconnectSSH() && banner->isVisible(); })) << screenOf(tab).toStdString();

    clickAt(banner->reconnectButton());
    // Typed before the second prompt appears, the password could go to no one or be echoed on the
    // screen, so the wait comes first.
    ASSERT_TRUE(waitFor([&] { return prompts() == 2; })) << screenOf(tab).toStdString();
    typeLine(password);
    // Both are needed: the session flag tells that the login succeeded, and the prompt that the
    // remote shell is ready for the next line.
    ASSERT_TRUE(waitFor([tab] { return hostOf(tab)->didSSHSessionComeUp() && atPrompt(tab); }))
        << "the keys went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
        << "; the screen shows:\n"
        << screenOf(tab).toStdString();
    // The quotes keep the echoed command line from reading as the answer.
    typeLine(QStringLiteral("echo logged-''in"));
    EXPECT_TRUE(waitFor([tab] { return screenOf(tab).contains(QStringLiteral("logged-in")); })) << screenOf(tab).toStdString();
    typeLine(QStringLiteral("exit"));
    ASSERT_TRUE(waitFor([&] { return tab->canReconnectSSH(); }));
}

}  // namespace
