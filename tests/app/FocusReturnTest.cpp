// No keystroke is lost after using the sidebar: once a tab row is clicked or double-clicked, or
// its menu is dismissed, keys typed go to the selected tab's shell. Everything runs
// on a private X display with a window manager; the pointer and the keys come from xdotool,
// and what counts is the command the shell ran.
#include "MainWindowFixture.h"
#include "X11Input.h"

#include "app/views/SidebarView.h"
#include "app/views/TabRowView.h"

#include <QApplication>
#include <QMenu>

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

}  // namespace
