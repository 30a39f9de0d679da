/*
 * Tests the sidebar's learned commands inside the whole running application: which ones get in,
 * which rows show, and what a row's menu and button do. Commands arrive by one of three ways:
 * typed into the first tab's shell, fed to the workspace as finished blocks by learn(), or written
 * to the store before the application starts. A test then acts through a row and reads the outcome
 * back from the section, the workspace, the command palette or the file on disk. Whatever the
 * store should hold at launch must be written before MainWindowFixture::SetUp, which creates the
 * application. Some results arrive through the event loop or a shell, so checks on them first
 * process events or wait.
 */
#include "LearnedCommandFixture.h"

#include "app/CommandPaletteModel.h"
#include "app/views/LearnedCommandRow.h"
#include "app/views/LearnedCommandSidebarSection.h"
#include "app/views/SidebarView.h"
#include "intelligence/LearnedCommandStore.h"
#include "sidebar/views/SidebarAlertStrip.h"
#include "sidebar/views/SidebarRowButton.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>

#include <algorithm>

namespace {

class LearnedCommandSectionTest : public LearnedCommandFixture
{
protected:
    LearnedCommandSidebarSection *section() const { return app->contentView()->sidebar()->learnedCommandSection(); }

    // Searches only the rows on show, so null can also mean that the command is learned but has no
    // row. The tests look a row up again after each change instead of keeping its pointer.
    LearnedCommandRow *rowOf(const QString &command) const
    {
        for (LearnedCommandRow *row : section()->rows())
            if (row->record().command == command)
                return row;
        return nullptr;
    }

    // Runs the entry of the row's context menu with this title.
    void choose(const QString &command, const QString &entry)
    {
        LearnedCommandRow *row = rowOf(command);
        // A fatal failure in here ends only this helper; the calling test carries on with its next
        // line.
        ASSERT_NE(row, nullptr) << command.toStdString();
        QMenu *menu = row->makeMenu(row);
        for (QAction *action : menu->actions()) {
            if (action->text() == entry) {
                action->trigger();
                // Deleted by hand on both ways out. Pending events are handled afterwards, so what
                // the entry queued has run when the caller looks at the rows.
                delete menu;
                QCoreApplication::processEvents();
                return;
            }
        }
        delete menu;
        FAIL() << "no entry " << entry.toStdString();
    }

    QStringList paletteCommands() const
    {
        QStringList commands;
        // The palette mixes many kinds of items; the id's prefix picks out the learned ones, whose
        // title is the command itself.
        for (const CommandPaletteItem &item : CommandPaletteModel::allItems(workspace(), &app->contentView()->sshStore()))
            if (item.id.startsWith("learned:"))
                commands.append(item.title);
        return commands;
    }
};

// A command typed with a password in any form the masking knows is never learned, however often
// it succeeds: the learned commands' file and the palette never hold it; the same commands
// without the password are learned.
TEST_F(LearnedCommandSectionTest, ACommandHoldingACredentialIsNeverLearned)
{
    TerminalSession *tab = workspace().tabs().first();
    // Each pair is a command with its password and the same command without it. "|| true" makes
    // the shell report exit code 0 even where the tool is missing or fails, and run() waits for
    // that code. All four passwords contain LEARNSECRET, so one search finds any of them.
    const QList<std::pair<QString, QString>> commands{
        {"sqlcmd -S db -U sa -P sqlLEARNSECRET -Q 'select 1' || true", "sqlcmd -S db -U sa -Q 'select 1' || true"},
        {"lftp -u user,lfLEARNSECRET -e quit localhost || true", "lftp -u user -e quit localhost || true"},
        {"az login -u me -p azLEARNSECRET || true", "az login -u me || true"},
        {"sh -c \"mysql -u root -pqLEARNSECRET -e status\" || true", "sh -c \"mysql -u root -e status\" || true"},
    };
    // Three rounds, the same number of successes that learn() reports for a command.
    for (int time = 0; time < 3; ++time) {
        for (const auto &[withPassword, without] : commands) {
            ASSERT_TRUE(run(tab, withPassword)) << withPassword.toStdString();
            ASSERT_TRUE(run(tab, without)) << without.toStdString();
        }
    }
    // A file that cannot be opened yet reads as empty text. That parses to an empty array below,
    // so the wait simply tries again.
    const auto stored = [] {
        QFile file(LearnedCommandStore::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const auto storedCommands = [&] {
        QStringList found;
        for (const QJsonValue record : QJsonDocument::fromJson(stored().toUtf8()).array())
            found.append(record.toObject().value("command").toString());
        return found;
    };
    // The forms without a password must be on disk first. Each was typed right after its twin, so
    // a missing password then means it was kept out, not that nothing had been saved yet.
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(commands.cbegin(), commands.cend(),
                           [&](const auto &pair) { return storedCommands().contains(pair.second); });
    })) << stored().toStdString();
    for (const LearnedCommandRecord &record : workspace().learnedCommands())
        EXPECT_FALSE(record.command.contains("LEARNSECRET")) << record.command.toStdString();
    EXPECT_FALSE(stored().contains("LEARNSECRET")) << stored().toStdString();
    EXPECT_FALSE(paletteCommands().join('\n').contains("LEARNSECRET"));
}

