// The tasks and ports panel and the quick-path and shortcut sections in the whole
// application, with real shells in the tabs, real servers on loopback ports and the real lsof.
#include "LiveTab.h"
#include "LocalListeners.h"
#include "SidebarTestPrinters.h"
#include "WholeAppTeardown.h"

#include "app/views/ContentView.h"
#include "app/views/IconButton.h"
#include "app/views/SidebarView.h"
#include "app/views/TerminalCommands.h"
#include "app/views/TidewellApp.h"
#include "host/TerminalHostController.h"
#include "host/views/FocusableTerminalView.h"
#include "platform/L10n.h"
#include "platform/TidewellKeychain.h"
#include "platform/UserDefaults.h"
#include "session/TerminalTypingRefusal.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/LocalServiceScanner.h"
#include "sidebar/views/ClampedLabel.h"
#include "sidebar/views/ListeningPortListView.h"
#include "sidebar/views/RunningCommandRow.h"
#include "sidebar/views/SidebarRowButton.h"
#include "sidebar/views/SidebarSectionHeader.h"
#include "sidebar/views/TaskPortPanelView.h"
#include "sidebar/views/TerminalQuickPathRow.h"
#include "sidebar/views/TerminalQuickPathSection.h"
#include "sidebar/views/TerminalShortcutRow.h"
#include "sidebar/views/TerminalShortcutSection.h"

#include "TestPorts.h"
#include "TestProcesses.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

namespace TaskPanelLiveTestCases {

constexpr int patience = 60000;

bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, patience); }

// The screen's text with wrapped lines joined (the panel leaves the terminal narrow).
QString joinedScreenOf(TerminalSession *tab) { return screenOf(tab).remove(QLatin1Char('\n')); }

class TaskPanelLiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TidewellKeychain::installInMemoryStore();
        defaults.setString("app.updateFeedBaseURL", "");
        app = std::make_unique<TidewellApp>(defaults, QString());
        app->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->mainWindow()));
        ASSERT_TRUE(waitForPrompt(workspace().tabs().first()));
    }

    void TearDown() override
    {
        endWholeApp(app);
        TidewellKeychain::uninstallInMemoryStore();
    }

    TerminalWorkspace &workspace() const { return app->contentView()->workspace(); }
    SidebarView *sidebar() const { return app->contentView()->sidebar(); }

    // The shell has started and reported where it is.
    static bool waitForPrompt(TerminalSession *tab)
    {
        return waitFor([tab] { return hostOf(tab) && tab->contextReportCount() > 0; });
    }

    // Clicks into the tab's terminal and types a line there.
    static void typeInTab(TerminalSession *tab, const QString &line, bool submit = true)
    {
        FocusableTerminalView *view = hostOf(tab)->terminalView();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
        for (const QChar c : line)
            QTest::keyClicks(view, QString(c));
        if (submit)
            QTest::keyClick(view, Qt::Key_Return);
    }

    TerminalSession *newTabAtPrompt()
    {
        TerminalSession *tab = workspace().newTab();
        return waitForPrompt(tab) ? tab : nullptr;
    }

    TaskPortPanelView *openPanel()
    {
        QTest::mouseClick(sidebar()->tasksButton(), Qt::LeftButton);
        return waitFor([this] { return app->contentView()->taskPanel() && app->contentView()->taskPanel()->isVisible(); })
                   ? app->contentView()->taskPanel()
                   : nullptr;
    }

    // Scans until the panel lists a port of this listener.
    // The port's row once a scan has its working directory: a listener of another test that
    // ended between lsof's two runs leaves a scan without any, so the panel scans again.
    static int portRow(TaskPortPanelView *panel, quint16 port)
    {
        int found = -1;
        (void)waitFor([&] {
            found = -1;
            for (int row = 0; row < panel->filteredPorts().size(); ++row)
                if (panel->filteredPorts().at(row).port == port && panel->filteredPorts().at(row).workingDirectory)
                    found = row;
            if (found < 0 && !panel->scanner().isScanning())
                QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
            return found >= 0;
        });
        return found;
    }

    static void expand(SidebarSection *section)
    {
        if (!section->isExpanded())
            QTest::mouseClick(section->header(), Qt::LeftButton);
        (void)waitFor([section] { return section->isExpanded() && !section->isAnimating(); });
    }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.json")};
    std::unique_ptr<TidewellApp> app;
};

