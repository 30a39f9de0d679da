// No keystroke is lost after using the window: once a click in the sidebar, a menu, a popup,
// a sheet or a panel is done with, keys typed go to the selected tab's shell. Everything runs
// on a private X display with a window manager; the pointer and the keys come from xdotool,
// and what counts is the command the shell ran.
#include "MainWindowFixture.h"
#include "X11Input.h"

#include "app/views/CommandInspectorView.h"
#include "app/views/CompactTabRowView.h"
#include "app/views/IconButton.h"
#include "app/views/ProfileNewTabMenu.h"
#include "app/views/SidebarView.h"
#include "app/views/TabRowView.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalProfileEditorSheet.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"
#include "sidebar/views/SSHProfileEditorSheet.h"
#include "sidebar/views/SSHProfilesSection.h"
#include "sidebar/views/TaskPortPanelView.h"
#include "sidebar/views/TerminalProfilesSection.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

class FocusReturnTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }

    SidebarView *sidebar() const { return app->contentView()->sidebar(); }
    TerminalSession *selected() const { return workspace().selectedSession(); }

    template <typename Row>
    static Row *rowOf(const QList<Row *> &rows, const TerminalSession *tab)
    {
        for (Row *row : rows)
            if (row->tab() == tab)
                return row;
        return nullptr;
    }
    TabRowView *rowOf(const TerminalSession *tab) const { return rowOf(sidebar()->expandedRows(), tab); }

    TerminalSession *secondTab()
    {
        TerminalSession *tab = workspace().newTab();
        return waitFor([tab] { return atPrompt(tab); }) ? tab : nullptr;
    }

    static QMenu *openPopup()
    {
        QMenu *menu = nullptr;
        (void)waitFor([&] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        });
        return menu;
    }
    static bool popupGone()
    {
        return waitFor([] { return !QApplication::activePopupWidget(); });
    }

    // Clicks the menu's entry with this text.
    static void choose(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                pointerTo(menu->mapToGlobal(menu->actionGeometry(action).center()));
                xdotool({QStringLiteral("click"), QStringLiteral("1")});
                return;
            }
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }

    // What the user types next lands in the selected tab's shell, which runs it.
    void expectTypingReachesTheShell(const QString &what)
    {
        ASSERT_TRUE(QTest::qWaitForWindowActive(window())) << what.toStdString();
        // Whatever the interaction left queued (a focus hand-over, a menu's last event) is done.
        QTest::qWait(0);
        TerminalSession *tab = selected();
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(waitFor([tab] { return atPrompt(tab); })) << what.toStdString();
        const QString command = QStringLiteral("echo typed-after-%1").arg(++m_count);
        typeLine(command);
        EXPECT_TRUE(waitFor([&] { return hasBlock(tab, command, 0) && atPrompt(tab); }))
            << "after " << what.toStdString() << ", the keys went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
            << "; the screen shows:\n"
            << screenOf(tab).toStdString();
    }

private:
    int m_count = 0;
};

