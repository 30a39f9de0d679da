/*
 * Exercises what a workspace remembers about the user's work, namely visited directories and
 * learned commands, together with the blacklists that hide them and the tabs opened from a
 * remembered place. Tests that type into a shell build the workspace with make() and reach the
 * shell through ptyHost(); the others use make(false) and hand over directories, finished blocks
 * or records directly. Results are checked in the live workspace and, where saving matters, in the
 * stores as loaded again from their files. The tests of refusals look at the error kind and also
 * at the tab count, because a refused command or context must leave no tab behind.
 */
#include "session/TerminalWorkspace.h"

#include "SessionTestPrinters.h"
#include "WorkspaceTestSupport.h"

#include "intelligence/LearnedCommandStore.h"
#include "intelligence/TerminalQuickPathStore.h"
#include "platform/AppNotifications.h"
#include "platform/SerialQueue.h"

#include <QFile>

namespace {

// Compares paths exactly as stored and takes the first match. A missing record gives 0, so the
// tests use 0 to mean that nothing was recorded.
qint64 visits(const QList<TerminalQuickPathRecord> &records, const QString &path)
{
    for (const TerminalQuickPathRecord &record : records) {
        if (record.path == path)
            return record.visitCount;
    }
    return 0;
}

TEST_F(WorkspaceTest, DirectoriesVisitedInTabsAreInTheFileAfterARelaunch)
{
    const QString a = makeFolder(QStringLiteral("a"));
    const QString b = makeFolder(QStringLiteral("b"));
    {
        // The workspace lives only inside this block. Its destruction stands for quitting, so
        // whatever is loaded afterwards must have reached the file by then.
        auto workspace = make();
        PtyTestHost *shell = ptyHost(workspace->tabs().first());
        ASSERT_TRUE(shell->waitForPrompt());
        // The second cd into a does not change the directory, so these four commands make only
        // three moves: two into a and one into b.
        for (const QString &step : {a, a, b, a})
            ASSERT_TRUE(shell->run("cd " + step.toUtf8()));
        ASSERT_TRUE(shell->run("true")) << "staying in a directory is no new visit";
        EXPECT_EQ(visits(workspace->quickPathRecords(), a), 2) << "a, b, then a again";
        EXPECT_EQ(visits(workspace->quickPathRecords(), b), 1);
        // Quit right away, long before the debounced save would run.
    }
    const QList<TerminalQuickPathRecord> saved = TerminalQuickPathStore::load();
    EXPECT_EQ(visits(saved, a), 2);
    EXPECT_EQ(visits(saved, b), 1);
    // No step goes back to the home directory, so its single visit can only come from the tab
    // starting there.
    EXPECT_EQ(visits(saved, AppPaths::home()), 1) << "the first tab's start counts as a visit";

    // Loading must carry the saved count over as it is: 2 neither starts again from zero nor grows
    // because the workspace was opened.
    auto relaunched = make(false);
    EXPECT_EQ(visits(relaunched->quickPathRecords(), a), 2);
}

TEST_F(WorkspaceTest, BlacklistedDirectoriesAreNotRecordedFromTabs)
{
    const QString hidden = makeFolder(QStringLiteral("hidden"));
    auto workspace = make(false);
    TerminalSession *tab = workspace->tabs().first();
    // The two trailing spaces are deliberate. The next check looks for the path without them, so
    // the blacklist has to trim what it is given before storing it.
    workspace->blacklistQuickPath(hidden + QStringLiteral("  "));
    EXPECT_TRUE(TerminalQuickPathBlacklistStore::load().contains(hidden)) << "written at once";
    // Setting the session's directory takes the route of a visit made in a tab, and this is where
    // the blacklist must stop the recording.
    tab->setCurrentDirectory(hidden);
    EXPECT_EQ(visits(workspace->quickPathRecords(), hidden), 0);
    // An explicit touch goes past the blacklist. That leaves a record for a hidden folder, which
    // the recent list below then has to filter out.
    EXPECT_TRUE(workspace->touchQuickPath(hidden)) << "touching still records it";
    EXPECT_EQ(visits(TerminalQuickPathStore::load(), hidden), 1) << "and saves at once";
    // The recent list holds three entries at most. The hidden folder was touched last, so without
    // the filter it would be expected among them.
    EXPECT_TRUE(workspace->recentQuickPathRecords().size() <= 3);
    for (const TerminalQuickPathRecord &record : workspace->recentQuickPathRecords())
        EXPECT_NE(record.path, hidden);

    // The settings window rewrites both files and says so: both sets are read again, and
    // the records stay.
    const QString work = makeFolder(QStringLiteral("work"));
    // The folder needs a record before it is blacklisted. Only then can the checks show that the
    // reread hides it from the recent list while its count of 1 stays.
    ASSERT_TRUE(workspace->touchQuickPath(work));
    ASSERT_TRUE(TerminalQuickPathBlacklistStore::save({work}));
    ASSERT_TRUE(LearnedCommandBlacklistStore::save({QStringLiteral("make deploy")}));
    // The two stores were written without going through the workspace, so its sets are stale until
    // this post. Nothing waits between the post and the checks, which means the reread has to be
    // finished when post() returns.
    AppNotifications::shared().post(AppNotifications::recommendationBlacklistChanged);
    // Comparing the whole set shows that the file replaces the old contents instead of being
    // merged into them: the folder blacklisted earlier in this test must be gone from it.
    EXPECT_EQ(workspace->blacklistedQuickPaths(), QSet<QString>{work});
    EXPECT_EQ(workspace->blacklistedCommands(), QSet<QString>{QStringLiteral("make deploy")});
    EXPECT_EQ(visits(workspace->quickPathRecords(), work), 1);
    for (const TerminalQuickPathRecord &record : workspace->recentQuickPathRecords())
        EXPECT_NE(record.path, work);

    // A record of a folder that is gone opens no tab and is removed.
    const QString gone = makeFolder(QStringLiteral("gone"));
    // The touch comes before the removal so that there is a record to clean up once the folder no
    // longer exists.
    ASSERT_TRUE(workspace->touchQuickPath(gone));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    const qsizetype tabs = workspace->tabs().size();
    // The record passed in is built here and merely names the path; the workspace's own record for
    // that path is the one that has to disappear.
    workspace->openQuickPath({gone, QDateTime::currentDateTimeUtc(), 1});
    EXPECT_EQ(workspace->tabs().size(), tabs);
    EXPECT_EQ(visits(workspace->quickPathRecords(), gone), 0);
}

// Builds a block that looks like a command run to its end under shell integration: both its start
// and its completion are attributed to the shell, and it lasted about a second. Exit code and
// context are left to the caller, as these decide whether and where a command is learned.
TerminalCommandBlock finished(const QString &command, qint32 exitCode, const TerminalExecutionContext &context)
{
    TerminalCommandBlock block;
    block.command = command;
    block.startedAt = QDateTime::currentDateTimeUtc().addSecs(-1);
    block.endedAt = QDateTime::currentDateTimeUtc();
    block.exitCode = exitCode;
    block.commandStartSource = TerminalCommandStartSource::shellIntegration;
    block.completionSource = TerminalCommandCompletionSource::shellIntegration;
    block.executionContext = context;
    return block;
}

TEST_F(WorkspaceTest, LearnedCommandsAreOfferedSavedAndBlacklisted)
{
    auto workspace = make(false);
    TerminalSession *tab = workspace->tabs().first();
    // Learned only where the shell itself said where it runs.
    TerminalExecutionContext context = tab->executionContext();
    // The context is a local copy, so raising its confidence here does not alter what the session
    // itself holds.
    context.confidence = TerminalExecutionContextConfidence::observed;
    for (const qint32 status : {0, 1, 0})
        workspace->learnFromCompletedBlock(finished(QStringLiteral("make test"), status, context), *tab);
    // One run is enough to be recorded but not to be offered: this command is missing from the
    // visible list, yet it is the one found in the saved file at the end.
    workspace->learnFromCompletedBlock(finished(QStringLiteral("cargo build"), 0, context), *tab);
    ASSERT_EQ(workspace->visibleLearnedCommands().size(), 1) << "seen three times, two of them successful";
    const LearnedCommandRecord record = workspace->visibleLearnedCommands().first();
    EXPECT_EQ(record.command, QStringLiteral("make test"));

    // The record is named by its id, but the blacklist stores the command text. That is what lets
    // it also catch later runs, which arrive as new blocks without any id.
    workspace->blacklistLearnedCommand(record.id);
    EXPECT_TRUE(LearnedCommandBlacklistStore::load().contains(QStringLiteral("make test"))) << "written at once";
    EXPECT_TRUE(workspace->visibleLearnedCommands().isEmpty());
    workspace->learnFromCompletedBlock(finished(QStringLiteral("make test\r\n"), 0, context), *tab);
    // This goes through the full list of learned commands and not just the visible ones, so a
    // record that was merely hidden would fail here too.
    for (const LearnedCommandRecord &learned : workspace->learnedCommands())
        EXPECT_NE(learned.command, QStringLiteral("make test")) << "its normalised form is not learned again";

    // The records file follows 0.7 s later, without the blacklisted command.
    ASSERT_TRUE(waitFor([] { return QFile::exists(LearnedCommandStore::fileURL()); }));
    // That the file exists does not mean the save queue has finished with it. Waiting for the
    // queue makes the load below read a settled file.
    LearnedCommandStore::saveQueue().waitUntilIdle();
    const QList<LearnedCommandRecord> saved = LearnedCommandStore::load();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().command, QStringLiteral("cargo build"));
}

