// The whole application driven as a person drives it, on a private X display with a window
// manager, with each of its panels and a detached tab open in turn while the skin is changed
// in the settings window. One tab runs a command and a real server listens on a loopback port,
// so the panels have rows to show.
#include "LocalListeners.h"
#include "MainWindowFixture.h"
#include "RowMenus.h"
#include "X11Input.h"

#include "app/views/CommandInspectorView.h"
#include "app/views/CommandPaletteView.h"
#include "app/views/DetachedTerminalPanelManager.h"
#include "app/views/DetachedTerminalPanelWindow.h"
#include "app/views/IconButton.h"
#include "app/views/SidebarView.h"
#include "app/views/TabRowView.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "settings/views/SettingsSidebar.h"
#include "settings/views/SettingsTabRow.h"
#include "settings/views/SettingsView.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"
#include "settings/views/SkinChoiceView.h"
#include "sidebar/LocalServiceScanner.h"
#include "sidebar/views/RunningCommandRow.h"
#include "sidebar/views/TaskPortPanelView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>

namespace {

// What is open while the application is driven.
enum class Opened { nothing, inspector, tasks, palette, detachedPanel };

std::string nameOf(Opened opened)
{
    switch (opened) {
    case Opened::nothing: return "Nothing";
    case Opened::inspector: return "Inspector";
    case Opened::tasks: return "TasksAndPorts";
    case Opened::palette: return "Palette";
    case Opened::detachedPanel: return "DetachedPanel";
    }
    return {};
}

class WholeAppDrive : public MainWindowFixture, public ::testing::WithParamInterface<Opened>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        server = listeners.startHttpServer();
        ASSERT_GT(server.pid, 0);
        // A second tab runs a command for the whole run; the first stays at its prompt.
        clickAt(sidebar()->newTabButton());
        ASSERT_TRUE(waitFor([this] { return workspace().tabs().size() == 2 && atPrompt(workspace().tabs().last()); }));
        typeLine(QStringLiteral("sleep 600"));
        ASSERT_TRUE(waitFor([this] { return app->tabsWithRunningCommands() == 1; }));
        clickAt(rowOf(sidebar(), workspace().tabs().first()));
        ASSERT_TRUE(waitFor([this] { return selected() == workspace().tabs().first(); }));
    }

    void TearDown() override
    {
        for (const QPointer<TerminalSession> &tab : std::as_const(detached))
            if (tab && DetachedTerminalPanelManager::shared().isDetached(tab->id()))
                DetachedTerminalPanelManager::shared().close(tab);
        if (app)
            MainWindowFixture::TearDown();
    }

    SidebarView *sidebar() const { return app->contentView()->sidebar(); }
    TerminalSession *selected() const { return workspace().selectedSession(); }
    // The window raised and given the keys by the window manager, as Alt+Tab does.
    static void bringForward(QWidget *window)
    {
        if (window->isActiveWindow())
            return;
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window->winId())});
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // The settings window, opened with Ctrl+, at one of its pages.
    SettingsView *settingsAt(SettingsTab tab)
    {
        if (!SettingsWindowOpener::window() || !SettingsWindowOpener::window()->isVisible())
            pressKey(QStringLiteral("ctrl+comma"));
        if (!waitFor([] { return SettingsWindowOpener::window() && SettingsWindowOpener::window()->isVisible(); })) {
            ADD_FAILURE() << "Ctrl+, showed no settings window";
            return nullptr;
        }
        bringForward(SettingsWindowOpener::window());
        SettingsView *view = SettingsWindowOpener::window()->view();
        for (SettingsTabRow *row : view->sidebar()->rows())
            if (row->tab() == tab)
                clickAt(row);
        EXPECT_TRUE(waitFor([&] { return view->currentPage() == view->page(tab); }));
        return view;
    }
    // Scrolled into view, as the user scrolls to it, then clicked.
    static void clickOnPage(SettingsView *view, SettingsTab tab, QWidget *control)
    {
        ASSERT_NE(control, nullptr);
        // A page made on its first visit is laid out a moment later: it scrolls once it is.
        ASSERT_TRUE(waitFor([&] {
            view->pageScrollArea(tab)->ensureWidgetVisible(control);
            return control->visibleRegion().contains(control->rect().center());
        }));
        clickAt(control);
    }

    void open(Opened opened)
    {
        ContentView *content = app->contentView();
        switch (opened) {
        case Opened::nothing:
            return;
        case Opened::inspector:
            clickAt(sidebar()->inspectorButton());
            ASSERT_TRUE(waitFor([content] { return content->commandInspector() && content->commandInspector()->isVisible(); }));
            return;
        case Opened::tasks:
            openTasks();
            return;
        case Opened::palette:
            pressKey(QStringLiteral("ctrl+shift+p"));
            ASSERT_TRUE(waitFor([content] { return content->commandPalette() && content->commandPalette()->isVisible(); }));
            return;
        case Opened::detachedPanel:
            detachSelected();
            return;
        }
    }

    // The selected tab goes into a panel of its own through its row's menu.
    void detachSelected()
    {
        TerminalSession *tab = selected();
        detached.append(tab);
        ASSERT_NE(detachThroughRowMenu(sidebar(), tab), nullptr);
    }
    void changeSkinTo(TerminalVisualSkin skin)
    {
        SettingsView *view = settingsAt(SettingsTab::appearance);
        ASSERT_NE(view, nullptr);
        clickOnPage(view, SettingsTab::appearance, view->page(SettingsTab::appearance)->findChild<SkinChoiceView *>(rawValue(skin)));
        ASSERT_TRUE(waitFor([&] { return app->preferences().skin() == skin; }));
        const QColor background = TerminalSkin::terminalBackground(skin);
        FocusableTerminalView *terminal = terminalOf(workspace().tabs().first());
        ASSERT_TRUE(waitFor([terminal, background] {
            const auto rgb = terminal->terminalPalette().background;
            return QColor(rgb.red, rgb.green, rgb.blue) == background;
        }));
        if (TaskPortPanelView *panel = app->contentView()->taskPanel())
            expectPanelShows(panel, skin);
    }
    // The tasks panel's backdrop in the skin's colours, and its rows there again, made in them.
    void expectPanelShows(TaskPortPanelView *panel, TerminalVisualSkin skin)
    {
        QImage expected(panel->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), TerminalSkinPalette::backdrop(skin));
        painter.fillRect(expected.rect(), TerminalSkin::sidebarGradient(skin));
        painter.end();
        const QPoint corner(3, panel->height() - 3);
        EXPECT_TRUE(waitFor([&] { return panel->grab().toImage().pixelColor(corner) == expected.pixelColor(corner); }))
            << "the panel's corner shows " << panel->grab().toImage().pixelColor(corner).name().toStdString() << ", not "
            << expected.pixelColor(corner).name().toStdString();
        EXPECT_TRUE(waitFor([&] { return panelListsEverything(panel); })) << "the rows are not there again";
    }
    bool panelListsEverything(TaskPortPanelView *panel) const
    {
        if (panel->runningRows().size() != 1)
            return false;
        for (const LocalListeningPort &port : panel->filteredPorts())
            if (port.port == server.port)
                return true;
        return false;
    }
    void openTasks()
    {
        ContentView *content = app->contentView();
        clickAt(sidebar()->tasksButton());
        ASSERT_TRUE(waitFor([content] { return content->taskPanel() && content->taskPanel()->isVisible(); }));
        ASSERT_TRUE(waitFor([content, this] {
            TaskPortPanelView *panel = content->taskPanel();
            if (panelListsEverything(panel))
                return true;
            if (!panel->scanner().isScanning())
                clickAt(panel->refreshButton());
            return false;
        })) << "the panel lists the running command and the server's port";
    }

    LocalListeners listeners;
    LocalListeners::Listener server;
    QList<QPointer<TerminalSession>> detached;
};

TEST_P(WholeAppDrive, TheSkinChangesInTheSettingsWindowWithItOpen)
{
    // The settings window comes first: a sheet holds the main window and its keys.
    ASSERT_NE(settingsAt(SettingsTab::appearance), nullptr);
    bringForward(window());
    open(GetParam());
    if (HasFatalFailure())
        return;
    changeSkinTo(TerminalVisualSkin::midnight);
    changeSkinTo(TerminalVisualSkin::linen);
}

INSTANTIATE_TEST_SUITE_P(Opened, WholeAppDrive,
                         ::testing::Values(Opened::nothing, Opened::inspector, Opened::tasks, Opened::palette,
                                           Opened::detachedPanel),
                         [](const auto &info) { return nameOf(info.param); });

}  // namespace