TEST_F(TaskPanelLiveTest, RealServersAndSleepsShowAndAStagedKillRunsOnlyOnReturn)
{
    LocalListeners listeners;
    const LocalListeners::Listener web = listeners.startHttpServer();
    const LocalListeners::Listener nc = listeners.startNetcat();
    ASSERT_GT(web.pid, 0);
    ASSERT_GT(nc.pid, 0);
    TerminalSession *idle = workspace().tabs().first();
    TerminalSession *sleeper = newTabAtPrompt();
    TerminalSession *other = newTabAtPrompt();
    ASSERT_TRUE(sleeper && other);
    typeInTab(sleeper, QStringLiteral("sleep 300"));
    typeInTab(other, QStringLiteral("sleep 301"));
    workspace().select(idle);

    TaskPortPanelView *panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(app->contentView()->rightPanel(), TerminalRightPanel::tasks);
    ASSERT_TRUE(waitFor([panel] { return panel->runningRows().size() == 2; })) << panel->runningRows().size();
    QStringList running;
    for (RunningCommandRow *row : panel->runningRows())
        running.append(row->tabTitle() + QStringLiteral(": ") + row->commandLabel()->fullText());
    EXPECT_EQ(running, (QStringList{sleeper->tabTitle() + ": sleep 300", other->tabTitle() + ": sleep 301"}));

    const int webRow = portRow(panel, web.port);
    ASSERT_GE(webRow, 0) << panel->statusLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(panel->filteredPorts().at(webRow).pid, web.pid);
    EXPECT_TRUE(panel->portList()->shownTexts(webRow).at(2).startsWith(QStringLiteral("python")));
    EXPECT_EQ(panel->filteredPorts().at(webRow).workingDirectory, web.directory);
    const int ncRow = portRow(panel, nc.port);
    ASSERT_GE(ncRow, 0);
    EXPECT_EQ(panel->filteredPorts().at(ncRow).pid, nc.pid);
    EXPECT_EQ(panel->portList()->shownTexts(ncRow).at(2), QStringLiteral("nc"));

    // The kill is typed into the selected tab and waits there for Return.
    const qsizetype blocksBeforeKill = idle->commandBlocks().size();
    ListeningPortListView *list = panel->portList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->buttonRect(ncRow, ListeningPortListView::Button::kill).center());
    EXPECT_EQ(panel->message(), L10n::format(QStringLiteral("task_panel.kill_staged"), qint64(nc.pid)));
    const QString kill = QStringLiteral("kill %1").arg(nc.pid);
    ASSERT_TRUE(waitFor([&] { return joinedScreenOf(idle).contains(kill); })) << screenOf(idle).toStdString();
    EXPECT_TRUE(processIsAlive(nc.pid));
    EXPECT_EQ(idle->commandBlocks().size(), blocksBeforeKill);
    QTest::keyClick(hostOf(idle)->terminalView(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !processIsAlive(nc.pid); }));
    ASSERT_TRUE(waitFor([&] {
        if (panel->scanner().isScanning())
            return false;
        for (const LocalListeningPort &shown : panel->filteredPorts()) {
            if (shown.port == nc.port) {
                QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
                return false;
            }
        }
        return true;
    }));

    // A PID command is typed, not run.
    const qsizetype blocks = idle->commandBlocks().size();
    panel->pidField()->setFocus();
    QTest::keyClicks(panel->pidField(), QString::number(web.pid));
    QTest::mouseClick(panel->pidButton(TaskPortPanelView::PIDCommandKind::details), Qt::LeftButton);
    const QString details = QStringLiteral("ps -p %1 -o pid,ppid,stat,%cpu,%mem,etime,command").arg(web.pid);
    ASSERT_TRUE(waitFor([&] { return joinedScreenOf(idle).contains(details); })) << screenOf(idle).toStdString();
    EXPECT_EQ(panel->message(), L10n::string(QStringLiteral("task_panel.command_staged")));
    EXPECT_FALSE(screenOf(idle).contains(QStringLiteral("ELAPSED")));
    EXPECT_EQ(idle->commandBlocks().size(), blocks);

    // While sleep holds a tab's terminal, nothing is typed into it.
    workspace().select(sleeper);
    QTest::mouseClick(panel->portScanButton(), Qt::LeftButton);
    EXPECT_EQ(panel->message(), localizedDescription(TerminalTypingRefusal::commandRunning));
    EXPECT_FALSE(joinedScreenOf(sleeper).contains(QStringLiteral("command -v lsof")));

    // The Tab menu's entry hides the panel; opened again it starts afresh.
    app->commands()->tasksAndPortsAction()->trigger();
    ASSERT_TRUE(waitFor([this] { return !app->contentView()->taskPanel(); }));
    EXPECT_EQ(app->contentView()->rightPanel(), std::nullopt);
    app->commands()->tasksAndPortsAction()->trigger();
    ASSERT_TRUE(waitFor([this] { return app->contentView()->taskPanel() != nullptr; }));
    EXPECT_TRUE(app->contentView()->taskPanel()->message().isEmpty());
    EXPECT_TRUE(app->contentView()->taskPanel()->pidField()->text().isEmpty());
    // The close button hides it too.
    QTest::mouseClick(app->contentView()->taskPanel()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return !app->contentView()->taskPanel(); }));
}