// Only what the user typed teaches: a program whose output carries reports of its own making
// (here with the tab's real nonce, as if it had learned it) plants neither a learned command
// nor a quick path, while the same command typed is learned.
TEST_F(WorkspaceTest, ReportsAProgramForgesTeachNothing)
{
    const QString typed = makeFolder(QStringLiteral("typed"));
    const QString forged = makeFolder(QStringLiteral("forged"));
    auto workspace = make();
    TerminalSession *tab = workspace->tabs().first();
    PtyTestHost *shell = ptyHost(tab);
    ASSERT_TRUE(shell->waitForPrompt());
    const QByteArray nonce = tab->shellIntegrationNonce();
    // The doubled backslashes keep \033 and \007 as plain text in the typed line. Only printf's %b
    // turns them into ESC and BEL, so the finished sequence appears in the program's output and
    // not in the user's input.
    const auto report = [&](const QByteArray &payload) {
        return "\\033]777;Tidewell;" + nonce + ";" + payload + "\\007";
    };
    // The directory, user, host and shell are written in hex, so a comma, semicolon or quote
    // inside a value cannot split the report or end the quoted shell argument.
    const QByteArray context = "context=" + forged.toUtf8().toHex() + "," + QByteArray("root").toHex() + ",0,"
                               + QByteArray("host").toHex() + "," + QByteArray("/bin/bash").toHex();
    // Together the reports tell a complete story: a command started, it ended with status 0, and
    // the shell is now in the forged folder. Were they believed, they would yield both a learned
    // command and a visit.
    const QByteArray forgery = "printf '%b' '" + report("start=" + QByteArray("touch forged-marker").toHex())
                               + report("end=0") + report(context) + "'";
    // Three rounds give the forged command as many successes as the typed one, so a count of runs
    // alone could not tell the two apart.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(shell->run(forgery));
        ASSERT_TRUE(shell->run("touch typed-marker"));
    }
    // In each round the typed command follows the forgery, so the forged block is the last but
    // one. Waiting for it proves that the reports were really parsed; otherwise the checks for
    // absence below could pass simply because nothing had arrived.
    ASSERT_TRUE(waitFor([&] {
        const QList<TerminalCommandBlock> &blocks = tab->commandBlocks();
        return blocks.size() >= 2 && blocks.at(blocks.size() - 2).command == QStringLiteral("touch forged-marker");
    })) << "the forged report made its block";
    QStringList learned;
    for (const LearnedCommandRecord &record : workspace->learnedCommands())
        learned.append(record.command);
    EXPECT_TRUE(learned.contains(QStringLiteral("touch typed-marker"))) << learned.join(", ").toStdString();
    EXPECT_FALSE(learned.contains(QStringLiteral("touch forged-marker"))) << learned.join(", ").toStdString();
    EXPECT_EQ(visits(workspace->quickPathRecords(), forged), 0);

    // This is the counterpart to the forged folder: in the same tab, after the forgeries, a real
    // cd must still be recorded.
    ASSERT_TRUE(shell->run("cd " + typed.toUtf8()));
    ASSERT_TRUE(waitFor([&] { return tab->currentDirectory() == typed; }));
    EXPECT_EQ(visits(workspace->quickPathRecords(), typed), 1) << "a directory the user went to counts";
}

