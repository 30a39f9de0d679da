// The tasks and ports panel over a workspace whose tabs run nothing (their command blocks
// are made through the session's own reporting calls) and a stand-in lsof, driven by mouse
// and key events in an offscreen window.
#include "FakeLsof.h"
#include "SectionTestWindow.h"
#include "SidebarTestPrinters.h"

#include "intelligence/CommandBlockDiagnostics.h"
#include "intelligence/PersistentCommandStatsStore.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "session/TerminalTypingRefusal.h"
#include "sidebar/LocalServiceScanner.h"
#include "sidebar/views/ClampedLabel.h"
#include "sidebar/views/ListeningPortListView.h"
#include "sidebar/views/RunningCommandRow.h"
#include "sidebar/views/TaskPortPanelView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>

namespace {

using L10n::text;

// Three sockets of two processes and their folders, as lsof prints them.
const QString listing = QStringLiteral(
    "printf 'p4242\\ncpython3\\nPTCP\\nn127.0.0.1:8000\\nPTCP\\nn[::1]:8000\\np77\\nc\\nPTCP\\nn*:47999\\n"
    "p901\\ncpostgres\\nn127.0.0.1:5432\\n'");
// Answers the lsof run that asks for folders. The processes come in another order than in the
// listing (77, 901, 4242 against 4242, 77, 901), so a folder has to reach its port by PID and not
// by position.
const QString directories = QStringLiteral("printf 'p77\\nn/srv/mystery\\np901\\nn/var/lib/postgresql\\np4242\\nn/home/ana/site\\n'");

// Takes the place of the web browser: QDesktopServices calls a slot by name on a QObject, hence
// Q_OBJECT here and the moc include at the end of the file.
class WebReceiver : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// Holds one workspace window and the panel under test. Most tests call show(), which returns after
// the first scan, and then read the panel's texts or send it events; a test that needs to see a
// scan in progress builds the panel itself.
class TaskPortPanelViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Today's counters start at zero for each test.
        QFile::remove(PersistentCommandStatsStore::fileURL());
        fixture = std::make_unique<SectionTestWindow>();
        fixture->window.resize(420, 1000);
        // The first tab reports a prompt so that commands can be staged in it; a tab with a
        // running command refuses them.
        SectionTestWindow::reportPrompt(*fixture->workspace.tabs().at(0));
    }

    // Puts a panel that runs the given fake program into the window and returns it once its first
    // scan is over. Null means the window or the scan did not get there in time, so callers assert
    // on the result before they touch the panel.
    TaskPortPanelView *show(const FakeLsof &lsof)
    {
        panel = new TaskPortPanelView(fixture->workspace, preferences, nullptr, lsof.path());
        // The layout hands the panel to its parent widget, which owns it from here on. A test that
        // wants a second panel deletes the first one before it calls show() again.
        fixture->layout->addWidget(panel);
        fixture->window.show();
        if (!QTest::qWaitForWindowExposed(&fixture->window))
            return nullptr;
        // Coming into view starts the first scan.
        if (!QTest::qWaitFor([this] { return panel->isVisible(); }, SectionTestWindow::patience))
            return nullptr;
        return waitForScan() ? panel : nullptr;
    }

    bool waitForScan()
    {
        // Runs the event loop until the scanner is idle. It returns at once when no scan has
        // begun, so it must follow the step that starts one.
        return QTest::qWaitFor([this] { return !panel->scanner().isScanning(); }, SectionTestWindow::patience);
    }

    // The texts each row shows: port, service, process, pid and folder.
    QStringList portTexts() const
    {
        QStringList texts;
        for (int row = 0; row < panel->filteredPorts().size(); ++row)
            texts.append(panel->portList()->shownTexts(row).join(QLatin1Char('|')));
        return texts;
    }

    qsizetype shownPorts() const { return panel->portList()->model()->rowCount(); }

    // Clicks a row's button where the list draws it.
    void click(int row, ListeningPortListView::Button button) const
    {
        ListeningPortListView *list = panel->portList();
        // The click goes to the viewport, at the middle of the rectangle the list gives for the
        // button. The row counts within the filtered list, not within the whole listing.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->buttonRect(row, button).center());
    }

    // The help the list shows where the pointer rests.
    QString helpAt(const QPoint &point) const
    {
        QWidget *viewport = panel->portList()->viewport();
        QHelpEvent help(QEvent::ToolTip, point, viewport->mapToGlobal(point));
        QCoreApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    TerminalSession *tab(int index) const { return fixture->workspace.tabs().at(index); }

    // Declared in the order of use: the defaults need the folder's path and the preferences need
    // the defaults. Members are destroyed in reverse, so the window and its panel, which was given
    // the preferences, are gone before these three.
    QTemporaryDir preferencesFolder;
    UserDefaults preferencesDefaults{preferencesFolder.filePath(QStringLiteral("preferences.json"))};
    TerminalPreferences preferences{preferencesDefaults};
    std::unique_ptr<SectionTestWindow> fixture;
    TaskPortPanelView *panel = nullptr;
};

