// The shortcuts, quick paths and learned commands read on a worker, as the window reads them.
#include "session/TerminalWorkspace.h"

#include "SessionTestPrinters.h"
#include "WorkspaceTestSupport.h"

#include "intelligence/LearnedCommandStore.h"
#include "intelligence/TerminalQuickPathStore.h"
#include "platform/SerialQueue.h"
#include "shortcuts/TerminalShortcutStore.h"
#include "shortcuts/TerminalShortcutVaultKey.h"

#include <QSemaphore>
#include <QSignalSpy>

namespace {

// Creation and update get the same time. Callers choose it to fix the order of the list, which the
// tests expect with the newest update first.
TerminalShortcut macro(const QString &title, const QDateTime &updatedAt)
{
    TerminalShortcut shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = title;
    shortcut.createdAt = shortcut.updatedAt = updatedAt;
    shortcut.events = {TerminalShortcutEvent(QUuid::createUuid(), 0, "true\r", false, std::nullopt, {})};
    return shortcut.normalized();
}

LearnedCommandRecord learned(const QString &command, const QDateTime &lastSeenAt)
{
    LearnedCommandRecord record;
    record.command = command;
    record.context.targetFingerprint = TerminalExecutionContext::localSystemFingerprint;
    record.context.workingDirectory = AppPaths::home();
    record.context.capturedAt = lastSeenAt;
    // The id is derived from the normalized command and the context, so the context has to be
    // filled in before this line; a later change to it would leave the id out of step.
    record.id = LearnedCommandRecord::makeID(normalizedLearnedCommandText(command), record.context);
    record.observationCount = record.successCount = 3;
    record.firstSeenAt = lastSeenAt.addDays(-1);
    record.lastSeenAt = lastSeenAt;
    return record;
}

// Commands sorted, a pinned one marked "*".
QStringList described(const QList<LearnedCommandRecord> &records)
{
    // Sorting makes the comparison independent of the order in which the store or the workspace
    // keeps the records.
    QStringList lines;
    for (const LearnedCommandRecord &record : records)
        lines.append(record.command + (record.isPinned ? QStringLiteral("*") : QString()));
    lines.sort();
    return lines;
}

// Titles stay in the order given, unlike in the other two overloads, because the order of the
// shortcuts is part of what the tests check.
QStringList described(const QList<TerminalShortcut> &shortcuts)
{
    QStringList titles;
    for (const TerminalShortcut &shortcut : shortcuts)
        titles.append(shortcut.title);
    return titles;
}

// Folder names sorted ("home" for the home folder), each with "@" and its visits.
QStringList described(const QList<TerminalQuickPathRecord> &records)
{
    QStringList lines;
    for (const TerminalQuickPathRecord &record : records)
        lines.append((record.path == AppPaths::home() ? QStringLiteral("home") : QFileInfo(record.path).fileName())
                     + QLatin1Char('@') + QString::number(record.visitCount));
    lines.sort();
    return lines;
}

// Gives each test stored lists and a workspace that reads them in the background. A test calls
// seed() first and open() after it, so that there is something to read, and uses the saved ids to
// name the entries it changes.
class WorkspaceListReading : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        TerminalShortcutVaultKey::forget();
        project = makeFolder(QStringLiteral("project"));
    }

    // The files as a user's last session left them.
    void seed()
    {
        // Whole seconds leave no fraction that could be lost when the times are written and read
        // back.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        const LearnedCommandRecord makeTest = learned(QStringLiteral("make test"), now.addSecs(-60));
        const LearnedCommandRecord gitStatus = learned(QStringLiteral("git status"), now.addSecs(-120));
        makeTestID = makeTest.id;
        gitStatusID = gitStatus.id;
        // Each store is written as a whole, so calling seed() again replaces whatever an earlier
        // change left in the files. The function returns void because the ASSERT macros require
        // it.
        ASSERT_TRUE(LearnedCommandStore::write({makeTest, gitStatus}, LearnedCommandStore::folderURL()));
        ASSERT_TRUE(TerminalQuickPathStore::saveSynchronously({{project, now.addSecs(-30), 3}}));
        const TerminalShortcut build = macro(QStringLiteral("build"), now.addSecs(-200));
        buildID = build.id;
        // "deploy" was updated 100 seconds ago and "build" 200, so "deploy" is expected first
        // although neither title nor creation order is tested by itself.
        ASSERT_TRUE(TerminalShortcutStore::save({macro(QStringLiteral("deploy"), now.addSecs(-100)), build}));
    }

    // Asks for reading on the worker, so the workspace is returned while its lists may still be
    // unread.
    std::unique_ptr<TerminalWorkspace> open()
    {
        return make(false, testHosts(), TerminalWorkspace::ListReading::onWorker);
    }

    QString project;
    // Filled by seed() and replaced each time it runs, so they are valid only for the latest
    // seeding.
    QString makeTestID;
    QString gitStatusID;
    QUuid buildID;
};