TEST_F(WorkspaceTest, ALearnedCommandRunsInANewTabWhereItWasLearned)
{
    const QString project = makeFolder(QStringLiteral("project"));
    auto workspace = make();
    TerminalSession *tab = workspace->newTab(project);
    // Running a command gives the shell the chance to report where it is. The assertion below
    // insists on an observed context, because nothing is learned from a weaker one.
    ASSERT_TRUE(ptyHost(tab)->run("true"));
    const TerminalExecutionContext context = tab->executionContext();
    ASSERT_EQ(context.confidence, TerminalExecutionContextConfidence::observed);
    for (int i = 0; i < 3; ++i)
        workspace->learnFromCompletedBlock(finished(QStringLiteral("touch learned-marker"), 0, context), *tab);
    ASSERT_EQ(workspace->visibleLearnedCommands().size(), 1);
    const LearnedCommandRecord record = workspace->visibleLearnedCommands().first();

    // Selecting the first tab moves the selection away from the project. A command typed into the
    // selected tab would then leave its marker in the wrong folder and fail the test.
    workspace->select(workspace->tabs().first());
    ASSERT_TRUE(workspace->runLearnedCommand(record, {}));
    TerminalSession *ran = workspace->selectedSession();
    EXPECT_NE(ran, tab) << "always a new tab";
    EXPECT_TRUE(workspace->learnedCommands().first().lastExecutedAt) << "marked before it is typed";
    // The command names its marker by a relative path, so finding it inside the project proves
    // that the new tab's shell was started there.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(project + QStringLiteral("/learned-marker")); }));
    ASSERT_TRUE(waitFor([&] { return !ran->commandBlocks().isEmpty(); }));
    EXPECT_EQ(ran->commandBlocks().first().command, QStringLiteral("touch learned-marker"));
}

