/*
 * These tests cover how a workspace opens, prepares, selects, closes, detaches and reattaches
 * tabs. With make(), shells start by themselves and a spare tab is prepared for the next newTab();
 * with make(false), nothing is prepared and a test starts the shells it needs through ptyHost().
 * Processes start and end asynchronously, so the tests poll with waitFor() and follow a shell by
 * its process id. The spare is discarded when the profile, the startup files or the selected
 * directory no longer match it, and several tests check that the old process really ends.
 */
#include "session/TerminalWorkspace.h"

#include "SessionTestPrinters.h"
#include "TestEnvironment.h"
#include "WorkspaceTestSupport.h"

#include "platform/AppPaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include <csignal>

namespace {

// The spare is a full session with its own sequence number and running shell, but it stays out of
// tabs() until newTab() hands it over. The same session pointer and the same process id before and
// after show that the handover starts no second shell.
TEST_F(WorkspaceTest, OpensItsFirstTabAtOnceAndPrewarmsTheNextInTheSameDirectory)
{
    const QString work = makeFolder(QStringLiteral("work"));
    setDefaultProfile([&](TerminalProfile &profile) { profile.workingDirectory = work; });
    auto workspace = make();

    ASSERT_EQ(workspace->tabs().size(), 1);
    TerminalSession *first = workspace->tabs().first();
    EXPECT_EQ(workspace->selectedSession(), first);
    EXPECT_EQ(first->sequence(), 1);
    EXPECT_EQ(first->launchConfiguration().startDirectory(), work);
    EXPECT_EQ(workspace->preparedTab(), nullptr) << "the next tab is prepared a second later";

    PtyTestHost *firstHost = ptyHost(first);
    ASSERT_TRUE(waitFor([&] { return firstHost->pid() > 0; })) << "the first tab starts its shell by itself";
    EXPECT_EQ(processWorkingDirectory(firstHost->pid()), physical(work));

    ASSERT_TRUE(waitFor([&] { return workspace->preparedTab() != nullptr; }));
    TerminalSession *prepared = workspace->preparedTab();
    EXPECT_EQ(prepared->sequence(), 2);
    EXPECT_FALSE(workspace->tabs().contains(prepared));
    PtyTestHost *spare = ptyHost(prepared);
    EXPECT_TRUE(spare->wasPrewarmed());
    ASSERT_TRUE(waitFor([&] { return processIsAlive(spare->pid()); }));
    EXPECT_EQ(processWorkingDirectory(spare->pid()), physical(work)) << "the spare shell waits where a new tab opens";

    // A plain new tab is the spare, shell and all; another is prepared after it.
    const qint64 sparePid = spare->pid();
    TerminalSession *second = workspace->newTab();
    EXPECT_EQ(second, prepared);
    EXPECT_EQ(ptyHost(second)->pid(), sparePid);
    EXPECT_FALSE(ptyHost(second)->isInPrewarmWindow());
    EXPECT_EQ(workspace->tabs(), (QList<TerminalSession *>{first, second}));
    EXPECT_EQ(workspace->selectedID(), second->id());
    ASSERT_TRUE(waitFor([&] { return workspace->preparedTab() != nullptr; }));
    // The spare took number 2 when it was prepared, not when it was opened, so the one after it
    // gets 3.
    EXPECT_EQ(workspace->preparedTab()->sequence(), 3);
}

TEST_F(WorkspaceTest, AStaleOrDeadSpareIsNeverHandedOut)
{
    const QString work = makeFolder(QStringLiteral("work"));
    setDefaultProfile([&](TerminalProfile &profile) { profile.workingDirectory = work; });
    auto workspace = make();
    ASSERT_TRUE(waitFor([&] { return workspace->preparedTab() && ptyHost(workspace->preparedTab())->pid() > 0; }));
    // Kept as a number because the spare it belongs to is about to be replaced, and the process
    // must still be checked after that.
    const qint64 stalePid = ptyHost(workspace->preparedTab())->pid();

    // Same profile id, new environment: a shell started before the edit would lack it.
    setDefaultProfile([](TerminalProfile &profile) {
        profile.environment = {{QStringLiteral("STAGE"), QStringLiteral("blue")}};
    });
    TerminalSession *edited = workspace->newTab();
    EXPECT_NE(ptyHost(edited)->pid(), stalePid);
    EXPECT_FALSE(ptyHost(edited)->wasPrewarmed());
    ASSERT_TRUE(edited->launchConfiguration().profile());
    EXPECT_EQ(edited->launchConfiguration().profile()->environment.value(QStringLiteral("STAGE")),
              QStringLiteral("blue"));
    // The revalidation after the profile change ends the stale spare and starts a fresh one.
    ASSERT_TRUE(waitFor([&] { return !processIsAlive(stalePid); }));
    ASSERT_TRUE(waitFor([&] { return workspace->preparedTab() && ptyHost(workspace->preparedTab())->pid() > 0; }));

    // A spare whose shell has died is not handed out either.
    TerminalSession *spare = workspace->preparedTab();
    // A real process id is needed before the signal is sent: kill() treats 0 and negative values
    // as process groups, which could hit the test itself.
    ASSERT_TRUE(waitFor([&] { return processIsAlive(ptyHost(spare)->pid()); }));
    ::kill(pid_t(ptyHost(spare)->pid()), SIGKILL);
    // The signal takes effect asynchronously. Waiting for the session's own exited state makes
    // sure newTab() meets a spare already known to be dead.
    ASSERT_TRUE(waitFor([&] { return spare->state().exited; }));
    TerminalSession *fresh = workspace->newTab();
    EXPECT_NE(fresh, spare);
}

// A spare whose shell read the user's startup files before they changed (an edit, a new file,
// a removed one) would miss the change: the next new tab starts afresh, and a new spare
// follows.
TEST_F(WorkspaceTest, ASpareStartedBeforeAStartupFileChangedIsNotHandedOut)
{
    const auto write = [](const QString &name, const QByteArray &text, const QDateTime &modified) {
        QFile file(TestEnvironment::home() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    };
    const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-3600);
    write(QStringLiteral(".bashrc"), "alias hello='echo old'\n", past);
    auto workspace = make();
    // A prepared session alone is not enough: only a spare with a process can have read the
    // startup files.
    const auto spareReady = [&] { return workspace->preparedTab() && ptyHost(workspace->preparedTab())->pid() > 0; };
    ASSERT_TRUE(waitFor(spareReady));
    TerminalSession *unchanged = workspace->preparedTab();
    // This is the control: without it, the checks below would also pass if spares were never
    // handed out at all.
    EXPECT_EQ(workspace->newTab(), unchanged) << "unchanged files: the spare is used";
    ASSERT_TRUE(waitFor(spareReady));

    // The first name changes a file written above, the second adds one this test has not written
    // before.
    for (const QString &name : {QStringLiteral(".bashrc"), QStringLiteral(".zshrc")}) {
        SCOPED_TRACE(name.toStdString());
        TerminalSession *spare = workspace->preparedTab();
        const qint64 sparePid = ptyHost(spare)->pid();
        // The requested time is about 59 minutes before the spare started, so asking whether the
        // file is newer than the spare would miss this change. It has to be noticed as a
        // difference from what was there before.
        write(name, "alias hello='echo new'\n", past.addSecs(60));  // an editor may keep an old time
        TerminalSession *opened = workspace->newTab();
        EXPECT_NE(opened, spare);
        EXPECT_FALSE(ptyHost(opened)->wasPrewarmed());
        EXPECT_TRUE(waitFor([&] { return !processIsAlive(sparePid); })) << "the stale spare is ended";
        ASSERT_TRUE(waitFor(spareReady)) << "a fresh spare follows";
    }
}

TEST_F(WorkspaceTest, TheSpareFollowsTheSelectedTabsDirectory)
{
    const QString a = makeFolder(QStringLiteral("a"));
    const QString b = makeFolder(QStringLiteral("b"));
    auto workspace = make();
    TerminalSession *inA = workspace->newTab(a);
    workspace->newTab(b);
    // Asks the running shell for its directory instead of trusting the session's configuration,
    // because the process is what a new tab would inherit.
    const auto spareIn = [&](const QString &folder) {
        TerminalSession *spare = workspace->preparedTab();
        return spare && ptyHost(spare)->pid() > 0 && processWorkingDirectory(ptyHost(spare)->pid()) == physical(folder);
    };
    ASSERT_TRUE(waitFor([&] { return spareIn(b); }));
    const qint64 sparePid = ptyHost(workspace->preparedTab())->pid();

    // Selecting a tab is enough to make the spare in b wrong; no tab has to be opened or closed.
    workspace->select(inA);
    ASSERT_TRUE(waitFor([&] { return spareIn(a); }));
    EXPECT_TRUE(waitFor([&] { return !processIsAlive(sparePid); })) << "the spare for b is ended";
    EXPECT_EQ(workspace->newTab()->launchConfiguration().startDirectory(), a);
}

TEST_F(WorkspaceTest, NewTabDirectoriesFollowTheirRules)
{
    const QString work = makeFolder(QStringLiteral("work"));
    const QString other = makeFolder(QStringLiteral("other"));
    auto workspace = make(false);
    TerminalSession *first = workspace->tabs().first();
    EXPECT_EQ(first->launchConfiguration().startDirectory(), AppPaths::home());

    // Stands in for a shell that has moved to another folder, since no process runs in this test.
    first->setCurrentDirectory(work);
    EXPECT_EQ(workspace->newTab()->launchConfiguration().startDirectory(), work) << "from the selected local tab";
    EXPECT_EQ(workspace->newTab(other)->launchConfiguration().startDirectory(), other);
    // The selected tab is in other at this point, so a result of home shows that the missing
    // folder is not replaced by the selected tab's directory.
    EXPECT_EQ(workspace->newTab(m_folder.filePath(QStringLiteral("gone")))->launchConfiguration().startDirectory(),
              AppPaths::home())
        << "a directory that does not exist opens at home, not where the selected tab is";
    // The first tab is still in work, so getting other below proves that the profile's directory
    // wins over the selected tab's. The leading space checks that the path is trimmed.
    workspace->select(first);
    setDefaultProfile([&](TerminalProfile &profile) { profile.workingDirectory = QStringLiteral(" ") + other; });
    EXPECT_EQ(workspace->newTab()->launchConfiguration().startDirectory(), other) << "the profile's directory";

    SSHConnectionProfile box;
    box.host = QStringLiteral("build.example");
    // With the profile's directory left set, the next tab would open there and the ssh tab's
    // influence would not be tested.
    setDefaultProfile([&](TerminalProfile &profile) { profile.workingDirectory.clear(); });
    workspace->openTab(box);
    EXPECT_EQ(workspace->newTab()->launchConfiguration().startDirectory(), AppPaths::home())
        << "an ssh tab's directory is not a local one";
    EXPECT_EQ(workspace->preparedTab(), nullptr) << "nothing is prepared when processes do not start by themselves";
    EXPECT_FALSE(first->didCreateController());
}

TEST_F(WorkspaceTest, SelectionMovesCyclicallyAndClearsTheBadge)
{
    auto workspace = make(false);
    workspace->newTab();
    workspace->newTab();
    const QList<TerminalSession *> tabs = workspace->tabs();
    struct Step {
        const char *name;
        std::function<void()> action;
        qsizetype expected;
    };
    // The steps run in order and each starts from the selection the last one left. Opening two
    // tabs leaves index 2 selected, then the path is 0, 2, 2, 2, 1: positions out of range change
    // nothing. The unknown identifier then counts as index 0, so the next tab is 1.
    const Step steps[] = {
        {"next from the last wraps", [&] { workspace->selectNextTab(); }, 0},
        {"previous from the first wraps", [&] { workspace->selectPreviousTab(); }, 2},
        {"a position past the end", [&] { workspace->selectTab(3); }, 2},
        {"a negative position", [&] { workspace->selectTab(-1); }, 2},
        {"a position", [&] { workspace->selectTab(1); }, 1},
        {"a selection naming no tab counts as the first",
         [&] {
             workspace->setSelectedID(QUuid::createUuid());
             workspace->selectNextTab();
         },
         1},
    };
    for (const Step &step : steps) {
        step.action();
        EXPECT_EQ(workspace->selectedSession(), tabs.at(step.expected)) << step.name;
    }

    // Index 1 is selected here, so the badge lands on a tab in the background and selecting that
    // tab is what clears it.
    tabs.at(2)->markUnreadAttention();
    workspace->selectTab(2);
    EXPECT_FALSE(tabs.at(2)->hasUnreadAttention());
}

TEST_F(WorkspaceTest, ClosingTabsAsksForRunningOnesAndMovesTheSelection)
{
    auto workspace = make(false);
    int allClosed = 0;
    workspace->setOnAllTabsClosed([&] { ++allClosed; });
    TerminalSession *a = workspace->tabs().first();
    TerminalSession *b = workspace->newTab();
    TerminalSession *c = workspace->newTab();
    // Only a tab with a running process brings up the question, and make(false) does not start
    // one.
    ptyHost(c)->requestProcessStart();
    ASSERT_TRUE(ptyHost(c)->waitForPrompt());
    const qint64 shell = ptyHost(c)->pid();

    confirmer->answer = false;
    EXPECT_FALSE(workspace->closeTab(c));
    EXPECT_EQ(workspace->tabs().size(), 3);
    EXPECT_TRUE(processIsAlive(shell)) << "a refused close leaves the process alone";

    // While the question is open, a second close is refused rather than queued.
    confirmer->answer = true;
    // Starts as true so that a false afterwards proves both that the nested call ran and that it
    // was refused.
    bool nestedClose = true;
    confirmer->during = [&] { nestedClose = workspace->closeTab(a); };
    EXPECT_TRUE(workspace->closeTab(c));
    EXPECT_FALSE(nestedClose);
    // Cleared so that a later question does not try to close a again.
    confirmer->during = {};
    EXPECT_EQ(workspace->tabs(), (QList<TerminalSession *>{a, b}));
    EXPECT_EQ(workspace->selectedSession(), b) << "closing the selected last tab selects the new last one";
    ASSERT_TRUE(waitFor([&] { return !processIsAlive(shell); })) << "closing ends the tab's shell";

    workspace->select(a);
    confirmer->asked.clear();
    EXPECT_TRUE(workspace->closeTab(b, true));
    EXPECT_TRUE(confirmer->asked.isEmpty()) << "a forced close does not ask";
    EXPECT_EQ(workspace->selectedSession(), a) << "closing another tab keeps the selection";

    EXPECT_FALSE(workspace->closeTab(b)) << "no longer one of the tabs";
    // Closing the last tab leaves the workspace empty and calls the callback once. Detaching the
    // only tab differs: it opens a fresh one and does not call it.
    EXPECT_TRUE(workspace->closeSelectedTab());
    EXPECT_TRUE(workspace->tabs().isEmpty());
    EXPECT_EQ(workspace->selectedID(), std::nullopt);
    EXPECT_EQ(allClosed, 1);
}

TEST_F(WorkspaceTest, ClosingTheSelectedFirstTabSelectsTheNextOne)
{
    auto workspace = make(false);
    TerminalSession *a = workspace->tabs().first();
    TerminalSession *b = workspace->newTab();
    workspace->newTab();
    workspace->select(a);
    EXPECT_TRUE(workspace->closeTab(a));
    // The closed tab was at index 0, and b has moved into that position.
    EXPECT_EQ(workspace->selectedSession(), b);
}

TEST_F(WorkspaceTest, ShortcutsIgnoreKeyRepeats)
{
    // One key press: the clock reading when it is handled and, if known, the time carried by the
    // key event itself.
    struct Press {
        double uptime;
        std::optional<double> eventTime;
    };
    struct Case {
        const char *name;
        QList<Press> presses;
        int newTabs;
        int closedTabs;
    };
    // Without event times, a press within 0.2 s of the last one is dropped: 10.15 is ignored after
    // 10.0, while 10.25 counts. Equal event times mark a repeat however late it arrives, as at
    // 11.0. In the last case the two shortcuts differ: the second press opens a tab but does not
    // close one, so 1 + 2 - 1 leaves two tabs.
    const Case cases[] = {
        {"0.15 s apart", {{10.0, {}}, {10.15, {}}}, 1, 1},
        {"0.25 s apart", {{10.0, {}}, {10.25, {}}}, 2, 2},
        {"the same event", {{10.0, 5.0}, {11.0, 5.0}}, 1, 1},
        {"an event, then none within 0.2 s", {{10.0, 5.0}, {10.1, {}}}, 2, 1},
    };
    for (const Case &c : cases) {
        // A new workspace for each case keeps the last press of one case from suppressing the
        // first press of the next.
        auto workspace = make(false);
        double uptime = 0;
        workspace->setUptimeSource([&] { return uptime; });
        for (const Press &press : c.presses) {
            uptime = press.uptime;
            workspace->newTabFromShortcut(press.eventTime);
        }
        EXPECT_EQ(workspace->tabs().size(), 1 + c.newTabs) << c.name;
        for (const Press &press : c.presses) {
            // The same presses are replayed 100 seconds later with their spacing kept, so 10.0 and
            // 10.15 become 110.0 and 110.15. Event times move by the same amount, which keeps
            // equal ones equal and apart from those used for opening.
            uptime = press.uptime + 100;
            workspace->closeSelectedTabFromShortcut(press.eventTime ? std::optional(*press.eventTime + 100) : std::nullopt);
        }
        EXPECT_EQ(workspace->tabs().size(), 1 + c.newTabs - c.closedTabs) << c.name;
    }
}

TEST_F(WorkspaceTest, DetachedTabsKeepRunningAndComeBack)
{
    auto workspace = make(false);
    TerminalSession *only = workspace->tabs().first();
    ptyHost(only)->requestProcessStart();
    ASSERT_TRUE(ptyHost(only)->waitForPrompt());
    int allClosed = 0;
    workspace->setOnAllTabsClosed([&] { ++allClosed; });

    // Detaching clears the session's parent, so the caller owns it from here and the smart pointer
    // deletes it if the test stops early.
    std::unique_ptr<TerminalSession> detached(workspace->detachTab(only));
    ASSERT_EQ(detached.get(), only);
    EXPECT_EQ(detached->parent(), nullptr);
    EXPECT_EQ(allClosed, 0);
    ASSERT_EQ(workspace->tabs().size(), 1) << "detaching the only tab opens a fresh one";
    EXPECT_NE(workspace->tabs().first(), only);
    // Runs the event loop for a moment, so that a shutdown wrongly set off by detaching would have
    // time to end the shell before the check.
    QTest::qWait(50);
    EXPECT_TRUE(processIsAlive(ptyHost(only)->pid()));
    ASSERT_TRUE(ptyHost(only)->run("true")) << "the detached shell still answers";

    EXPECT_TRUE(workspace->attachTab(detached.get()));
    // After a successful attach the workspace is the parent and will delete the session, so the
    // smart pointer has to let go or it would be deleted twice.
    TerminalSession *attached = detached.release();
    EXPECT_EQ(attached->parent(), workspace.get());
    EXPECT_EQ(workspace->tabs().last(), attached);
    EXPECT_EQ(workspace->selectedSession(), attached);
    EXPECT_FALSE(workspace->attachTab(attached)) << "already one of the tabs";
    EXPECT_EQ(workspace->detachTab(nullptr), nullptr);
}

TEST_F(WorkspaceTest, AReporterReachesEveryTabAndTheSpare)
{
    auto workspace = make();
    workspace->newTab();
    workspace->newTab();
    ASSERT_TRUE(waitFor([&] { return workspace->preparedTab() != nullptr; }));
    RecordingReporter reporter;
    workspace->setAttentionReporter(&reporter);
    QList<TerminalSession *> sessions = workspace->tabs();
    // The spare is not among tabs(), so it is added by hand: three tabs and one spare give the
    // four events expected below.
    sessions.append(workspace->preparedTab());
    for (TerminalSession *session : sessions)
        session->reportBell();
    EXPECT_EQ(reporter.events.size(), 4);
    workspace->newTab()->reportBell();
    EXPECT_EQ(reporter.events.size(), 5) << "tabs made later get it too";
}

}  // namespace