TEST_F(TaskPanelLiveTest, AFolderVisitedInATabOpensANewTabThereAndARecordedShortcutPlaysBack)
{
    QTemporaryDir place;
    const QString project = QDir(place.path()).filePath(QStringLiteral("quick project"));
    QDir().mkpath(project);
    TerminalSession *tab = workspace().tabs().first();
    typeInTab(tab, QStringLiteral("cd '%1'").arg(project));
    TerminalQuickPathSection *paths = sidebar()->quickPathSection();
    TerminalQuickPathRow *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        row = nullptr;
        for (TerminalQuickPathRow *candidate : paths->recentRows())
            if (candidate->record().path == project)
                row = candidate;
        return row != nullptr;
    }));
    const qsizetype tabs = workspace().tabs().size();
    QTest::mouseClick(row->openButton(), Qt::LeftButton);
    ASSERT_EQ(workspace().tabs().size(), tabs + 1);
    TerminalSession *opened = workspace().tabs().last();
    ASSERT_TRUE(waitFor([opened] { return opened->contextReportCount() > 0; }));
    EXPECT_EQ(opened->currentDirectory(), project);

    // Recorded in that tab, played back in it.
    TerminalShortcutSection *shortcuts = sidebar()->shortcutSection();
    expand(shortcuts);
    QTest::mouseClick(shortcuts->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(opened->isRecordingShortcut());
    typeInTab(opened, QStringLiteral("echo played-$((6*7))"));
    ASSERT_TRUE(waitFor([opened] { return screenOf(opened).count(QStringLiteral("played-42")) == 1; }));
    QTest::mouseClick(shortcuts->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([shortcuts] { return shortcuts->rows().size() == 1; }));
    TerminalShortcutRow *recorded = shortcuts->rows().first();
    EXPECT_FALSE(recorded->showsLock());
    const qsizetype before = workspace().tabs().size();
    QTest::mouseClick(recorded->playButton(), Qt::LeftButton);
    // It plays where it was recorded: in a new tab opened in the recording's folder.
    ASSERT_EQ(workspace().tabs().size(), before + 1);
    TerminalSession *played = workspace().tabs().last();
    ASSERT_TRUE(waitFor([played] { return screenOf(played).contains(QStringLiteral("played-42")); }))
        << screenOf(played).toStdString() << shortcuts->shortcutMessage().toStdString();
    EXPECT_EQ(played->currentDirectory(), project);
    EXPECT_TRUE(shortcuts->shortcutMessage().isEmpty()) << shortcuts->shortcutMessage().toStdString();
}

