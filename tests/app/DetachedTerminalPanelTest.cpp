// Detached terminal panels on a real X display with a real window manager (openbox on Xvfb,
// see tests/support/with-x11-session), with the whole application and real bash tabs. The
// pointer and the keys come from xdotool, window states are read back with xprop, so what
// is checked is what the window manager and the shell actually got.
#include "MainWindowFixture.h"
#include "RowMenus.h"
#include "X11Input.h"

#include "app/DetachedPanelChromeState.h"
#include "app/views/DetachedGlassBackground.h"
#include "app/views/DetachedPanelContentView.h"
#include "app/views/DetachedTerminalPanelController.h"
#include "app/views/DetachedTerminalPanelManager.h"
#include "app/views/DetachedTerminalPanelWindow.h"
#include "app/views/CommandInspectorView.h"
#include "app/views/CommandPaletteView.h"
#include "app/views/IconButton.h"
#include "app/views/SidebarView.h"
#include "app/views/TerminalPaneView.h"
#include "app/views/TabRowView.h"
#include "automation/TerminalToolPaths.h"
#include "automation/TidewellScriptingRegistry.h"
#include "host/views/TerminalHostView.h"
#include "preferences/TerminalPreferences.h"
#include "session/views/SystemTerminalTabCloseConfirmer.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QDBusConnection>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// A property of a window as xprop prints it.
QString xprop(const QWidget *window, const char *property)
{
    QProcess process;
    process.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                            QString::fromLatin1(property)});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The window manager's state list of a window.
QString netWmState(const QWidget *window) { return xprop(window, "_NET_WM_STATE"); }

// A press at `from` (global) in `window`, moved in steps by `by`, released. The pointer first
// leaves the window and comes back, as a hand does between two drags: after a move or resize
// done by the window manager Qt takes the button as held until the pointer leaves the window.
void dragFrom(const QWidget *window, const QPoint &from, const QPoint &by)
{
    pointerTo({2, 2});
    ASSERT_TRUE(waitFor([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }));
    pointerTo(from);
    ASSERT_TRUE(waitFor([window] { return window->underMouse(); }));
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 10; ++step) {
        pointerTo(from + by * step / 10);
        QTest::qWait(10);
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Top-level windows bottom to top, as the window manager stacks them.
QList<WId> stacking()
{
    QProcess process;
    process.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    process.waitForFinished(30000);
    QList<WId> windows;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QRegularExpressionMatch &match : id.globalMatch(QString::fromUtf8(process.readAllStandardOutput())))
        windows.append(WId(match.captured().toULongLong(nullptr, 16)));
    return windows;
}

// The window of `widget` has the keyboard itself (a tool window counts as active while the
// window it belongs to is). A widget that goes meanwhile (a palette closes when it loses the
// keyboard) never has it.
bool hasKeyboard(const QWidget *widget)
{
    const QPointer<const QWidget> watched(widget);
    return waitFor([watched] { return watched && QGuiApplication::focusWindow() == watched->window()->windowHandle(); });
}

// `upper` lies above `lower` in the window manager's stacking.
bool stacksAbove(const QWidget *upper, const QWidget *lower)
{
    const QList<WId> order = stacking();
    const qsizetype up = order.indexOf(upper->winId());
    const qsizetype down = order.indexOf(lower->winId());
    return up >= 0 && down >= 0 && up > down;
}

// A private session bus for the test: the application's scripting objects are put on it and
// gdbus talks to them there, as a script does on the user's bus.
class PrivateBus
{
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")});
        if (!QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 30000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("detached-panel-test"));
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }
    QDBusConnection connection() const
    {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("detached-panel-test"));
    }
    // gdbus's answer, read while the application goes on answering on the same thread.
    QString gdbus(const QStringList &arguments) const
    {
        QProcess process;
        process.start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--address"), m_address,
                                                           QStringLiteral("--dest"), QStringLiteral("app.tidewell.Tidewell")}
                                                   + arguments);
        if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, patience))
            return QStringLiteral("gdbus gave no answer");
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    }
    // gdbus started and left running: the call may wait for the user to answer a question.
    std::unique_ptr<QProcess> startGdbus(const QStringList &arguments) const
    {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--address"), m_address,
                                                            QStringLiteral("--dest"), QStringLiteral("app.tidewell.Tidewell")}
                                                    + arguments);
        return process;
    }
    QString property(const QString &path, const QString &interface, const QString &name) const
    {
        return gdbus({QStringLiteral("--object-path"), path, QStringLiteral("--method"),
                      QStringLiteral("org.freedesktop.DBus.Properties.Get"), interface, name});
    }

private:
    QProcess m_daemon;
    QString m_address;
};

}  // namespace

class DetachedTerminalPanelTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The application keeps the answer to "do not ask again" in the process's own
        // defaults, which outlive each test's application: every test starts with the
        // question on, as a new user has it.
        UserDefaults::standard().remove(SystemTerminalTabCloseConfirmer::skipKey);
        MainWindowFixture::SetUp();
    }

    void TearDown() override
    {
        // Panels left open end with their tabs before the application goes.
        for (const QPointer<TerminalSession> &tab : std::as_const(detached))
            if (tab)
                manager().close(tab);
        MainWindowFixture::TearDown();
    }

    DetachedTerminalPanelManager &manager() { return DetachedTerminalPanelManager::shared(); }
    DetachedTerminalPanelController *panelOf(const TerminalSession *tab) { return manager().controller(tab->id()); }
    DetachedTerminalPanelWindow *windowOf(const TerminalSession *tab)
    {
        DetachedTerminalPanelController *panel = panelOf(tab);
        return panel ? panel->window() : nullptr;
    }
    // The close question of the tab's panel while it shows; null once the panel is gone too.
    QMessageBox *closeQuestion(const TerminalSession *tab)
    {
        DetachedTerminalPanelController *panel = panelOf(tab);
        QMessageBox *question = panel ? panel->closeConfirmation() : nullptr;
        return question && question->isVisible() ? question : nullptr;
    }

    // Through the tab row's menu, as the user does it.
    void detachFromRow(TerminalSession *tab)
    {
        detached.append(tab);
        ASSERT_NE(detachThroughRowMenu(app->contentView()->sidebar(), tab), nullptr);
    }

    // The panel gets the keyboard (the window manager focuses it); keys typed by xdotool.
    void typeIntoPanel(TerminalSession *tab, const QString &command)
    {
        ASSERT_TRUE(QTest::qWaitForWindowActive(windowOf(tab)));
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), command});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    }

    // Shows the capsule by moving the real pointer into the panel.
    void hover(DetachedTerminalPanelWindow *panel)
    {
        pointerTo(panel->mapToGlobal(panel->rect().center()));
        ASSERT_TRUE(waitFor([panel] { return panel->content()->capsuleOpacity() == 1.0; }));
    }

    QList<QPointer<TerminalSession>> detached;

    QString textOf(TerminalSession *tab)
    {
        auto *host = dynamic_cast<TerminalHostController *>(tab->controller());
        return host ? host->bufferText() : QString();
    }
};