// A learned command that would type control characters into a shell is refused before any
// tab opens, and says so (it used to open a tab and report success while nothing ran).
TEST_F(WorkspaceTest, ALearnedCommandWithControlCharactersOpensNoTab)
{
    auto workspace = make(false);
    LearnedCommandRecord record;
    record.id = QStringLiteral("x");
    // ESC [201~ is the sequence that ends a bracketed paste. A shell receiving it would treat the
    // rest of the text as typed keys, which is why the check must come before anything is sent.
    record.command = QStringLiteral("ls\x1b[201~; rm -rf ~");
    record.context = workspace->tabs().first()->executionContext();
    TerminalContextExecutionError error;
    EXPECT_FALSE(workspace->runLearnedCommand(record, {}, &error));
    EXPECT_EQ(error.kind, TerminalContextExecutionError::Kind::unsafeText);
    // The ESC is shown as U+FFFD, so the message can be displayed without carrying the control
    // character along.
    EXPECT_EQ(error.localizedDescription(),
              QStringLiteral("“ls\uFFFD[201~; rm -rf ~” holds control characters and is never typed into a shell."));
    EXPECT_EQ(workspace->tabs().size(), 1);

    // The command itself is harmless now, which leaves the line break in the user name as the only
    // reason for the refusal.
    record.command = QStringLiteral("ls");
    record.context.user = QStringLiteral("root\nid");
    EXPECT_FALSE(workspace->runLearnedCommand(record, {}, &error)) << "nor may the context's user";
    EXPECT_EQ(workspace->tabs().size(), 1);
}

// A learned command whose new tab closes before its shell was ready says so through the
// workspace.
TEST_F(WorkspaceTest, ALearnedCommandWhoseTabClosesFirstIsReported)
{
    auto workspace = make(false);
    LearnedCommandRecord record;
    record.id = QStringLiteral("x");
    record.command = QStringLiteral("make deploy");
    record.context = workspace->tabs().first()->executionContext();
    QStringList failures;
    QObject::connect(workspace.get(), &TerminalWorkspace::learnedCommandFailed,
                     [&](const QString &message) { failures.append(message); });
    // True means only that the tab was opened. The command is typed later, when the shell is
    // ready, so a failure after this point can no longer use the return value and has to arrive by
    // signal.
    ASSERT_TRUE(workspace->runLearnedCommand(record, {}));
    ASSERT_EQ(workspace->tabs().size(), 2);
    ASSERT_TRUE(workspace->closeTab(workspace->tabs().last(), true));
    EXPECT_EQ(failures, QStringList{"“make deploy” was not run: its tab closed before its shell was ready."});
}