TEST_F(TaskPortPanelViewTest, PortsAreListedWithServicesProcessesAndFoldersAndTheTimeOfTheScan)
{
    const FakeLsof lsof(listing, directories);
    ASSERT_TRUE(show(lsof));
    EXPECT_EQ(panel->width(), TaskPortPanelView::panelWidth);
    // The rows come sorted by port number, not in lsof's order. Process 77 has an empty name and
    // shows the unknown-process text, port 47999 has no service, and a folder is cut to its last
    // part, so /home/ana/site reads "site".
    EXPECT_EQ(portTexts(), (QStringList{":5432|postgres|postgres|PID 901|postgresql", ":8000|http-alt|python3|PID 4242|site",
                                        ":8000|http-alt|python3|PID 4242|site",
                                        ":47999||" + text("task_panel.unknown_process") + "|PID 77|mystery"}));
    // Both rows of port 8000 read the same, so the endpoint has to tell the IPv4 socket from the
    // IPv6 one.
    EXPECT_EQ(panel->filteredPorts().at(2).endpoint, "[::1]:8000");
    ListeningPortListView *list = panel->portList();
    const ListeningPortRowDelegate::RowLayout second =
        list->rowDelegate()->rowLayout(list->rowRect(1), panel->filteredPorts().at(1));
    EXPECT_EQ(helpAt(second.folder.center()), "/home/ana/site");
    EXPECT_EQ(panel->sectionCounts().last(), "4");
    ASSERT_TRUE(panel->scanner().updatedAt());
    EXPECT_EQ(panel->statusLines(),
              QStringList{L10n::format(QStringLiteral("task_panel.updated"),
                                       panel->scanner().updatedAt()->toString(QStringLiteral("HH:mm:ss")))});
    EXPECT_TRUE(panel->refreshButton()->isEnabled());
}

TEST_F(TaskPortPanelViewTest, TheFilterKeepsPortsWhoseTextsHoldEveryWord)
{
    const FakeLsof lsof(listing, directories);
    ASSERT_TRUE(show(lsof));
    QLineEdit *search = panel->portSearchField();
    search->setFocus();
    // Case does not matter and both words must be found: PYTHON fits the two sockets of process
    // 4242, and ::1 leaves the one at [::1]:8000. The address is not among the row's shown texts,
    // so the filter also looks at the endpoint.
    QTest::keyClicks(search, QStringLiteral("PYTHON ::1"));
    ASSERT_EQ(shownPorts(), 1);
    EXPECT_EQ(panel->filteredPorts().first().endpoint, "[::1]:8000");
    EXPECT_EQ(panel->sectionCounts().last(), "1");

    search->selectAll();
    // The longer word fits the folder /var/lib/postgresql, while the service and the process are
    // both plain postgres.
    QTest::keyClicks(search, QStringLiteral("postgresql"));
    EXPECT_EQ(portTexts(), QStringList{":5432|postgres|postgres|PID 901|postgresql"});

    search->selectAll();
    QTest::keyClicks(search, QStringLiteral("nothing-like-this"));
    EXPECT_EQ(shownPorts(), 0);
    EXPECT_EQ(panel->portsNote(), text("task_panel.no_matching_ports"));
    EXPECT_EQ(panel->sectionCounts().last(), "0");

    search->selectAll();
    QTest::keyClicks(search, QStringLiteral("   "));
    EXPECT_EQ(shownPorts(), 4);
}