TEST_F(DetachedTerminalPanelTest, ATabGoesIntoAPinnedPanelAndBackWithTheSameShellAndScrollback)
{
    TerminalSession *tab = workspace().tabs().first();
    ASSERT_TRUE(run(tab, "seq 1 3000"));
    const qint64 shell = shellPid(tab);
    ASSERT_GT(shell, 0);

    detachFromRow(tab);
    // The only tab went: the window got a fresh one, the panel has this one.
    ASSERT_EQ(workspace().tabs().size(), 1);
    EXPECT_NE(workspace().tabs().first(), tab);
    EXPECT_TRUE(manager().isDetached(tab->id()));
    DetachedTerminalPanelWindow *panel = windowOf(tab);
    EXPECT_EQ(panel->content()->hostView()->session(), tab);
    EXPECT_EQ(panel->size(), QSize(560, 380));
    const QRect free = panel->screen()->availableGeometry();
    EXPECT_EQ(panel->frameGeometry().topRight(), QPoint(free.right() - 24, free.top() + 24));
    EXPECT_TRUE(waitFor([panel] { return netWmState(panel).contains("_NET_WM_STATE_ABOVE"); })) << netWmState(panel).toStdString();

    // Keys typed into the panel reach the same shell, which still has its scrollback.
    typeIntoPanel(tab, "echo pid=$$");
    ASSERT_TRUE(waitFor([&] { return hasBlock(tab, "echo pid=$$", 0) && atPrompt(tab); }));
    EXPECT_TRUE(textOf(tab).contains(QStringLiteral("pid=%1").arg(shell)));
    EXPECT_EQ(shellPid(tab), shell);
    EXPECT_TRUE(textOf(tab).contains(QStringLiteral("\n17\n18\n19\n")));

    // Detaching again only brings the same panel forward.
    DetachedTerminalPanelController *controller = panelOf(tab);
    manager().detach(tab, &workspace(), &app->preferences());
    EXPECT_EQ(panelOf(tab), controller);

    // Unpinned, the window manager drops the above state; pinned again, it comes back.
    hover(panel);
    IconButton *pin = panel->content()->pinButton();
    EXPECT_EQ(pin->objectName(), "pin.fill");
    clickAtNow(pin);
    EXPECT_TRUE(waitFor([panel] { return !netWmState(panel).contains("_NET_WM_STATE_ABOVE"); }));
    EXPECT_EQ(pin->objectName(), "pin.slash");
    EXPECT_EQ(pin->toolTip(), "Not on top: click to keep the panel above other windows");
    clickAtNow(pin);
    EXPECT_TRUE(waitFor([panel] { return netWmState(panel).contains("_NET_WM_STATE_ABOVE"); }));
    EXPECT_EQ(pin->objectName(), "pin.fill");
    EXPECT_TRUE(panel->isVisible()) << "pinning must not hide the window";

    // The opacity settings reach the open panel at once.
    app->preferences().setDetachedPanelOpacity(0.8);
    EXPECT_NEAR(panel->windowOpacity(), 0.8, 0.01);
    app->preferences().setGlassOpacity(0.5);
    EXPECT_NEAR(panel->content()->glassBackground()->opacity(), 0.5, 0.01);

    // Away from the panel the capsule fades out and takes no clicks.
    pointerTo({5, 790});
    ASSERT_TRUE(waitFor([panel] { return panel->content()->capsuleOpacity() == 0.0; }));
    EXPECT_TRUE(panel->content()->capsule()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Back into the main window: at the end of the list, selected, same shell and scrollback.
    hover(panel);
    clickAtNow(panel->content()->reattachButton());
    ASSERT_TRUE(waitFor([&] { return !manager().isDetached(tab->id()); }));
    ASSERT_EQ(workspace().tabs().size(), 2);
    EXPECT_EQ(workspace().tabs().last(), tab);
    EXPECT_EQ(workspace().selectedSession(), tab);
    EXPECT_TRUE(waitFor([&] { return pane()->hostView(tab) && terminalOf(tab)->isVisible(); }));
    EXPECT_EQ(shellPid(tab), shell);
    EXPECT_TRUE(textOf(tab).contains(QStringLiteral("\n17\n18\n19\n")));
    EXPECT_TRUE(textOf(tab).contains(QStringLiteral("pid=%1").arg(shell)));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    ASSERT_TRUE(run(tab, "echo back=$$")) << textOf(tab).right(300).toStdString() << " focus: "
                                           << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_TRUE(textOf(tab).contains(QStringLiteral("back=%1").arg(shell)));
}

// A panel's name, which task bars, window switchers and screen sharing show, is masked as the
// tab's title is: its tab's folder holds a secret in its name.
TEST_F(DetachedTerminalPanelTest, ThePanelsNameIsMaskedAsItsTabsTitle)
{
    TerminalSession *tab = workspace().tabs().first();
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("token=dirSECRET");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(run(tab, "cd '" + folder + "'"));
    ASSERT_TRUE(waitFor([&] { return tab->currentDirectory() == folder; }));
    detachFromRow(tab);
    DetachedTerminalPanelWindow *panel = windowOf(tab);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(waitFor([panel] { return xprop(panel, "_NET_WM_NAME").contains("token=[REDACTED]"); }))
        << xprop(panel, "_NET_WM_NAME").toStdString();
    EXPECT_FALSE(xprop(panel, "_NET_WM_NAME").contains("dirSECRET"));
    EXPECT_FALSE(xprop(panel, "WM_NAME").contains("dirSECRET"));
}

TEST_F(DetachedTerminalPanelTest, ThePanelMovesByItsTopStripAndResizesFromItsEdgesButNotBelowItsMinimum)
{
    TerminalSession *tab = workspace().tabs().first();
    workspace().newTab();
    ASSERT_TRUE(waitFor([this] { return atPrompt(workspace().tabs().last()); }));
    detachFromRow(tab);
    DetachedTerminalPanelWindow *panel = windowOf(tab);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));

    // The window manager takes over once the press reached it: the first bit of the way may
    // go before it does.
    const auto near = [](int value, int wanted) { return value >= wanted * 8 / 10 && value <= wanted + 4; };
    const QPoint start = panel->pos();
    dragFrom(panel, panel->mapToGlobal(QPoint(60, 12)), QPoint(-300, 200));
    EXPECT_TRUE(waitFor([&] { return near(start.x() - panel->x(), 300) && near(panel->y() - start.y(), 200); }))
        << "now at " << panel->x() << "," << panel->y();

    const QSize size = panel->size();
    dragFrom(panel, panel->mapToGlobal(QPoint(panel->width() - 6, panel->height() - 6)), QPoint(120, 60));
    EXPECT_TRUE(waitFor([&] { return near(panel->width() - size.width(), 120) && near(panel->height() - size.height(), 60); }))
        << "now " << panel->width() << "x" << panel->height();

    // Never smaller than the minimum the window manager was given.
    EXPECT_TRUE(xprop(panel, "WM_NORMAL_HINTS").contains("minimum size: 260 by 160")) << xprop(panel, "WM_NORMAL_HINTS").toStdString();
    // Presses on the strip moved the window; nothing reached the terminal.
    EXPECT_TRUE(atPrompt(tab));
}