TEST_F(LearnedCommandSectionTest, ShowsTheFirstSixAndFollowsPinsHidesAndBlacklists)
{
    EXPECT_TRUE(section()->rows().isEmpty());
    EXPECT_TRUE(section()->emptyNote()->isVisible());
    EXPECT_EQ(section()->emptyNote()->text(), "Commands you run often in one place show up here for one-click reuse.");
    // Seven distinct commands, r0 to r6, one more than the section shows.
    for (int i = 0; i < 7; ++i)
        learn(QStringLiteral("ls /tmp/r%1").arg(i));
    QCoreApplication::processEvents();
    ASSERT_EQ(section()->rows().size(), 6) << "six of the seven";
    EXPECT_FALSE(section()->emptyNote()->isVisible());

    // The last of the six rows, so that leading the list afterwards can only come from the pin.
    // The text is copied because the row's place changes.
    const QString command = section()->rows().last()->record().command;
    choose(command, "Pin");
    ASSERT_NE(rowOf(command), nullptr);
    EXPECT_EQ(section()->rows().first()->record().command, command) << "a pinned command leads";
    EXPECT_EQ(rowOf(command)->symbolName(), "pin.fill");
    // Made without a parent, so nothing else would delete this menu.
    QMenu *menu = rowOf(command)->makeMenu(nullptr);
    EXPECT_EQ(menu->actions().first()->text(), "Unpin");
    delete menu;

    choose(command, "Hide");
    EXPECT_EQ(rowOf(command), nullptr) << "hidden, and no longer pinned";
    EXPECT_FALSE(paletteCommands().contains(command));
    // Seven learned less one hidden leaves six, which still fills the section.
    ASSERT_EQ(section()->rows().size(), 6) << "the seventh moves up";

    const QString blacklisted = section()->rows().first()->record().command;
    choose(blacklisted, "Never Suggest");
    EXPECT_EQ(rowOf(blacklisted), nullptr);
    EXPECT_FALSE(paletteCommands().contains(blacklisted));
    EXPECT_TRUE(workspace().blacklistedCommands().contains(blacklisted));

    const QString forgotten = section()->rows().first()->record().command;
    choose(forgotten, "Forget");
    EXPECT_EQ(rowOf(forgotten), nullptr);
    // Of the seven, one is hidden, one blacklisted and one forgotten: 7 - 3 = 4.
    EXPECT_EQ(section()->rows().size(), 4);
}