TEST_F(TaskPortPanelViewTest, RefreshScansAgainAndIsOffWhileAScanRuns)
{
    QTemporaryDir folder;
    const QString gate = folder.filePath(QStringLiteral("gate"));
    // The listing waits in a shell loop until the gate file exists, which holds the scan open
    // while the test looks at the panel. Later scans find the gate already there and run through.
    const FakeLsof lsof(QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done; %2").arg(gate, listing), directories);
    // Built by hand because show() waits for the scan to end, and this one cannot end while the
    // gate is missing.
    panel = new TaskPortPanelView(fixture->workspace, preferences, nullptr, lsof.path());
    fixture->layout->addWidget(panel);
    fixture->window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture->window));
    ASSERT_TRUE(panel->scanner().isScanning());
    EXPECT_FALSE(panel->refreshButton()->isEnabled());
    EXPECT_EQ(panel->statusLines(), QStringList{text("task_panel.scanning")});
    // Nothing is known yet: neither note shows.
    EXPECT_EQ(shownPorts(), 0);
    EXPECT_TRUE(panel->portsNote().isEmpty());
    TestFiles::write(gate, "open");
    ASSERT_TRUE(waitForScan());
    EXPECT_EQ(shownPorts(), 4);
    // A scan runs lsof twice, once for the sockets and once for the folders of their processes.
    EXPECT_EQ(lsof.runs().size(), 2);

    QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->scanner().isScanning());
    // The second click meets a disabled button. Were it to start a scan of its own, the total
    // below would be 6 runs, not 4.
    QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForScan());
    EXPECT_EQ(lsof.runs().size(), 4);
}

// One process listening on each of `ports`, as lsof prints it.
QByteArray listeningOn(const QList<int> &ports)
{
    QByteArray output = "p500\ncdevserver\n";
    for (int port : ports)
        output += "PTCP\nn127.0.0.1:" + QByteArray::number(port) + '\n';
    return output;
}

QList<int> range(int first, int last)
{
    // Both ends are included: range(40000, 40149) holds 150 numbers.
    QList<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers.append(n);
    return numbers;
}

TEST_F(TaskPortPanelViewTest, ALongListShowsAtOnceAndTheFilterHoldsAcrossRescans)
{
    QTemporaryDir folder;
    const QString listingFile = folder.filePath(QStringLiteral("listing"));
    TestFiles::write(listingFile, listeningOn(range(40000, 40149)));
    // The script reads the file anew at each run, so rewriting the file changes what the next scan
    // finds.
    const FakeLsof lsof(QStringLiteral("cat '%1'").arg(listingFile));
    ASSERT_TRUE(show(lsof));
    const auto portNumbers = [this] {
        QList<int> numbers;
        for (int row = 0; row < shownPorts(); ++row)
            numbers.append(panel->portList()->shownTexts(row).first().mid(1).toInt());
        return numbers;
    };
    EXPECT_EQ(portNumbers(), range(40000, 40149));
    // Every row is drawn where the panel scrolls to: the list is as tall as its rows.
    ListeningPortListView *list = panel->portList();
    // QRect::bottom() is the last pixel inside the rectangle, so one is added to get the height.
    // Row 149 is the last of the 150.
    EXPECT_EQ(list->height(), list->rowRect(149).bottom() + 1);

    // The filter stays while the list changes under it.
    QTest::keyClicks(panel->portSearchField(), QStringLiteral(":401"));
    EXPECT_EQ(portNumbers(), range(40100, 40149));
    // The new listing drops 40000 to 40004, adds ten ports in front and fifty at the end. The
    // ports that fit the filter grow from 50 to 100, and 40100 moves from place 100 to 105 in the
    // full list.
    TestFiles::write(listingFile, listeningOn(range(39990, 39999) + range(40005, 40199)));
    QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForScan());
    EXPECT_EQ(portNumbers(), range(40100, 40199));
    EXPECT_EQ(panel->sectionCounts().last(), "100");

    panel->portSearchField()->clear();
    EXPECT_EQ(portNumbers(), range(39990, 39999) + range(40005, 40199));

    // Every port gone: the rows go with them.
    TestFiles::write(listingFile, QByteArray());
    QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForScan());
    EXPECT_EQ(shownPorts(), 0);
    EXPECT_EQ(panel->portsNote(), text("task_panel.no_ports"));
}