TEST_F(DetachedTerminalPanelTest, ClosingAsksWhileTheShellRunsFromTheButtonAndFromAltF4)
{
    TerminalSession *tab = workspace().tabs().first();
    // Closed, the tab is gone: it is followed by its id from then on.
    const QUuid id = tab->id();
    const qint64 shell = shellPid(tab);
    detachFromRow(tab);
    DetachedTerminalPanelWindow *panel = windowOf(tab);

    // The close button asks; Cancel keeps the panel and the shell.
    hover(panel);
    clickAtNow(panel->content()->closeButton());
    ASSERT_TRUE(waitFor([&] { return closeQuestion(tab); })) << "the panel asked nothing";
    QMessageBox *question = closeQuestion(tab);
    EXPECT_EQ(question->text(), "Close this panel?");
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(question->informativeText().contains(tab->tabTitle()));
    for (QAbstractButton *button : question->buttons())
        if (button->text() == "Cancel")
            button->click();
    ASSERT_TRUE(waitFor([&] { return !closeQuestion(tab); }));
    EXPECT_TRUE(manager().isDetached(tab->id()));
    EXPECT_TRUE(processExists(shell));
    // Return alone keeps them too.
    clickAtNow(panel->content()->closeButton());
    ASSERT_TRUE(waitFor([&] { return closeQuestion(tab); })) << "the panel asked nothing";
    QTest::keyClick(closeQuestion(tab), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !closeQuestion(tab); }));
    EXPECT_TRUE(manager().isDetached(tab->id()));
    EXPECT_TRUE(processExists(shell));

    // The window manager's close key asks too; the first button ends panel and shell, and the
    // ticked box is kept for every later close.
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
    ASSERT_TRUE(waitFor([&] { return closeQuestion(tab); })) << "the panel asked nothing";
    EXPECT_TRUE(panel->isVisible()) << "the panel closed before the question was answered";
    question = closeQuestion(tab);
    question->checkBox()->setChecked(true);
    for (QAbstractButton *button : question->buttons())
        if (button->text() == "Close Panel")
            button->click();
    EXPECT_TRUE(waitFor([&] { return !manager().isDetached(id); }));
    EXPECT_TRUE(waitFor([&] { return !processExists(shell); }));
    EXPECT_EQ(UserDefaults::standard().boolValue(SystemTerminalTabCloseConfirmer::skipKey), true);

    // With the question switched off, a running tab's panel closes at once.
    TerminalSession *next = workspace().tabs().first();
    ASSERT_TRUE(waitFor([&] { return atPrompt(next); }));
    const qint64 nextShell = shellPid(next);
    const QUuid nextID = next->id();
    detachFromRow(next);
    ASSERT_TRUE(QTest::qWaitForWindowActive(windowOf(next)));
    xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
    EXPECT_TRUE(waitFor([&] { return !manager().isDetached(nextID); }));
    EXPECT_TRUE(waitFor([&] { return !processExists(nextShell); }));
}

