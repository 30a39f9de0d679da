/*
 * Saves a workspace as a snapshot and restores it, checking which tabs, directories, profiles and
 * selection come back. A successful restore replaces the running tabs and the prepared spare; a
 * failed one must leave the current tabs and selection as they were. Some tests save through the
 * workspace itself, while others write the snapshot text by hand to reach states that an ordinary
 * save would not produce. Process ids are used where a test has to prove that a shell really ended
 * or started.
 */
#include "session/TerminalWorkspace.h"

#include "SessionTestPrinters.h"
#include "TestFiles.h"
#include "WorkspaceTestSupport.h"

#include "session/TerminalWorkspaceSnapshotStore.h"

#include <QFile>

namespace TerminalWorkspaceRestoreTestCases {

using Error = TerminalWorkspaceSnapshotError;

SSHConnectionProfile buildBox()
{
    SSHConnectionProfile profile;
    profile.name = QStringLiteral("Build box");
    profile.host = QStringLiteral("build.example");
    profile.user = QStringLiteral("deploy");
    return profile;
}

// Puts raw text where the next restore will look, so a test can supply damaged content or an index
// that is out of range.
void writeSnapshotFile(const QByteArray &text)
{
    TestFiles::write(TerminalWorkspaceSnapshotStore::fileURL(), text);
}

TEST_F(WorkspaceTest, ASavedWorkspaceComesBackAfterARestart)
{
    const QString project = makeFolder(QStringLiteral("project"));
    const QString scratch = makeFolder(QStringLiteral("scratch"));
    TerminalProfile work;
    work.name = QStringLiteral("Work");
    work.startupCommands = {QStringLiteral("echo ready")};
    profiles->upsertProfile(work);
    SSHConnectionProfile box = buildBox();

    {
        auto workspace = make();
        TerminalSession *first = workspace->tabs().first();
        ASSERT_TRUE(ptyHost(first)->waitForPrompt());
        // The shell's own directory is saved, not the one the tab started in.
        QDir(project).mkdir(QStringLiteral("api"));
        ASSERT_TRUE(ptyHost(first)->run("cd " + project.toUtf8() + "/api"));
        workspace->newTab(project, work);
        workspace->openTab(box);
        workspace->newTab(scratch);
        // Indexes start at 0, so this selects the ssh tab: the first tab is 0, the profile tab 1,
        // the ssh tab 2 and the scratch tab 3.
        workspace->selectTab(2);
        ASSERT_TRUE(workspace->saveSnapshot());
    }

    // Meanwhile the profile is edited, the ssh profile list forgets the box, a folder goes.
    work.name = QStringLiteral("Work (edited)");
    profiles->upsertProfile(work);
    ASSERT_TRUE(QDir(scratch).removeRecursively());

    auto workspace = make();
    TerminalSession *running = workspace->tabs().first();
    ASSERT_TRUE(ptyHost(running)->waitForPrompt());
    // Process ids are noted before the restore, because the sessions they are read from are
    // replaced by it.
    const qint64 runningShell = ptyHost(running)->pid();
    // The spare must have a running process first. Without one, the later check that its process
    // is gone would prove nothing.
    ASSERT_TRUE(waitFor([&] { return workspace->preparedTab() && ptyHost(workspace->preparedTab())->pid() > 0; }));
    TerminalSession *oldSpare = workspace->preparedTab();
    const qint64 oldSparePid = ptyHost(oldSpare)->pid();
    ASSERT_TRUE(workspace->restoreSnapshot());
    EXPECT_NE(workspace->preparedTab(), oldSpare);
    ASSERT_TRUE(waitFor([&] { return !processIsAlive(oldSparePid); })) << "the old set's spare is ended";

    EXPECT_TRUE(confirmer->asked.isEmpty()) << "restoring replaces running tabs without asking";
    ASSERT_TRUE(waitFor([&] { return !processIsAlive(runningShell); }));
    const QList<TerminalSession *> tabs = workspace->tabs();
    ASSERT_EQ(tabs.size(), 4);
    EXPECT_EQ(tabs[0]->launchConfiguration(), TerminalLaunchConfiguration::localShell(project + "/api"));
    ASSERT_TRUE(tabs[1]->launchConfiguration().profile());
    EXPECT_EQ(tabs[1]->launchConfiguration().profile()->name, QStringLiteral("Work (edited)"))
        << "the stored profile is preferred to the saved copy";
    // The box was never added to a stored list, so everything about it has to come from the copy
    // inside the snapshot. That copy is in normalised form, hence the comparison with
    // normalized().
    EXPECT_EQ(tabs[2]->launchConfiguration(), TerminalLaunchConfiguration::ssh(box.normalized()));
    EXPECT_EQ(tabs[3]->launchConfiguration(), TerminalLaunchConfiguration::localShell())
        << "a folder that is gone restores as no start directory";
    EXPECT_EQ(workspace->selectedSession(), tabs[2]);

    // The local tabs start their shells by themselves, where they were.
    ASSERT_TRUE(waitFor([&] { return ptyHost(tabs[0])->pid() > 0 && processIsAlive(ptyHost(tabs[0])->pid()); }));
    // The system reports a process's directory with symbolic links resolved, so the expected path
    // is passed through physical() before comparing.
    EXPECT_EQ(processWorkingDirectory(ptyHost(tabs[0])->pid()), physical(project + "/api"));
    EXPECT_EQ(processWorkingDirectory(ptyHost(tabs[3])->pid()), physical(AppPaths::home()));
    ASSERT_TRUE(waitFor([&] { return workspace->preparedTab() != nullptr; })) << "a new spare follows the restore";
}

TEST_F(WorkspaceTest, ASnapshotThatCannotBeRestoredLeavesTheTabsAlone)
{
    // A valid beginning shared by the cases, so that only the tab list decides how those files
    // fail.
    const QByteArray head = R"({"appVersion": "1", "savedAt": "2025-01-31T09:15:00Z", "schemaVersion": 1, )"
                            R"("selectedIndex": 0, "tabs": )";
    struct Case {
        const char *name;
        std::optional<QByteArray> file;
        Error::Kind expected;
    };
    // In the last case a good local tab comes before the bad ssh one. The restore has therefore
    // already made a session when it fails, and that session must not appear among the tabs.
    const Case cases[] = {
        {"no file", std::nullopt, Error::Kind::missingSnapshot},
        {"a damaged file", QByteArray("{\"tabs\": [ {"), Error::Kind::system},
        {"no tabs", head + "[]}", Error::Kind::emptyWorkspace},
        {"an ssh tab without its profile", head + R"([{"kind": "local"}, {"kind": "ssh"}]})",
         Error::Kind::unsupportedTab},
    };
    auto workspace = make();
    TerminalSession *first = workspace->tabs().first();
    TerminalSession *second = workspace->newTab();
    ASSERT_TRUE(ptyHost(first)->waitForPrompt());
    int nextSequence = 3;
    for (const Case &c : cases) {
        // Removing the file first keeps one case from reading what the previous one wrote, and it
        // is all that the "no file" case needs.
        QFile::remove(TerminalWorkspaceSnapshotStore::fileURL());
        if (c.file)
            writeSnapshotFile(*c.file);
        Error error;
        EXPECT_FALSE(workspace->restoreSnapshot(&error)) << c.name;
        EXPECT_EQ(error.kind, c.expected) << c.name;
        EXPECT_FALSE(error.localizedDescription().isEmpty()) << c.name;
        EXPECT_EQ(workspace->tabs(), (QList<TerminalSession *>{first, second})) << c.name;
        EXPECT_EQ(workspace->selectedSession(), second) << c.name;
        // Only the unsupported tab fails after a session was made. The two open tabs make 3 the
        // next number, that session takes it, and so 4 is expected, or 5 if a spare holds a number
        // as well.
        nextSequence += c.expected == Error::Kind::unsupportedTab ? 1 : 0;
    }
    EXPECT_TRUE(processIsAlive(ptyHost(first)->pid()));
    EXPECT_EQ(workspace->newTab(QDir::rootPath())->sequence(), nextSequence + (workspace->preparedTab() ? 1 : 0))
        << "sessions made for a failed restore use their numbers up";
}

TEST_F(WorkspaceTest, ARestoreWhileACloseQuestionIsOpenClosesNothingItMade)
{
    auto workspace = make(false);
    // The root directory marks this tab, so the test can recognise its restored counterpart later.
    workspace->newTab(QDir::rootPath());
    ASSERT_TRUE(workspace->saveSnapshot());
    TerminalSession *asked = workspace->selectedSession();
    bool restored = false;
    // The hook runs while closeTab() is still waiting for its answer. When the answer comes, the
    // tab it asked about no longer exists, and closeTab() must not apply it to whichever tab now
    // has that position.
    confirmer->during = [&] { restored = workspace->restoreSnapshot(); };
    EXPECT_FALSE(workspace->closeTab(asked)) << "the tab asked about went with the restore";
    ASSERT_TRUE(restored);
    ASSERT_EQ(workspace->tabs().size(), 2) << "none of the restored tabs is closed in its place";
    EXPECT_EQ(workspace->tabs().last()->launchConfiguration().startDirectory(), QDir::rootPath());
    // The hook has to be cleared first, or a question asked by the next close would start another
    // restore.
    confirmer->during = {};
    EXPECT_TRUE(workspace->closeSelectedTab()) << "closing works again afterwards";
}

TEST_F(WorkspaceTest, ASavedSelectionOutOfRangeSelectsTheNearestEnd)
{
    auto workspace = make(false);
    // With two tabs the valid indexes are 0 and 1: 7 is pulled down to 1, -3 is raised to 0, and 1
    // stays as it is.
    for (const auto &[index, expected] : {std::pair{7, 1}, std::pair{-3, 0}, std::pair{1, 1}}) {
        writeSnapshotFile(R"({"appVersion": "1", "savedAt": "2025-01-31T09:15:00Z", "schemaVersion": 1, "selectedIndex": )" +
                          QByteArray::number(index) + R"(, "tabs": [{"kind": "local"}, {"kind": "local"}]})");
        ASSERT_TRUE(workspace->restoreSnapshot());
        EXPECT_EQ(workspace->selectedSession(), workspace->tabs().at(expected)) << "saved index " << index;
    }
}

TEST_F(WorkspaceTest, SavingNeedsATab)
{
    auto workspace = make(false);
    ASSERT_TRUE(workspace->closeSelectedTab());
    Error error;
    EXPECT_FALSE(workspace->saveSnapshot(&error));
    EXPECT_EQ(error.kind, Error::Kind::emptyWorkspace);
    // The refusal has to come before any writing, so that an empty workspace does not leave a
    // snapshot file behind.
    EXPECT_FALSE(QFile::exists(TerminalWorkspaceSnapshotStore::fileURL()));
}

}  // namespace TerminalWorkspaceRestoreTestCases