TEST_F(TaskPortPanelViewTest, NoListenerAndAFailingLsofAreTold)
{
    // lsof ends with status 1 when it finds nothing, so that status without any error text counts
    // as an empty result.
    const FakeLsof quiet(QStringLiteral("exit 1"));
    ASSERT_TRUE(show(quiet));
    EXPECT_EQ(shownPorts(), 0);
    EXPECT_EQ(panel->portsNote(), text("task_panel.no_ports"));
    EXPECT_EQ(panel->sectionCounts().last(), "0");
    delete panel;

    // The same status with text on the error stream is a failure, and that text is shown as it
    // came.
    const FakeLsof failing(QStringLiteral("echo 'lsof: cannot read the kernel tables' >&2; exit 1"));
    ASSERT_TRUE(show(failing));
    EXPECT_EQ(panel->statusLines(), QStringList{"lsof: cannot read the kernel tables"});
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("taskPanelError"))->palette().color(QPalette::WindowText).red(), 255);
    delete panel;

    QTemporaryDir empty;
    // An empty folder holds no program at this path, so the run cannot start at all. show() wants
    // a FakeLsof, hence the panel is built here; the window is still open from the steps above.
    panel = new TaskPortPanelView(fixture->workspace, preferences, nullptr, empty.filePath(QStringLiteral("lsof")));
    fixture->layout->addWidget(panel);
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel->isVisible(); }, SectionTestWindow::patience));
    ASSERT_TRUE(waitForScan());
    EXPECT_EQ(panel->statusLines(), QStringList{text("task_panel.error_lsof_unavailable")});
}

TEST_F(TaskPortPanelViewTest, OpenAndCopyAPortAndSayWhatWasDone)
{
    const FakeLsof lsof(listing, directories);
    ASSERT_TRUE(show(lsof));
    WebReceiver browser;
    // The handler is set for the whole process, so it is taken off again right after the click;
    // left in place it would catch http links opened by later steps.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    EXPECT_EQ(helpAt(panel->portList()->buttonRect(1, ListeningPortListView::Button::open).center()),
              text("task_panel.open_localhost"));
    click(1, ListeningPortListView::Button::open);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8000"))});
    EXPECT_EQ(panel->message(), L10n::format(QStringLiteral("task_panel.opened_url"), QStringLiteral("http://127.0.0.1:8000")));

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The clipboard was given another text first, so the endpoint found there must come from this
    // click. Row 2 is the IPv6 socket, copied with its brackets.
    click(2, ListeningPortListView::Button::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "[::1]:8000");
    EXPECT_EQ(panel->message(), text("task_panel.copied_endpoint"));
    EXPECT_TRUE(panel->statusLines().contains(text("task_panel.copied_endpoint")));

    // The same from a right click's menu and from the keyboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ListeningPortListView *list = panel->portList();
    const QPoint onFirst = list->rowRect(0).center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, onFirst, list->viewport()->mapToGlobal(onFirst), {});
    QCoreApplication::sendEvent(list->viewport(), &rightClick);
    QMenu *menu = nullptr;
    // The menu is looked up as the active popup, so the event handler has to return while the menu
    // is open. A menu run with exec() would keep sendEvent() above from coming back.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().at(1)->text(), text("task_panel.copy_endpoint"));
    menu->setActiveAction(menu->actions().at(1));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "127.0.0.1:5432");

    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    list->setFocus(Qt::TabFocusReason);
    // Starts from row 0 so that one Down lands on row 1, the port clicked before; Return then
    // opens the same URL a second time.
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened.last(), QUrl(QStringLiteral("http://127.0.0.1:8000")));
}