// The workspace's keys work in a panel as in the main window: they act on the workspace the
// panel's tab came from, whose window comes forward with what they open; the close key closes
// the panel's own tab, asking first while its shell runs. None of them reaches the panel's shell.
TEST_F(DetachedTerminalPanelTest, TheWorkspaceKeysWorkInAPanelAsInTheMainWindow)
{
    TerminalSession *tab = workspace().tabs().first();
    // Closed at the end, the tab is gone: it is followed by its id then.
    const QUuid id = tab->id();
    for (int i = 0; i < 2; ++i) {
        workspace().newTab();
        ASSERT_TRUE(waitFor([this] { return atPrompt(workspace().tabs().last()); }));
    }
    detachFromRow(tab);
    DetachedTerminalPanelWindow *panel = windowOf(tab);
    ContentView *content = app->contentView();
    const qint64 shell = shellPid(tab);
    const QString before = textOf(tab);
    const auto pressInPanel = [&](const char *keys) {
        ASSERT_NE(panelOf(tab), nullptr) << "the panel closed";
        panelOf(tab)->bringToFront();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
        xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
    };

    ASSERT_EQ(workspace().tabs().size(), 2);
    pressInPanel("ctrl+shift+t");
    ASSERT_TRUE(waitFor([this] { return workspace().tabs().size() == 3; })) << "Ctrl+Shift+T opened no tab";
    EXPECT_EQ(workspace().selectedSession(), workspace().tabs().last());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window())) << "the main window comes forward with the new tab";
    EXPECT_TRUE(manager().isDetached(tab->id()));

    pressInPanel("ctrl+shift+bracketright");
    EXPECT_TRUE(waitFor([this] { return workspace().selectedSession() == workspace().tabs().first(); }))
        << "the next tab after the last is the first";
    pressInPanel("alt+2");
    EXPECT_TRUE(waitFor([this] { return workspace().selectedSession() == workspace().tabs().at(1); }));

    // The palette opens where its key was pressed: over the panel, which gets the keyboard
    // back when it closes.
    pressInPanel("ctrl+shift+p");
    ASSERT_TRUE(waitFor([content] { return content->commandPalette() && content->commandPalette()->isVisible(); }));
    EXPECT_NE(content->commandPalette()->window(), window()) << "the palette opened in the main window";
    EXPECT_TRUE(hasKeyboard(content->commandPalette()));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitFor([content] { return !content->commandPalette(); }));
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel)) << "the keyboard did not go back to the panel";

    pressInPanel("ctrl+shift+f");
    ASSERT_TRUE(waitFor([content] { return content->commandInspector() && content->commandInspector()->isVisible(); }));
    EXPECT_TRUE(QTest::qWaitForWindowActive(window()));

    EXPECT_EQ(textOf(tab), before) << "a key reached the panel's shell";
    EXPECT_EQ(workspace().tabs().size(), 3);

    pressInPanel("ctrl+shift+w");
    ASSERT_TRUE(waitFor([&] { return closeQuestion(tab); })) << "the panel asked nothing";
    for (QAbstractButton *button : closeQuestion(tab)->buttons())
        if (button->text() == "Close Panel")
            button->click();
    EXPECT_TRUE(waitFor([&] { return !manager().isDetached(id); }));
    EXPECT_TRUE(waitFor([&] { return !processExists(shell); }));
    EXPECT_EQ(workspace().tabs().size(), 3) << "the main window's tabs stay";
}

TEST_F(DetachedTerminalPanelTest, AReattachAfterTheMainWindowClosedKeepsTheShellAndBringsTheWindowBack)
{
    TerminalSession *tab = workspace().tabs().first();
    const qint64 shell = shellPid(tab);
    detachFromRow(tab);
    // The main window's last tab closes: the window goes, the panel and its shell stay.
    ASSERT_TRUE(workspace().closeTab(workspace().tabs().first(), true));
    ASSERT_TRUE(waitFor([this] { return !window()->isVisible(); }));
    EXPECT_TRUE(windowOf(tab)->isVisible());
    EXPECT_TRUE(processExists(shell));

    // The application's own keys still work in the panel: Ctrl+, opens the settings.
    ASSERT_TRUE(QTest::qWaitForWindowActive(windowOf(tab)));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")});
    ASSERT_TRUE(waitFor([] { return SettingsWindowOpener::window() && SettingsWindowOpener::window()->isVisible(); }));
    SettingsWindowOpener::window()->close();

    panelOf(tab)->requestReattach();
    ASSERT_TRUE(waitFor([this] { return window()->isVisible(); }));
    ASSERT_EQ(workspace().tabs().size(), 1);
    EXPECT_EQ(workspace().tabs().first(), tab);
    EXPECT_FALSE(manager().hasPanels());
    EXPECT_EQ(shellPid(tab), shell);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    ASSERT_TRUE(run(tab, "echo again=$$"));
    EXPECT_TRUE(textOf(tab).contains(QStringLiteral("again=%1").arg(shell)));
}