TEST_F(LearnedCommandSectionTest, AClickRunsReadOnlyCommandsAtOnceAndAsksForTheRest)
{
    const QString project = QDir(folder.path()).filePath("project");
    QDir().mkpath(project);
    // Both commands are learned in the project folder, so a click has to run them there and not in
    // the first tab's folder.
    learn("ls", project);
    learn("touch section-marker", project);
    const qsizetype tabs = workspace().tabs().size();

    {
        // Each answerer lives in its own block, so it serves only the click inside that block.
        ModalAnswerer answerer({"Cancel"});
        rowOf("touch section-marker")->button()->click();
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.seen[0].text, "Run this learned command?");
    }
    EXPECT_EQ(workspace().tabs().size(), tabs) << "Cancel runs nothing";
    {
        ModalKeyAnswerer answerer(Qt::Key_Return);
        rowOf("touch section-marker")->button()->click();
        ASSERT_EQ(answerer.seen.size(), 1);
    }
    EXPECT_EQ(workspace().tabs().size(), tabs) << "Return alone runs nothing";

    rowOf("ls")->button()->click();
    ASSERT_EQ(workspace().tabs().size(), tabs + 1) << "read-only: no question";
    // The new tab is already selected when the click returns, but its shell still has to start and
    // run the command, hence the wait.
    TerminalSession *listed = workspace().selectedSession();
    ASSERT_TRUE(waitFor([&] { return hasBlock(listed, "ls", 0); }));
    // Compared with the canonical path because the temporary folder may be reached through a
    // symbolic link.
    EXPECT_EQ(listed->currentDirectory(), QFileInfo(project).canonicalFilePath());

    {
        ModalAnswerer answerer({"Run"});
        rowOf("touch section-marker")->button()->click();
        ASSERT_EQ(answerer.seen.size(), 1);
    }
    // The command names a relative path, so the file appearing here shows both that it ran and
    // that it ran in the project folder.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(QDir(project).filePath("section-marker")); }));
}

TEST_F(LearnedCommandSectionTest, AFailedRunSaysWhyInTheAlertStrip)
{
    const QString gone = QDir(folder.path()).filePath("gone");
    QDir().mkpath(gone);
    learn("ls", gone);
    // Removed only after learning, so the row still exists and the click is what meets the missing
    // folder.
    QDir(gone).removeRecursively();
    const qsizetype tabs = workspace().tabs().size();
    rowOf("ls")->button()->click();
    EXPECT_EQ(workspace().tabs().size(), tabs);
    SidebarAlertStrip *strip = section()->alertStrip();
    ASSERT_TRUE(strip->alert());
    EXPECT_EQ(strip->alert()->message, QStringLiteral("The folder “%1” no longer exists.").arg(gone));
    EXPECT_EQ(strip->alert()->tone, SidebarAlertTone::error);
    EXPECT_TRUE(strip->isVisible());
}

// A store whose every place is taken by a pinned command, as the user left it last time.
class PinnedStoreTest : public LearnedCommandSectionTest
{
protected:
    // Calls MainWindowFixture::SetUp directly, passing over LearnedCommandFixture's, which would
    // delete the records just written. The folder is cleared here first instead, so nothing from
    // earlier tests mixes in.
    void SetUp() override
    {
        QDir(AppPaths::applicationSupport()).removeRecursively();
        const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(-60);
        TerminalExecutionContext context;
        context.targetName = "Local";
        context.targetFingerprint = "local";
        context.workingDirectory = folder.path();
        context.confidence = TerminalExecutionContextConfidence::observed;
        context.capturedAt = now;
        QList<LearnedCommandRecord> records;
        for (int i = 0; i < m_pinnedCount; ++i) {
            LearnedCommandRecord record;
            record.command = QStringLiteral("ls /tmp/pinned%1").arg(i);
            // The id comes from the command and its context. The context is the same for all
            // records, so the differing numbers in the commands tell them apart.
            record.id = LearnedCommandRecord::makeID(record.command, context);
            record.context = context;
            record.observationCount = record.successCount = 3;
            // Each record is one second older than the one before it, which gives the list a
            // definite order by time.
            record.firstSeenAt = record.lastSeenAt = now.addSecs(-i);
            record.isPinned = true;
            records.append(record);
        }
        ASSERT_TRUE(LearnedCommandStore::write(records, LearnedCommandStore::folderURL()));
        MainWindowFixture::SetUp();
    }