TEST_F(TaskPortPanelViewTest, RunningCommandsOfEveryTabAndTheSessionStatistics)
{
    const FakeLsof lsof(listing, directories);
    fixture->workspace.newTab();
    ASSERT_EQ(fixture->workspace.tabs().size(), 2);
    // The second tab has to run its command unselected, which shows that the panel does not look
    // at the current tab alone.
    fixture->workspace.select(tab(0));
    for (int i = 0; i < 10; ++i) {
        tab(0)->beginShellIntegrationCommand(QStringLiteral("make step%1").arg(i));
        tab(0)->finishActiveCommandBlock(0, TerminalCommandCompletionSource::shellIntegration);
    }
    // The second tab, not selected, runs a long command.
    tab(1)->setCurrentDirectory(QStringLiteral("/home/ana/project"));
    tab(1)->beginShellIntegrationCommand(QStringLiteral("sleep 600"));
    ASSERT_TRUE(show(lsof));

    ASSERT_EQ(panel->runningRows().size(), 1);
    RunningCommandRow *running = panel->runningRows().first();
    EXPECT_EQ(running->tabTitle(), tab(1)->tabTitle());
    EXPECT_EQ(running->commandLabel()->fullText(), "sleep 600");
    EXPECT_EQ(running->folderText(), "project");
    EXPECT_EQ(running->outputCountText(), "0");
    EXPECT_EQ(running->startTime(), tab(1)->commandBlocks().last().startedAt.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
    EXPECT_TRUE(panel->runningNote().isEmpty());
    // In order: commands of the session (10 finished and 1 running), finished commands of today,
    // running commands, the tab the tools aim at, and ports.
    EXPECT_EQ(panel->sectionCounts(), (QStringList{"11", "10", "1", "1", "4"}));

    // The longest time is taken from the first tab's blocks because real durations differ from run
    // to run; the second tab's command has not ended. The clean-run text stands while there is no
    // failure and is gone once a command fails, as checked further down.
    EXPECT_EQ(panel->sessionStatsTexts(),
              (QStringList{text("stats.commands") + ": 11", text("stats.failures") + ": 0", text("stats.running") + ": 1",
                           text("stats.ports") + ": 4",
                           L10n::format(QStringLiteral("stats.longest_duration"),
                                        formatDurationMilliseconds(*SessionCommandStats::fromCommandBlocks(tab(0)->commandBlocks(), 0)
                                                                        .longestDurationMilliseconds)),
                           text("stats.achievement.ten_commands"), text("stats.achievement.clean_run"),
                           text("stats.achievement.service_online")}));
    // Coming into view recorded today's finished commands.
    EXPECT_EQ(panel->todayStatsTexts().mid(0, 2), (QStringList{text("stats.commands") + ": 10", text("stats.failures") + ": 0"}));

    // The command ends: its row goes, a failure shows, and the next tick counts it today.
    tab(1)->finishActiveCommandBlock(2, TerminalCommandCompletionSource::shellIntegration);
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel->runningRows().isEmpty(); }, SectionTestWindow::patience));
    EXPECT_EQ(panel->runningNote(), text("task_panel.no_running_commands"));
    EXPECT_FALSE(panel->sessionStatsTexts().contains(text("stats.achievement.clean_run")));
    EXPECT_TRUE(panel->sessionStatsTexts().contains(text("stats.failures") + ": 1"));
    // The session's counts are right by now, but today's are kept apart from them and need a wait
    // of their own: 10 becomes 11.
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel->todayStatsTexts().value(0) == text("stats.commands") + ": 11"; },
                                SectionTestWindow::patience));
    EXPECT_EQ(panel->todayStatsTexts().value(1), text("stats.failures") + ": 1");
}