// What a reader sees of a text shown in a label or a tool tip: a text the widget takes as
// markup loses its tags.
QString shownText(const QString &text, Qt::TextFormat format)
{
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText();
    }
    return text;
}

// A folder name is outside text (it may come from a remote shell too): markup in it shows as
// the characters it holds, in the panel's rows, its "Types into:" line, the sidebar and every
// tool tip, never as a heading.
TEST_F(TaskPanelLiveTest, MarkupInAFolderNameShowsAsText)
{
    QTemporaryDir place;
    const QString tag = QStringLiteral("<h1>HUGE");
    TerminalSession *tab = workspace().tabs().first();
    typeInTab(tab, QStringLiteral("cd '%1' && mkdir '%2' && cd '%2'").arg(place.path(), tag));
    ASSERT_TRUE(waitFor([&] { return tab->currentDirectory() == QDir(place.path()).filePath(tag); }));
    // A listener there, run from the tab: a running command and a port, both in that folder.
    const quint16 port = TestPorts::forServer();
    typeInTab(tab, QStringLiteral("nc -l 127.0.0.1 %1").arg(port));
    TaskPortPanelView *panel = openPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitFor([panel] { return panel->runningRows().size() == 1; }));
    const int row = portRow(panel, port);
    ASSERT_GE(row, 0) << panel->statusLines().join(QLatin1Char('\n')).toStdString();
    // The port's row draws the folder's name as it is, and its help shows the whole path so.
    ListeningPortListView *list = panel->portList();
    EXPECT_EQ(list->shownTexts(row).at(4), tag);
    const QPoint onFolder =
        list->rowDelegate()->rowLayout(list->rowRect(row), panel->filteredPorts().at(row)).folder.center();
    QHelpEvent help(QEvent::ToolTip, onFolder, list->viewport()->mapToGlobal(onFolder));
    QCoreApplication::sendEvent(list->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(shownText(QToolTip::text(), Qt::AutoText), QDir(place.path()).filePath(tag));

    const QStringList names{"runningTabTitle", "runningFolder", "toolsTarget"};
    const auto labelsWithTheTag = [&] {
        QList<QLabel *> labels;
        for (QLabel *label : app->mainWindow()->findChildren<QLabel *>())
            if (label->isVisibleTo(app->mainWindow()) && label->text().contains(QStringLiteral("<h1>")))
                labels.append(label);
        return labels;
    };
    // The rows fill in their folders as the panel's next reads come in.
    (void)waitFor([&] {
        QStringList shown;
        for (QLabel *label : labelsWithTheTag())
            shown.append(label->objectName());
        return std::all_of(names.begin(), names.end(), [&](const QString &name) { return shown.contains(name); });
    });
    QStringList checked;
    for (QLabel *label : labelsWithTheTag()) {
        checked.append(label->objectName());
        EXPECT_TRUE(shownText(label->text(), label->textFormat()).contains(tag))
            << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
    for (const QString &name : names)
        EXPECT_TRUE(checked.contains(name)) << name.toStdString() << " in " << checked.join(", ").toStdString();
    int toolTips = 0;
    for (QWidget *widget : app->mainWindow()->findChildren<QWidget *>()) {
        if (!widget->toolTip().contains(QStringLiteral("HUGE")))
            continue;
        ++toolTips;
        EXPECT_TRUE(shownText(widget->toolTip(), Qt::AutoText).contains(tag))
            << widget->metaObject()->className() << ": " << widget->toolTip().toStdString();
    }
    EXPECT_GT(toolTips, 0);
    QTest::keyClick(hostOf(tab)->terminalView(), Qt::Key_C, Qt::ControlModifier);
}

}  // namespace TaskPanelLiveTestCases
