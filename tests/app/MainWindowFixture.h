#pragma once

#include "LiveTab.h"
#include "MenuClicks.h"
#include "ModalAnswerer.h"
#include "WholeAppTeardown.h"

#include "app/views/ContentView.h"
#include "app/views/TidewellApp.h"
#include "platform/UserDefaults.h"
#include "session/TerminalWorkspace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>


inline constexpr int patience = 60000;

inline bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, patience); }

// Runs the application's own loop, as the real program does, with `act` as its first step:
// true when the loop ended by itself, false when it still ran after `patience` and was ended.
inline bool loopEndsByItself(const std::function<void()> &act)
{
    QTimer giveUp;
    giveUp.setSingleShot(true);
    bool gaveUp = false;
    QObject::connect(&giveUp, &QTimer::timeout, qApp, [&] {
        gaveUp = true;
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, qApp, [&] {
        giveUp.start(patience);
        act();
    });
    QCoreApplication::exec();
    return !gaveUp;
}

inline bool processExists(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

inline bool hasBlock(TerminalSession *tab, const QString &command, std::optional<qint32> exitCode)
{
    for (const TerminalCommandBlock &block : tab->commandBlocks())
        if (block.command == command && block.endedAt && block.exitCode == exitCode)
            return true;
    return false;
}

// At its prompt with the shell's first report read: the tab's row in the sidebar has its final
// lines, so nothing below it moves under the pointer any more.
inline bool settledAtPrompt(TerminalSession *tab) { return atPrompt(tab) && tab->contextReportCount() > 0; }

// The whole application as `make run` starts it, in this test's temporary home, with update
// checks off; the main window is on the offscreen screen.
class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        defaults.setString("app.updateFeedBaseURL", "");
        app = std::make_unique<TidewellApp>(defaults, QString());
        app->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        ASSERT_TRUE(waitFor([this] { return settledAtPrompt(workspace().tabs().value(0)); }));
    }
    void TearDown() override
    {
        endWholeApp(app);
    }

    QMainWindow *window() const { return app->mainWindow(); }
    TerminalWorkspace &workspace() const { return app->contentView()->workspace(); }
    TerminalPaneView *pane() const { return app->contentView()->terminalPane(); }

    // Keys as a person presses them: through the window, so the menus' keys apply.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        while (sincePress.isValid() && sincePress.elapsed() < 2)
            QTest::qWait(1);
        QTest::keyClick(window()->windowHandle(), key, modifiers);
        sincePress.start();
    }
    // Offscreen, no window manager gives the window the focus back after an alert closes.
    void refocus()
    {
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }
    // On the private X display the pointer and keys are a person's (MenuClicks.h); offscreen,
    // where there is no pointer, the menus get QTest's events.
    static bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
    // The menu bar's menu with this title, opened with a click on its title; null when it is
    // missing or does not open.
    QMenu *openMenu(const QString &title)
    {
        QMenuBar *bar = window()->menuBar();
        if (onX11())
            return openBarMenu(bar, title);
        for (QAction *action : bar->actions()) {
            if (action->text() != title || !action->menu())
                continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
            QMenu *menu = action->menu();
            return waitFor([menu] { return menu->isVisible(); }) ? menu : nullptr;
        }
        return nullptr;
    }
    // The titles of the entries an open menu shows (separators left out).
    static QStringList shownEntries(const QMenu *menu)
    {
        QStringList titles;
        for (const QAction *action : menu->actions())
            if (!action->isSeparator() && action->isVisible() && !menu->actionGeometry(const_cast<QAction *>(action)).isEmpty())
                titles.append(action->text());
        return titles;
    }
    // Opens the menu and clicks the entry, as a person does: false when the entry is not
    // shown there or cannot be chosen.
    bool chooseFromMenu(const QString &menuTitle, const QString &entryTitle)
    {
        const QPointer<QMenu> menu = openMenu(menuTitle);
        if (!menu)
            return false;
        if (onX11())
            return chooseEntry(menu, entryTitle) && waitFor([menu] { return !menu || !menu->isVisible(); });
        for (QAction *action : menu->actions()) {
            const QRect place = menu->actionGeometry(action);
            if (action->text() != entryTitle || !action->isVisible() || !action->isEnabled() || place.isEmpty())
                continue;
            // A menu takes no click where the pointer has not moved since it opened, as
            // a user's pointer always has: move onto the entry first.
            QTest::mouseMove(menu, place.center());
            QTest::mouseClick(menu, Qt::LeftButton, {}, place.center());
            return waitFor([menu] { return !menu->isVisible(); });
        }
        menu->close();
        return false;
    }
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window()->windowHandle(), c.toLatin1());
    }
    bool run(TerminalSession *tab, const QString &command, std::optional<qint32> exitCode = 0)
    {
        type(command);
        press(Qt::Key_Return);
        return waitFor([&] { return hasBlock(tab, command, exitCode) && atPrompt(tab); });
    }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.json")};
    std::unique_ptr<TidewellApp> app;
    QElapsedTimer sincePress;
};