TEST_F(FocusReturnTest, TabRowsClickedDoubleClickedAndTheirMenus)
{
    TerminalSession *first = workspace().tabs().first();
    TerminalSession *second = secondTab();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(selected(), second);

    const struct {
        const char *what;
        std::function<void()> act;
    } cases[] = {
        {"a click on the selected tab's row", [&] { clickAt(rowOf(second)); }},
        {"a double click on the selected tab's row", [&] { doubleClickAt(rowOf(second)); }},
        {"a click on another tab's row",
         [&] {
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
        {"a row's menu dismissed by a click beside it",
         [&] {
             clickAt(rowOf(first), 3);
             ASSERT_NE(openPopup(), nullptr);
             clickAt(sidebar()->settingsButton()->parentWidget(), 1);
             ASSERT_TRUE(popupGone());
         }},
        {"the compact row of the selected tab double-clicked",
         [&] {
             clickAt(sidebar()->collapseButton());
             ASSERT_TRUE(waitFor([&] { return !sidebar()->isExpanded(); }));
             doubleClickAt(rowOf(sidebar()->compactRows(), second));
         }},
        {"a compact row's menu dismissed with Escape, then the list expanded",
         [&] {
             clickAt(rowOf(sidebar()->compactRows(), second), 3);
             ASSERT_NE(openPopup(), nullptr);
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(popupGone());
             clickAt(sidebar()->expandButton());
             ASSERT_TRUE(waitFor([&] { return sidebar()->isExpanded(); }));
         }},
        {"another tab closed from its row's menu",
         [&] {
             clickAt(rowOf(first), 3);
             QMenu *menu = openPopup();
             ASSERT_NE(menu, nullptr);
             choose(menu, QStringLiteral("Close Tab"));
             ASSERT_TRUE(waitFor([&] { return workspace().tabs().size() == 1; }));
         }},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.what);
        step.act();
        expectTypingReachesTheShell(QString::fromLatin1(step.what));
    }
}

TEST_F(FocusReturnTest, MenusSheetsAndPanels)
{
    TerminalProfilesSection *profiles = sidebar()->profilesSection();
    SSHProfilesSection *ssh = sidebar()->sshSection();
    const auto sheetShown = [](QWidget *sheet) { return sheet && QTest::qWaitForWindowActive(sheet); };
    const auto sheetGone = [](const auto &getSheet) { return waitFor([&] { return !getSheet(); }); };

    const struct {
        const char *what;
        std::function<void()> act;
    } cases[] = {
        {"the new-tab profile menu dismissed with Escape",
         [&] {
             clickAt(sidebar()->profileMenu());
             ASSERT_NE(openPopup(), nullptr);
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(popupGone());
         }},
        {"a new tab opened from the new-tab button",
         [&] {
             const qsizetype before = workspace().tabs().size();
             clickAt(sidebar()->newTabButton());
             ASSERT_TRUE(waitFor([&] { return workspace().tabs().size() == before + 1; }));
         }},
        {"the profile sheet cancelled",
         [&] {
             clickAt(profiles->addButton());
             ASSERT_TRUE(sheetShown(profiles->editorSheet()));
             clickAt(profiles->editorSheet()->cancelButton());
             ASSERT_TRUE(sheetGone([&] { return profiles->editorSheet(); }));
         }},
        {"the profile sheet closed with Escape",
         [&] {
             clickAt(profiles->addButton());
             ASSERT_TRUE(sheetShown(profiles->editorSheet()));
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(sheetGone([&] { return profiles->editorSheet(); }));
         }},
        {"the profile sheet saved",
         [&] {
             clickAt(profiles->addButton());
             ASSERT_TRUE(sheetShown(profiles->editorSheet()));
             clickAt(profiles->editorSheet()->nameField());
             xdotool({QStringLiteral("type"), QStringLiteral("Focus Check")});
             ASSERT_TRUE(waitFor([&] { return profiles->editorSheet()->saveButton()->isEnabled(); }));
             clickAt(profiles->editorSheet()->saveButton());
             ASSERT_TRUE(sheetGone([&] { return profiles->editorSheet(); }));
         }},
        {"the SSH profile sheet cancelled",
         [&] {
             clickAt(ssh->addButton());
             ASSERT_TRUE(sheetShown(ssh->editorSheet()));
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(sheetGone([&] { return ssh->editorSheet(); }));
         }},
        {"the command palette dismissed with Escape",
         [&] {
             pressKey(QStringLiteral("ctrl+shift+p"));
             ASSERT_TRUE(waitFor([&] { return app->contentView()->commandPalette(); }));
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(waitFor([&] { return !app->contentView()->commandPalette(); }));
         }},
        {"the inspector opened and closed",
         [&] {
             clickAt(sidebar()->inspectorButton());
             ASSERT_TRUE(waitFor([&] { return app->contentView()->commandInspector(); }));
             CommandInspectorView *inspector = app->contentView()->commandInspector();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(inspector->window()));
             ASSERT_TRUE(waitFor([&] { return inspector->closeButton()->isVisible(); }));
             clickAt(inspector->closeButton());
             ASSERT_TRUE(waitFor([&] { return !app->contentView()->commandInspector(); }));
         }},
        {"the tasks panel opened and closed",
         [&] {
             clickAt(sidebar()->tasksButton());
             ASSERT_TRUE(waitFor([&] { return app->contentView()->taskPanel(); }));
             TaskPortPanelView *panel = app->contentView()->taskPanel();
             ASSERT_TRUE(waitFor([&] { return panel->closeButton()->isVisible(); }));
             clickAt(panel->closeButton());
             ASSERT_TRUE(waitFor([&] { return !app->contentView()->taskPanel(); }));
         }},
        {"the settings window closed with Escape",
         [&] {
             clickAt(sidebar()->settingsButton());
             ASSERT_TRUE(waitFor([] { return SettingsWindowOpener::window(); }));
             ASSERT_TRUE(QTest::qWaitForWindowActive(SettingsWindowOpener::window()));
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(waitFor([] { return !SettingsWindowOpener::window() || !SettingsWindowOpener::window()->isVisible(); }));
         }},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.what);
        step.act();
        expectTypingReachesTheShell(QString::fromLatin1(step.what));
    }
}

}  // namespace