    // How many pinned commands the store holds as the app starts.
    int m_pinnedCount = LearnedCommandStore::recordLimit;

    // The notes the section shows, as the user reads them.
    QStringList shownNotes() const
    {
        // The search also finds labels nested deeper in the section, so callers look for one whole
        // sentence among the texts and don't compare the full list.
        QStringList texts;
        for (const QLabel *label : section()->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                texts.append(label->text());
        return texts;
    }
};

// Pinned commands that fill the store leave no room for a new one, which would be lost without
// a word: the section says so, for as long as it holds.
TEST_F(PinnedStoreTest, TheSectionSaysWhenPinnedCommandsLeaveNoRoomToLearn)
{
    ASSERT_TRUE(waitFor([&] { return workspace().learnedCommands().size() == LearnedCommandStore::recordLimit; }));
    // The number is written out, so this text has to change together with
    // LearnedCommandStore::recordLimit.
    const QString full = "240 pinned commands fill the store, which keeps 240: nothing new is learned until you unpin some.";
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownNotes().contains(full)) << shownNotes().join('\n').toStdString();

    learn("ls /tmp/new");
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownNotes().contains(full)) << "a new command changes nothing";

    choose(section()->rows().first()->record().command, "Unpin");
    EXPECT_FALSE(shownNotes().contains(full)) << "one place is free again";
}

// A store holding more pinned commands than it keeps (an earlier version's, or one made
// elsewhere): a command the user unpins stays, unpinned, in the list and on disk; a new one
// is still not learned.
class OverfullPinnedStoreTest : public PinnedStoreTest
{
protected:
    // The count must be set in the constructor, because the inherited SetUp writes the records
    // before the test body runs. With a limit of 240 this makes 300.
    OverfullPinnedStoreTest() { m_pinnedCount = LearnedCommandStore::recordLimit + 60; }
};

TEST_F(OverfullPinnedStoreTest, UnpinKeepsTheCommand)
{
    const qsizetype count = LearnedCommandStore::recordLimit + 60;
    ASSERT_TRUE(waitFor([&] { return workspace().learnedCommands().size() == count; }));
    const QString command = section()->rows().first()->record().command;
    choose(command, "Unpin");
    // Learned after the unpin, when one record is no longer protected by a pin: the new command
    // must neither push it out nor be added.
    learn("ls /tmp/new");
    const auto stored = [] { return LearnedCommandStore::load(); };
    const auto pinnedIn = [](const QList<LearnedCommandRecord> &records) {
        return std::count_if(records.cbegin(), records.cend(), [](const LearnedCommandRecord &r) { return r.isPinned; });
    };
    // With 300 records, 299 pinned ones on disk mean the unpin has been saved.
    ASSERT_TRUE(waitFor([&] { return pinnedIn(stored()) == count - 1; })) << pinnedIn(stored());
    // One copy serves the checks below, and the iterator found in it stays valid only as long as
    // this list lives.
    const QList<LearnedCommandRecord> records = stored();
    // Still 300 in all with 299 pinned, so exactly one record is unpinned, and it must be the one
    // chosen above.
    EXPECT_EQ(records.size(), count);
    const auto unpinned = std::find_if(records.cbegin(), records.cend(), [](const LearnedCommandRecord &r) { return !r.isPinned; });
    ASSERT_NE(unpinned, records.cend());
    EXPECT_EQ(unpinned->command, command);
    EXPECT_EQ(workspace().learnedCommands().size(), count);
}

}  // namespace