TEST_F(TaskPortPanelViewTest, WithoutCommandsOrPortsTheCardsSayTheyAreEmpty)
{
    const FakeLsof quiet(QStringLiteral("exit 1"));
    ASSERT_TRUE(show(quiet));
    EXPECT_EQ(panel->sessionStatsTexts(), QStringList{text("stats.empty")});
    EXPECT_EQ(panel->todayStatsTexts(), QStringList{text("stats.today_empty")});
    EXPECT_EQ(panel->runningNote(), text("task_panel.no_running_commands"));
    EXPECT_EQ(panel->toolsNote(), L10n::format(QStringLiteral("task_panel.session_tools_target"), tab(0)->tabTitle()));

    // Without any tab the tools have no target.
    ASSERT_TRUE(fixture->workspace.closeTab(tab(0), true));
    ASSERT_TRUE(fixture->workspace.tabs().isEmpty());
    EXPECT_EQ(panel->toolsNote(), text("task_panel.no_session_tools_target"));
    // Index 3 is the tools section, whose count is 1 with a target tab and 0 without one.
    EXPECT_EQ(panel->sectionCounts().at(3), "0");
}

// One input for the PID field. The name becomes part of the test's name, so it must be unique and
// free of blanks and punctuation; message is the key of the text the panel is expected to show.
struct PIDCase {
    const char *name;
    const char *typed;
    const char *message;
};

class PIDField : public TaskPortPanelViewTest, public ::testing::WithParamInterface<PIDCase>
{
};

TEST_P(PIDField, OnlyAWholeNumberAboveZeroIsStaged)
{
    const FakeLsof quiet(QStringLiteral("exit 1"));
    ASSERT_TRUE(show(quiet));
    panel->pidField()->setFocus();
    QTest::keyClicks(panel->pidField(), QString::fromUtf8(GetParam().typed));
    QTest::mouseClick(panel->pidButton(TaskPortPanelView::PIDCommandKind::terminate), Qt::LeftButton);
    EXPECT_EQ(panel->message(), text(GetParam().message)) << GetParam().typed;
    // The field keeps what was typed.
    EXPECT_EQ(panel->pidField()->text(), QString::fromUtf8(GetParam().typed));
}