TEST_F(DetachedTerminalPanelTest, TheQuitKeyInAPanelQuitsWithoutAskingAboutThePanelsTab)
{
    TerminalSession *tab = workspace().tabs().first();
    detachFromRow(tab);
    typeIntoPanel(tab, "sleep 600");
    ASSERT_TRUE(waitFor([&] { return !tab->commandBlocks().isEmpty() && !atPrompt(tab); }));
    const qint64 shell = shellPid(tab);

    EXPECT_TRUE(loopEndsByItself([&] { xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+q")}); }))
        << "the panel held the application up";
    EXPECT_FALSE(manager().hasPanels());
    EXPECT_TRUE(waitFor([&] { return !processExists(shell); }));
}

// The next tab is made ready out of sight a second after a tab opens. A row menu opened in
// that second stays open while it is made, and its entry still works when clicked.
TEST_F(DetachedTerminalPanelTest, ARowMenuOpenedRightAfterANewTabStaysOpenWhileTheNextTabIsPrepared)
{
    SidebarView *sidebar = app->contentView()->sidebar();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    // The menu must be open before the next tab is made. When the machine is too slow for
    // that, it is closed and tried again with another new tab.
    TerminalSession *tab = nullptr;
    QPointer<QMenu> menu;
    for (int attempt = 0; attempt < 5 && !menu; ++attempt) {
        const qsizetype before = workspace().tabs().size();
        clickAt(sidebar->newTabButton());
        ASSERT_TRUE(waitFor([&] { return workspace().tabs().size() == before + 1; }));
        tab = workspace().tabs().last();
        menu = openRowMenu(sidebar, tab);
        ASSERT_NE(menu, nullptr);
        if (workspace().preparedTab()) {
            pressKey(QStringLiteral("Escape"));
            ASSERT_TRUE(waitFor([&] { return !menu || !menu->isVisible(); }));
            menu = nullptr;
        }
    }
    ASSERT_NE(menu, nullptr) << "the row menu never opened before the next tab was prepared";
    ASSERT_TRUE(waitFor([this] { return workspace().preparedTab() != nullptr; }));
    ASSERT_TRUE(menu && menu->isVisible()) << "preparing the next tab closed the open menu";
    detached.append(tab);
    ASSERT_TRUE(chooseEntry(menu, QStringLiteral("Detach Tab")));
    EXPECT_TRUE(waitFor([&] { return windowOf(tab) && windowOf(tab)->isVisible(); })) << "the click on Detach Tab detached nothing";
}

// A detached tab stays listed where the window lists its tabs: its row in the sidebar (saying
// it is in a panel), the palette's rows and the scripting objects on the bus. An unpinned panel
// behind the main window comes back to the front, with the keyboard, from its row and from its
// object on the bus.
TEST_F(DetachedTerminalPanelTest, ADetachedTabStaysListedAndEachListBringsItsPanelForward)
{
    // A title of its own: the tab is named after its folder (the other one goes home).
    TerminalSession *tab = workspace().tabs().first();
    ASSERT_TRUE(run(tab, "mkdir -p far-panel-tab && cd far-panel-tab"));
    ASSERT_TRUE(waitFor([tab] { return tab->tabTitle() == "far-panel-tab"; })) << tab->tabTitle().toStdString();
    workspace().newTab();
    TerminalSession *other = workspace().tabs().last();
    ASSERT_TRUE(waitFor([other] { return atPrompt(other); }));
    ASSERT_TRUE(run(other, "cd ~"));
    ASSERT_TRUE(waitFor([other] { return other->tabTitle() != "far-panel-tab"; }));
    detachFromRow(tab);
    DetachedTerminalPanelWindow *panel = windowOf(tab);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    SidebarView *sidebar = app->contentView()->sidebar();

    TabRowView *row = rowOf(sidebar, tab);
    ASSERT_NE(row, nullptr) << "the detached tab left the sidebar";
    EXPECT_TRUE(waitFor([row] { return row->isVisible(); }));
    QStringList rowTexts;
    for (const QLabel *label : row->findChildren<QLabel *>())
        if (label->isVisible())
            rowTexts.append(label->text());
    EXPECT_TRUE(rowTexts.contains("In a panel")) << rowTexts.join(" | ").toStdString();
    EXPECT_EQ(sidebar->expandedRows().size(), 2);

    PrivateBus bus;
    TidewellScriptingRegistry scripting(bus.connection());
    ASSERT_TRUE(scripting.publish(QStringLiteral("app.tidewell.Tidewell")));
    scripting.registerServices(&workspace(), &app->preferences(), &app->contentView()->sshStore());
    const QString path = TidewellScriptingRegistry::tabPath(tab->id());
    EXPECT_TRUE(bus.property("/app/tidewell/Tidewell", "app.tidewell.Tidewell", "Tabs").contains(path));
    EXPECT_TRUE(bus.property(path, "app.tidewell.Tidewell.Tab", "Title").contains("far-panel-tab"))
        << bus.property(path, "app.tidewell.Tidewell.Tab", "Title").toStdString();

    // The palette offers the tab's row.
    ContentView *content = app->contentView();
    pressKey(QStringLiteral("ctrl+shift+p"));
    ASSERT_TRUE(waitFor([content] { return content->commandPalette() && content->commandPalette()->searchField()->hasFocus(); }));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("far-panel-tab")});
    EXPECT_TRUE(waitFor([&] {
        const QList<CommandPaletteItem> rows = content->commandPalette()->rows();
        return std::any_of(rows.cbegin(), rows.cend(), [&](const CommandPaletteItem &row) {
            const auto *shown = std::get_if<CommandPaletteItem::Tab>(&row.action);
            return shown && shown->sessionID == tab->id();
        });
    })) << "the palette has no row for the detached tab";
    pressKey(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([content] { return !content->commandPalette(); }));

    // Unpinned, the panel goes behind the main window once the user clicks there.
    hover(panel);
    clickAtNow(panel->content()->pinButton());
    ASSERT_TRUE(waitFor([panel] { return !netWmState(panel).contains("_NET_WM_STATE_ABOVE"); }));
    const auto panelBehind = [&] {
        clickAt(terminalOf(other));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        ASSERT_TRUE(waitFor([&] { return stacksAbove(window(), panel); })) << "the panel stayed in front";
    };
    const struct
    {
        const char *way;
        std::function<void()> bringForward;
    } ways[] = {
        {"a click on its sidebar row", [&] { clickAt(rowOf(sidebar, tab)); }},
        {"Select on its object on the bus",
         [&] { bus.gdbus({QStringLiteral("--object-path"), path, QStringLiteral("--method"), QStringLiteral("app.tidewell.Tidewell.Tab.Select")}); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        panelBehind();
        way.bringForward();
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel)) << "the panel did not take the keyboard";
        EXPECT_TRUE(waitFor([&] { return stacksAbove(panel, window()); })) << "the panel stayed behind the main window";
        EXPECT_TRUE(manager().isDetached(tab->id()));
        EXPECT_EQ(workspace().tabs().size(), 1) << "the tab came back into the window";
    }
}

// The palette's key pressed in a pinned panel opens the palette there: over the panel, above it
// (it floats as the panel does), with the keyboard. Escape gives the keyboard back to the panel;
// a row that acts in the main window (a new tab) brings that window forward.
TEST_F(DetachedTerminalPanelTest, ThePaletteOpensOverThePanelWhereItsKeyWasPressed)
{
    TerminalSession *tab = workspace().tabs().first();
    workspace().newTab();
    ASSERT_TRUE(waitFor([this] { return atPrompt(workspace().tabs().last()); }));
    detachFromRow(tab);
    DetachedTerminalPanelWindow *panel = windowOf(tab);
    ASSERT_TRUE(waitFor([panel] { return netWmState(panel).contains("_NET_WM_STATE_ABOVE"); }));
    // The main window is where the user was: the panel sits over it.
    clickAt(terminalOf(workspace().tabs().first()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    ContentView *content = app->contentView();
    const QString before = textOf(tab);

    const auto openInPanel = [&] {
        panelOf(tab)->bringToFront();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
        pressKey(QStringLiteral("ctrl+shift+p"));
        ASSERT_TRUE(waitFor([content] { return content->commandPalette() && content->commandPalette()->isVisible(); }));
    };
    openInPanel();
    // The palette closes itself when the keyboard goes elsewhere: it is followed, not assumed.
    QPointer<CommandPaletteView> palette = content->commandPalette();
    QWidget *shown = palette->window();
    ASSERT_NE(shown, window()) << "the palette opened in the main window";
    ASSERT_TRUE(hasKeyboard(shown)) << "the palette did not take the keyboard";
    const QRect over = panel->frameGeometry();
    const QRect at = shown->frameGeometry();
    EXPECT_TRUE(over.contains(QPoint(at.center().x(), at.top() + 20)))
        << "palette at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height() << ", panel at " << over.x()
        << "," << over.y() << " " << over.width() << "x" << over.height();
    EXPECT_TRUE(waitFor([&] { return palette && stacksAbove(shown, panel) && stacksAbove(shown, window()); }))
        << "the palette is under the panel or the main window";
    EXPECT_TRUE(waitFor([&] { return palette && netWmState(shown).contains("_NET_WM_STATE_ABOVE"); }))
        << "the palette does not float with its pinned panel";

    ASSERT_TRUE(palette) << "the palette closed by itself";
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("new tab")});
    EXPECT_TRUE(waitFor([palette] { return palette && palette->searchField()->text() == "new tab"; }))
        << "typed: " << (palette ? palette->searchField()->text().toStdString() : "into no palette");
    EXPECT_EQ(textOf(tab), before) << "the typing reached the panel's shell";

    pressKey(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([content] { return !content->commandPalette(); }));
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel)) << "the keyboard did not go back to the panel";

    openInPanel();
    palette = content->commandPalette();
    ASSERT_TRUE(hasKeyboard(palette));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("New Tab")});
    ASSERT_TRUE(waitFor([palette] { return palette && palette->searchField()->text() == "New Tab"; }));
    const QList<CommandPaletteItem> rows = palette->rows();
    ASSERT_FALSE(rows.isEmpty());
    ASSERT_TRUE(std::holds_alternative<CommandPaletteItem::NewTab>(rows.first().action)) << rows.first().title.toStdString();
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([this] { return workspace().tabs().size() == 2; })) << "Return ran nothing";
    EXPECT_TRUE(QTest::qWaitForWindowActive(window())) << "the main window did not come forward with its new tab";
    EXPECT_TRUE(manager().isDetached(tab->id()));
    EXPECT_EQ(textOf(tab), before);
}

