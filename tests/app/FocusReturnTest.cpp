// No keystroke is lost after using the window: once a tab row is clicked or double-clicked, a
// menu is dismissed or chosen from, a sheet is cancelled or saved, or a panel is closed, keys
// typed go to the selected tab's shell. Everything runs
// on a private X display with a window manager; the pointer and the keys come from xdotool,
// and what counts is the command the shell ran.
#include "MainWindowFixture.h"
#include "X11Input.h"

#include "app/views/CommandInspectorView.h"
#include "app/views/CommandPaletteView.h"
#include "app/views/IconButton.h"
#include "app/views/ProfileNewTabMenu.h"
#include "app/views/SidebarView.h"
#include "app/views/TabRowView.h"
#include "preferences/TerminalProfileStore.h"
#include "preferences/views/TerminalProfileEditorSheet.h"
#include "sidebar/views/TaskPortPanelView.h"
#include "sidebar/views/SSHProfileEditorSheet.h"
#include "sidebar/views/SSHProfilesSection.h"
#include "sidebar/views/SidebarSectionHeader.h"
#include "sidebar/views/TerminalProfilesSection.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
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

    TabRowView *rowOf(const TerminalSession *tab) const
    {
        for (TabRowView *row : sidebar()->expandedRows())
            if (row->tab() == tab)
                return row;
        return nullptr;
    }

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

    // Clicks the entry with this text, once the pointer rests on it: a menu takes no click
    // where the pointer has not moved since it opened.
    static void choose(QMenu *menu, const QString &text)
    {
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions()) {
            if (action->text() != text)
                continue;
            const QRect place = menu->actionGeometry(action);
            pointerTo(menu->mapToGlobal(place.center()));
            ASSERT_TRUE(waitFor([&] { return menu->activeAction() == action; })) << text.toStdString();
            xdotool({QStringLiteral("click"), QStringLiteral("1")});
            return;
        }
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
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (done || !menu || !menu->isVisible())
                return;
            done = true;
            poll.stop();
            inMenu(menu);
        });
        poll.start();
        clickAt(button);
        ASSERT_TRUE(waitFor([&] { return done; })) << "the menu never showed";
        ASSERT_TRUE(popupGone());
    }

    // Scrolled into view in the sidebar, as the user scrolls to it.
    static void showInSidebar(QWidget *widget)
    {
        for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(parent)) {
                ASSERT_TRUE(waitFor([&] {
                    area->ensureWidgetVisible(widget);
                    return widget->visibleRegion().contains(widget->rect().center());
                }));
                return;
            }
        }
    }

    // The editor sheet the add button of a sidebar section opens (the section expanded
    // first), once it has the keys.
    template <typename Section>
    auto *openSheet(Section *section)
    {
        if (!section->isExpanded()) {
            showInSidebar(section->header());
            clickAt(section->header());
            EXPECT_TRUE(waitFor([&] { return section->isExpanded() && !section->isAnimating(); }));
        }
        showInSidebar(section->addButton());
        clickAt(section->addButton());
        decltype(section->editorSheet()) sheet = nullptr;
        const bool active = waitFor([&] {
            sheet = section->editorSheet();
            return sheet && sheet->isActiveWindow();
        });
        EXPECT_TRUE(active) << "the sheet " << (sheet ? (sheet->isVisible() ? "shows" : "is hidden") : "is missing")
                            << "; the active window is "
                            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
        return active ? sheet : nullptr;
    }
    template <typename Section>
    static bool sheetGone(Section *section)
    {
        return waitFor([section] { return !section->editorSheet() && !QApplication::activeModalWidget(); });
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
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.what);
        step.act();
        expectTypingReachesTheShell(QString::fromLatin1(step.what));
    }
}

TEST_F(FocusReturnTest, MenusSheetsAndPanels)
{
    ContentView *content = app->contentView();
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
             TerminalProfileEditorSheet *sheet = openSheet(sidebar()->profilesSection());
             ASSERT_NE(sheet, nullptr);
             clickAt(sheet->cancelButton());
             ASSERT_TRUE(sheetGone(sidebar()->profilesSection()));
         }},
        {"the profile sheet closed with Escape",
         [&] {
             ASSERT_NE(openSheet(sidebar()->profilesSection()), nullptr);
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(sheetGone(sidebar()->profilesSection()));
         }},
        {"the SSH profile sheet closed with Escape",
         [&] {
             ASSERT_NE(openSheet(sidebar()->sshSection()), nullptr);
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(sheetGone(sidebar()->sshSection()));
         }},
        {"the profile sheet saved",
         [&] {
             TerminalProfileEditorSheet *sheet = openSheet(sidebar()->profilesSection());
             ASSERT_NE(sheet, nullptr);
             clickAt(sheet->nameField());
             xdotool({QStringLiteral("type"), QStringLiteral("Focus Check")});
             ASSERT_TRUE(waitFor([&] { return sheet->saveButton()->isEnabled(); }));
             clickAt(sheet->saveButton());
             ASSERT_TRUE(sheetGone(sidebar()->profilesSection()));
         }},
        {"a tab opened from an entry of the new-tab profile menu",
         [&] {
             const qsizetype before = workspace().tabs().size();
             clickOpeningMenu(sidebar()->profileMenu(), [](QMenu *menu) { choose(menu, QStringLiteral("Focus Check")); });
             ASSERT_TRUE(waitFor([&] { return workspace().tabs().size() == before + 1; }));
         }},
        {"the command palette dismissed with Escape",
         [&] {
             pressKey(QStringLiteral("ctrl+shift+p"));
             ASSERT_TRUE(waitFor([&] { return content->commandPalette() && content->commandPalette()->isVisible(); }));
             pressKey(QStringLiteral("Escape"));
             ASSERT_TRUE(waitFor([&] { return !content->commandPalette() || !content->commandPalette()->isVisible(); }));
         }},
        {"the inspector opened and closed",
         [&] {
             clickAt(sidebar()->inspectorButton());
             ASSERT_TRUE(waitFor([&] { return content->commandInspector() && content->commandInspector()->isVisible(); }));
             clickAt(content->commandInspector()->closeButton());
             ASSERT_TRUE(waitFor([&] { return !content->commandInspector() || !content->commandInspector()->isVisible(); }));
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
        if (HasFatalFailure())
            return;
        expectTypingReachesTheShell(QString::fromLatin1(step.what));
    }
}

}  // namespace