// Until the lists are read they are empty; then each is announced and shown whole, the first
// tab's folder counted among the quick paths.
TEST_F(WorkspaceListReading, ListsAreShownOnceRead)
{
    seed();
    QSemaphore held;
    // Occupies the loading queue until the semaphore is released, so the reading cannot overtake
    // the checks for empty lists. It has to be queued before the workspace is opened.
    TerminalWorkspace::listLoadQueue().async([&held] { held.acquire(); });
    auto workspace = open();
    EXPECT_TRUE(workspace->isLoadingLists());
    EXPECT_TRUE(workspace->learnedCommands().isEmpty());
    EXPECT_TRUE(workspace->shortcuts().isEmpty());
    EXPECT_TRUE(workspace->quickPathRecords().isEmpty());
    // The spies are set up while the queue is still held, so no announcement can slip past them.
    QSignalSpy learnedChanged(workspace.get(), &TerminalWorkspace::learnedCommandsChanged);
    QSignalSpy shortcutsChanged(workspace.get(), &TerminalWorkspace::shortcutsChanged);
    QSignalSpy pathsChanged(workspace.get(), &TerminalWorkspace::quickPathRecordsChanged);
    held.release();
    ASSERT_TRUE(learnedChanged.wait(patienceMs));
    EXPECT_FALSE(workspace->isLoadingLists());
    // Once the wait for the learned commands is over, the other two lists must have been announced
    // as well, exactly once each.
    EXPECT_EQ(shortcutsChanged.size(), 1);
    EXPECT_EQ(pathsChanged.size(), 1);
    EXPECT_EQ(described(workspace->learnedCommands()), (QStringList{"git status", "make test"}));
    EXPECT_EQ(described(workspace->shortcuts()), (QStringList{"deploy", "build"}));
    // Only "project" with 3 visits was stored; "home@1" is the visit made by opening the first
    // tab.
    EXPECT_EQ(described(workspace->quickPathRecords()), (QStringList{"home@1", "project@3"}));
}

// A change made while the lists are being read waits for them: the workspace shows it among
// the entries read, and the files keep every entry (none is written over with a list that
// holds only the change, or nothing).
TEST_F(WorkspaceListReading, ChangesMadeWhileReadingKeepEveryEntry)
{
    // One row of the test: a label for failure messages, the change to make, and the three lists
    // expected afterwards, both in the workspace and in the files.
    struct Change {
        const char *what;
        std::function<void(TerminalWorkspace &)> apply;
        QStringList learned;
        QStringList shortcuts;
        QStringList paths;
    };
    const QStringList learnedAsSeeded{"git status", "make test"};
    const QStringList shortcutsAsSeeded{"deploy", "build"};
    const QStringList pathsAsSeeded{"home@1", "project@3"};
    // The list is built before the first seed(), when the ids are still empty. The lambdas capture
    // this and read the ids only when they run, so they see those of the latest seeding; capturing
    // the ids by value would name no entry.
    const QList<Change> changes{
        {"a learned command pinned",
         [this](TerminalWorkspace &workspace) { workspace.setLearnedCommandPinned(makeTestID, true); },
         {"git status", "make test*"}, shortcutsAsSeeded, pathsAsSeeded},
        {"a learned command removed",
         [this](TerminalWorkspace &workspace) { workspace.removeLearnedCommand(gitStatusID); }, {"make test"},
         shortcutsAsSeeded, pathsAsSeeded},
        {"a shortcut added",
         [](TerminalWorkspace &workspace) {
             // Updated now, later than both stored shortcuts, so "restart" is expected at the
             // front.
             workspace.addShortcut(macro(QStringLiteral("restart"), QDateTime::currentDateTimeUtc()));
         },
         learnedAsSeeded, {"restart", "deploy", "build"}, pathsAsSeeded},
        {"a shortcut deleted", [this](TerminalWorkspace &workspace) { workspace.deleteShortcut(buildID); },
         learnedAsSeeded, {"deploy"}, pathsAsSeeded},
        {"a quick path removed", [this](TerminalWorkspace &workspace) { workspace.removeQuickPath(project); },
         learnedAsSeeded, shortcutsAsSeeded, {"home@1"}},
        {"a folder visited", [this](TerminalWorkspace &workspace) { workspace.touchQuickPath(project); },
         learnedAsSeeded, shortcutsAsSeeded, {"home@1", "project@4"}},
    };
    const auto expectFiles = [](const char *what, const QStringList &learned, const QStringList &shortcuts,
                                const QStringList &paths) {
        // Learned commands are saved through a queue. Loading before it is idle could still find
        // the file as it was before the change.
        LearnedCommandStore::saveQueue().waitUntilIdle();
        EXPECT_EQ(described(LearnedCommandStore::load()), learned) << what;
        EXPECT_EQ(described(TerminalShortcutStore::load().shortcuts), shortcuts) << what;
        EXPECT_EQ(described(TerminalQuickPathStore::load()), paths) << what;
    };

    seed();
    {
        // Opened and destroyed without any change. The files must keep every seeded entry and
        // still gain the first tab's visit, so "home@1" is expected here too.
        auto workspace = open();
        ASSERT_TRUE(workspace->isLoadingLists());
    }
    expectFiles("closed while reading", learnedAsSeeded, shortcutsAsSeeded, pathsAsSeeded);

    for (const Change &change : changes) {
        // Every change starts from the same files; otherwise a removed entry would be missing in
        // the rows after it.
        seed();
        {
            auto workspace = open();
            ASSERT_TRUE(workspace->isLoadingLists()) << change.what;
            // No event loop is run by the test between this call and the checks, so the change
            // itself has to bring in the lists before it returns. For the visited folder, the
            // stored 3 visits become 4; without the wait the count would start afresh.
            change.apply(*workspace);
            EXPECT_FALSE(workspace->isLoadingLists()) << change.what << ": the change waited for the lists";
            EXPECT_EQ(described(workspace->learnedCommands()), change.learned) << change.what;
            EXPECT_EQ(described(workspace->shortcuts()), change.shortcuts) << change.what;
            EXPECT_EQ(described(workspace->quickPathRecords()), change.paths) << change.what;
        }
        // The inner block has ended, so the workspace is gone and the files are checked as it left
        // them.
        expectFiles(change.what, change.learned, change.shortcuts, change.paths);
    }
}

}  // namespace