// Closing a detached tab from a script closes it as any tab: its panel asks while the shell
// runs and the caller gets the answer; closed, the panel goes and the shell ends.
TEST_F(DetachedTerminalPanelTest, CloseTabOnTheBusClosesADetachedTabWithItsPanel)
{
    PrivateBus bus;
    TidewellScriptingRegistry scripting(bus.connection());
    ASSERT_TRUE(scripting.publish(QStringLiteral("app.tidewell.Tidewell")));
    scripting.registerServices(&workspace(), &app->preferences(), &app->contentView()->sshStore());

    const struct
    {
        const char *answer;
        bool closes;
    } cases[] = {{"Cancel", false}, {"Close Panel", true}};
    for (const auto &answer : cases) {
        SCOPED_TRACE(answer.answer);
        workspace().newTab();
        TerminalSession *tab = workspace().tabs().last();
        ASSERT_TRUE(waitFor([tab] { return atPrompt(tab); }));
        const qint64 shell = shellPid(tab);
        detachFromRow(tab);
        ASSERT_TRUE(QTest::qWaitForWindowActive(windowOf(tab)));
        const qsizetype windowTabs = workspace().tabs().size();
        const QUuid id = tab->id();
        const QString path = TidewellScriptingRegistry::tabPath(id);

        // The call waits for the answer (the question runs its own loop): the answer is given
        // from that loop, as the user's click is.
        bool asked = false;
        QTimer answering;
        answering.setInterval(10);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            DetachedTerminalPanelController *panel = manager().controller(id);
            QMessageBox *question = panel ? panel->closeConfirmation() : nullptr;
            if (!question || !question->isVisible())
                return;
            asked = true;
            for (QAbstractButton *button : question->buttons())
                if (button->text() == answer.answer)
                    button->click();
        });
        answering.start();
        const std::unique_ptr<QProcess> call =
            bus.startGdbus({QStringLiteral("--object-path"), QStringLiteral("/app/tidewell/Tidewell"), QStringLiteral("--method"),
                            QStringLiteral("app.tidewell.Tidewell.CloseTab"), QStringLiteral("<objectpath '%1'>").arg(path),
                            QStringLiteral("{}")});
        ASSERT_TRUE(waitFor([&] { return call->state() == QProcess::NotRunning; }));
        answering.stop();
        EXPECT_TRUE(asked) << "the panel asked nothing";
        const QString reply = QString::fromUtf8(call->readAllStandardOutput() + call->readAllStandardError());
        if (answer.closes) {
            EXPECT_EQ(reply.trimmed(), "()");
            EXPECT_TRUE(waitFor([&] { return !manager().isDetached(id); }));
            EXPECT_TRUE(waitFor([&] { return !processExists(shell); }));
        } else {
            EXPECT_TRUE(reply.contains("The tab was not closed.")) << reply.toStdString();
            EXPECT_TRUE(manager().isDetached(id));
            EXPECT_TRUE(windowOf(tab)->isVisible());
            EXPECT_TRUE(processExists(shell));
        }
        EXPECT_EQ(workspace().tabs().size(), windowTabs) << "the main window's tabs changed";
    }
}