// Blanks around the number are cut off, but one inside makes it invalid. A plus sign and leading
// zeros are accepted, so +0017 means 17, while -5 is a number yet not above zero. The twenty nines
// are past the largest signed 64-bit value, 9223372036854775807, and are refused rather than
// wrapped.
INSTANTIATE_TEST_SUITE_P(Cases, PIDField,
                         ::testing::Values(PIDCase{"empty", "", "task_panel.invalid_pid"},
                                           PIDCase{"zero", "0", "task_panel.invalid_pid"},
                                           PIDCase{"negative", "-5", "task_panel.invalid_pid"},
                                           PIDCase{"letter", "12a", "task_panel.invalid_pid"},
                                           PIDCase{"innerSpace", "1 2", "task_panel.invalid_pid"},
                                           PIDCase{"signAlone", "+", "task_panel.invalid_pid"},
                                           PIDCase{"beyond64Bits", "99999999999999999999", "task_panel.invalid_pid"},
                                           PIDCase{"blanksAround", " 4242 ", "task_panel.command_staged"},
                                           PIDCase{"signAndZeros", "+0017", "task_panel.command_staged"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TaskPortPanelViewTest, AKillFromAPortRowNeedsALocalTabAndWaitsForTheShell)
{
    const FakeLsof lsof(listing, directories);
    ASSERT_TRUE(show(lsof));
    click(0, ListeningPortListView::Button::kill);
    EXPECT_EQ(panel->message(), L10n::format(QStringLiteral("task_panel.kill_staged"), 901));

    // A command the shell reported running holds the terminal: nothing is typed.
    tab(0)->beginShellIntegrationCommand(QStringLiteral("vim notes.txt"));
    click(0, ListeningPortListView::Button::kill);
    EXPECT_EQ(panel->message(), localizedDescription(TerminalTypingRefusal::commandRunning));
    QTest::mouseClick(panel->portScanButton(), Qt::LeftButton);
    EXPECT_EQ(panel->message(), localizedDescription(TerminalTypingRefusal::commandRunning));

    SSHConnectionProfile remote;
    remote.name = QStringLiteral("db");
    remote.host = QStringLiteral("db.example");
    fixture->workspace.openTab(remote);
    ASSERT_TRUE(fixture->workspace.selectedSession()->launchConfiguration().isSsh());
    // With a prompt reported, the remote tab could take a command, so the refusal below comes from
    // the tab being remote.
    SectionTestWindow::reportPrompt(*fixture->workspace.selectedSession());
    // PID 901 belongs to this machine; on the remote host the same number could name some other
    // process.
    click(0, ListeningPortListView::Button::kill);
    EXPECT_EQ(panel->message(), text("task_panel.local_kill_requires_local_tab"));
    // The port scan and process list run on the remote host: they are staged there.
    QTest::mouseClick(panel->processListButton(), Qt::LeftButton);
    EXPECT_EQ(panel->message(), text("task_panel.command_staged"));
}

TEST(PanelCommandStaging, TheCommandTextsAreTheDiagnosticsAsTyped)
{
    using Kind = PanelCommandStaging::PIDCommandKind;
    // Pins the long text by its length. It has to stay on one line, since a line break would make
    // the shell run it before the user presses Return.
    EXPECT_EQ(PanelCommandStaging::portScanCommand().size(), 270);
    EXPECT_FALSE(PanelCommandStaging::portScanCommand().contains(QLatin1Char('\n')));
    EXPECT_EQ(PanelCommandStaging::processListCommand(), "ps -eo pid,ppid,stat,%cpu,%mem,command | head -40");
    EXPECT_EQ(PanelCommandStaging::pidCommand(Kind::details, 17), "ps -p 17 -o pid,ppid,stat,%cpu,%mem,etime,command");
    EXPECT_EQ(PanelCommandStaging::pidCommand(Kind::terminate, 4242), "kill -TERM 4242");
    EXPECT_EQ(PanelCommandStaging::pidCommand(Kind::forceKill, 4242), "kill -KILL 4242");
    // Without a signal name kill sends TERM, so this asks for the same as the terminate command in
    // other words.
    EXPECT_EQ(PanelCommandStaging::localKillCommand(901), "kill 901");
    EXPECT_EQ(PanelCommandStaging::parsePID(QStringLiteral("+0017")), 17);
    EXPECT_EQ(PanelCommandStaging::parsePID(QStringLiteral("\t4242\n")), 4242);
    EXPECT_EQ(PanelCommandStaging::parsePID(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(PanelCommandStaging::parsePID(QStringLiteral("9223372036854775808")), std::nullopt);
}

TEST(PanelCommandStaging, TextWithControlCharactersIsNeverTyped)
{
    TerminalWorkspace workspace(TerminalSession::HostFactory{}, nullptr, nullptr, false);
    // The prompt takes away the other ground for refusal, so what stops the texts below is their
    // content.
    SectionTestWindow::reportPrompt(*workspace.tabs().at(0));
    QString refusal;
    // A carriage return or a line feed would run the command, ESC [200~ opens a bracketed paste,
    // U+0085 is a control from the C1 range, and U+202E turns the reading direction, so that a
    // text looks different from what it is.
    for (const QString &text : {QStringLiteral("ls\r"), QStringLiteral("echo \x1b[200~x"), QStringLiteral("kill 5\n"),
                                QStringLiteral("a\u0085b"), QStringLiteral("a\u202eb")}) {
        refusal.clear();
        EXPECT_FALSE(PanelCommandStaging::stage(workspace, text, &refusal));
        EXPECT_EQ(refusal, localizedDescription(TerminalTypingRefusal::unsafeText));
    }
    // The same tab accepts a plain command, so the refusals were due to the characters.
    EXPECT_TRUE(PanelCommandStaging::stage(workspace, PanelCommandStaging::portScanCommand(), &refusal));
}

}  // namespace

#include "TaskPortPanelViewTest.moc"