// A learned command that cannot run is named in its message as the lists show it: a secret
// stays masked, whether it is refused at once or its tab closes before the shell was ready.
TEST_F(WorkspaceTest, AFailedLearnedCommandNamesItsSecretMasked)
{
    auto workspace = make(false);
    LearnedCommandRecord record;
    record.id = QStringLiteral("x");
    record.context = workspace->tabs().first()->executionContext();
    QStringList failures;
    QObject::connect(workspace.get(), &TerminalWorkspace::learnedCommandFailed,
                     [&](const QString &message) { failures.append(message); });

    // The BEL at the end is what causes the refusal. The message therefore has to do two things to
    // the same text: mask the password and replace the control character.
    record.command = QStringLiteral("PGPASSWORD=hunter2x psql\x07");
    TerminalContextExecutionError error;
    EXPECT_FALSE(workspace->runLearnedCommand(record, {}, &error));
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("“PGPASSWORD=[REDACTED] psql\uFFFD” holds control characters "
                                                           "and is never typed into a shell."));

    // Without the BEL the same command is accepted, which leads to the other message, the one sent
    // when the tab closes.
    record.command = QStringLiteral("PGPASSWORD=hunter2x psql");
    ASSERT_TRUE(workspace->runLearnedCommand(record, {}));
    ASSERT_TRUE(workspace->closeTab(workspace->tabs().last(), true));
    // The list holds exactly one message, so the refusal above was reported through the error
    // argument alone and did not emit the signal as well.
    EXPECT_EQ(failures,
              QStringList{"“PGPASSWORD=[REDACTED] psql” was not run: its tab closed before its shell was ready."});
}

TEST_F(WorkspaceTest, AContextThatIsGoneOpensNoTab)
{
    const QString gone = makeFolder(QStringLiteral("gone"));
    SSHConnectionProfile box;
    box.host = QStringLiteral("build.example");
    box.user = QStringLiteral("deploy");
    // Integration is switched off in the saved profile so that the last check can show it being
    // switched on for the opened tab.
    box.remoteShellIntegrationEnabled = false;
    const auto sshContext = [](const SSHConnectionProfile &profile) {
        return TerminalExecutionContext::fromLaunch(TerminalLaunchConfiguration::ssh(profile), std::nullopt,
                                                    std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    };
    // Each context made here points at the removed folder. A case that is about something else has
    // to set a working directory of its own.
    const auto localContext = [&](const std::optional<QUuid> &profile) {
        TerminalExecutionContext context;
        context.targetID = profile;
        context.targetName = QStringLiteral("Work");
        context.workingDirectory = gone;
        return context;
    };
    // A copy with nothing but its host changed: whatever else identifies the profile still
    // matches, so the lookup has to notice that it now leads to another machine.
    SSHConnectionProfile moved = box;
    moved.host = QStringLiteral("other.example");
    ASSERT_TRUE(QDir(gone).removeRecursively());
    makeFolder(QStringLiteral("kept"));

    using Kind = TerminalContextExecutionError::Kind;
    struct Case {
        const char *name;
        TerminalExecutionContext context;
        QList<SSHConnectionProfile> profiles;
        Kind expected;
    };
    // The kept folder exists, which leaves the unknown profile id as the only thing wrong with
    // this context.
    TerminalExecutionContext deletedProfile = localContext(QUuid::createUuid());
    deletedProfile.workingDirectory = m_folder.filePath(QStringLiteral("kept"));
    const Case cases[] = {
        {"a folder that is gone", localContext(std::nullopt), {}, Kind::directoryUnavailable},
        {"a local profile that is gone", deletedProfile, {}, Kind::localProfileUnavailable},
        {"no SSH profiles", sshContext(box), {}, Kind::sshProfileUnavailable},
        {"an SSH profile now pointing elsewhere", sshContext(box), {moved}, Kind::sshProfileUnavailable},
    };
    auto workspace = make(false);
    // The cases share one workspace, so a tab left behind by any of them would also show in the
    // counts that follow.
    for (const Case &c : cases) {
        TerminalContextExecutionError error;
        EXPECT_EQ(workspace->openTabForContext(c.context, c.profiles, &error), nullptr) << c.name;
        EXPECT_EQ(error.kind, c.expected) << c.name;
        EXPECT_EQ(workspace->tabs().size(), 1) << c.name;
    }
    TerminalContextExecutionError error;
    workspace->openTabForContext(localContext(std::nullopt), {}, &error);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("The folder “%1” no longer exists.").arg(gone));

    // The changed profile stands first in the list, so the search must pass over it and go on to
    // the one that still fits.
    TerminalSession *ssh = workspace->openTabForContext(sshContext(box), {moved, box});
    ASSERT_NE(ssh, nullptr);
    ASSERT_TRUE(ssh->launchConfiguration().sshProfile());
    EXPECT_TRUE(ssh->launchConfiguration().sshProfile()->remoteShellIntegrationEnabled)
        << "the tab must report where it is, even when the saved profile does not";
}

}  // namespace