// The tool bridge's state file lists a detached tab, as the bus does, with its screen.
TEST_F(DetachedTerminalPanelTest, TheToolStateFileListsADetachedTab)
{
    TerminalSession *tab = workspace().tabs().first();
    workspace().newTab();
    ASSERT_TRUE(waitFor([this] { return atPrompt(workspace().tabs().last()); }));
    detachFromRow(tab);
    typeIntoPanel(tab, "echo detached-$((6*7))-marker");
    ASSERT_TRUE(waitFor([&] { return textOf(tab).contains("detached-42-marker"); }));

    const QString id = tab->id().toString(QUuid::WithoutBraces).toUpper();
    QJsonObject listed;
    QJsonArray tabs;
    EXPECT_TRUE(waitFor([&] {
        QFile file(TerminalToolPaths::statePath());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        tabs = QJsonDocument::fromJson(file.readAll()).object().value("tabs").toArray();
        for (const QJsonValue &entry : std::as_const(tabs))
            if (entry.toObject().value("id").toString() == id)
                listed = entry.toObject();
        return listed.value("screen").toString().contains("detached-42-marker");
    })) << "state.json does not list the detached tab: " << QJsonDocument(tabs).toJson().toStdString();
    EXPECT_EQ(tabs.size(), 2);
    EXPECT_EQ(listed.value("index").toInt(), 2);
    EXPECT_FALSE(listed.value("isSelected").toBool());
    EXPECT_EQ(listed.value("state").toString(), "running");
}
