/*
 * These tests drive the snapshot store through real files in the application support folder. They
 * check that a saved workspace loads back equal, which modes and JSON keys the file gets, which
 * texts load, and what error a failed load or save reports. The fixture deletes the Tidewell
 * folder before each test, because the tests share the store's single file path. Raw text goes in
 * through writeFile(), and loadError() turns a load into an optional error, while twoTabs()
 * supplies the sample for saving.
 */
#include "session/TerminalWorkspaceSnapshotStore.h"

#include "SessionTestPrinters.h"
#include "TestFiles.h"

#include "platform/AppPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/stat.h>

namespace {

using Error = TerminalWorkspaceSnapshotError;

class SnapshotStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { QDir(AppPaths::applicationSupport({QStringLiteral("Tidewell")})).removeRecursively(); }

    static void writeFile(const QByteArray &text)
    {
        TestFiles::write(TerminalWorkspaceSnapshotStore::fileURL(), text);
    }

    // An empty result means the load succeeded, so the error is read only after a failed load.
    static std::optional<Error> loadError()
    {
        Error error;
        if (TerminalWorkspaceSnapshotStore::load(&error))
            return std::nullopt;
        return error;
    }
};

TerminalWorkspaceSnapshot twoTabs()
{
    TerminalProfile profile;
    // The spaces are deliberate: the round-trip test expects the tab to hold "Work". Cleaning
    // happens when the tab is built, before any save, so the loaded snapshot can equal the one in
    // memory.
    profile.name = QStringLiteral("  Work ");
    profile.workingDirectory = QStringLiteral("/srv/work");
    profile.environment = {{QStringLiteral("STAGE"), QStringLiteral("blue")}};
    SSHConnectionProfile ssh;
    ssh.name = QStringLiteral("Build box");
    ssh.host = QStringLiteral("build.example");
    ssh.user = QStringLiteral("deploy");
    ssh.port = 2222;
    ssh.lastConnectedAt = QDateTime(QDate(2025, 1, 30), QTime(8, 0, 5), Qt::UTC);

    TerminalWorkspaceSnapshot snapshot;
    snapshot.appVersion = QStringLiteral("1.243.0-rc6");
    snapshot.savedAt = QDateTime(QDate(2025, 1, 31), QTime(9, 15), Qt::UTC);
    snapshot.selectedIndex = 1;
    snapshot.tabs = {TerminalWorkspaceSnapshot::Tab::local(QStringLiteral("/srv/work/api"), profile),
                     TerminalWorkspaceSnapshot::Tab::ssh(ssh)};
    return snapshot;
}

TEST_F(SnapshotStoreTest, RoundTripsThroughAPrivateFileWithItsOwnForm)
{
    const TerminalWorkspaceSnapshot snapshot = twoTabs();
    EXPECT_EQ(snapshot.tabs[0].localProfile->name, QStringLiteral("Work")) << "profiles are stored cleaned";
    ASSERT_TRUE(TerminalWorkspaceSnapshotStore::save(snapshot));
    EXPECT_EQ(TerminalWorkspaceSnapshotStore::load(), snapshot);

    const QString path = TerminalWorkspaceSnapshotStore::fileURL();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Tidewell/Workspaces/last-workspace.json")));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions: here
    // read and write for the owner alone. The folder below needs 0700, since a directory cannot be
    // entered without its execute bit.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("\n    \"appVersion\"")) << "pretty-printed";
    const QJsonObject root = QJsonDocument::fromJson(text).object();
    // QJsonObject::keys() returns sorted names, so this fixes the set of keys, not their order in
    // the text.
    EXPECT_EQ(root.keys(), (QStringList{"appVersion", "savedAt", "schemaVersion", "selectedIndex", "tabs"}));
    EXPECT_EQ(root.value("savedAt").toString(), QStringLiteral("2025-01-31T09:15:00Z"));
    const QJsonArray tabs = root.value("tabs").toArray();
    // Keys that do not apply are left out rather than written as null: a local tab has no
    // sshProfile, and an ssh tab has neither local key.
    EXPECT_EQ(tabs[0].toObject().keys(), (QStringList{"kind", "localDirectory", "localProfile"}));
    EXPECT_EQ(tabs[1].toObject().keys(), (QStringList{"kind", "sshProfile"}));
    EXPECT_EQ(tabs[1].toObject().value("sshProfile").toObject().value("lastConnectedAt").toString(),
              QStringLiteral("2025-01-30T08:00:05Z"));
}

TEST_F(SnapshotStoreTest, ReadsOnlyWhatItsFormAllows)
{
    struct Case {
        const char *name;
        QByteArray text;
        bool loads;
    };
    // Ends in a comma so that each case can append its own keys. It already holds savedAt, which
    // is why the case without a saved time spells out its whole object.
    const QByteArray head = R"("appVersion": "1", "savedAt": "2025-01-31T09:15:00Z", "schemaVersion": 7, )";
    const Case cases[] = {
        {"only a kind", "{" + head + R"("selectedIndex": 0, "tabs": [{"kind": "local"}]})", true},
        {"nulls for the optional keys",
         "{" + head + R"("selectedIndex": 0, "tabs": [{"kind": "ssh", "sshProfile": null, "localDirectory": null}]})",
         true},
        {"an extra key", "{" + head + R"("selectedIndex": 0, "tabs": [], "window": {"x": 1}})", true},
        {"an unknown kind", "{" + head + R"("selectedIndex": 0, "tabs": [{"kind": "remote"}]})", false},
        {"no selected index", "{" + head + R"("tabs": []})", false},
        {"no saved time", R"({"appVersion": "1", "schemaVersion": 1, "selectedIndex": 0, "tabs": []})", false},
        {"a date with the wrong shape", "{" + head + R"("selectedIndex": 0, "tabs": [{"kind": "ssh", "sshProfile":
            {"host": "h", "lastConnectedAt": 12.5}}]})", false},
        {"not JSON", "{\"tabs\": [", false},
    };
    for (const Case &c : cases) {
        writeFile(c.text);
        const std::optional<Error> error = loadError();
        EXPECT_EQ(!error, c.loads) << c.name;
        if (error) {
            // Malformed content is reported as a system error, which keeps it apart from
            // missingSnapshot, the kind for a file that is not there.
            EXPECT_EQ(error->kind, Error::Kind::system) << c.name;
            EXPECT_FALSE(error->localizedDescription().isEmpty()) << c.name;
        }
    }
    writeFile("{" + head + R"("selectedIndex": 0, "tabs": [{"kind": "local"}]})");
    // Dereferencing is fine only because this text repeats the first case, which has to load.
    const TerminalWorkspaceSnapshot loaded = *TerminalWorkspaceSnapshotStore::load();
    EXPECT_EQ(loaded.schemaVersion, 7) << "another version loads the same way";
    EXPECT_EQ(loaded.tabs, (QList<TerminalWorkspaceSnapshot::Tab>{TerminalWorkspaceSnapshot::Tab::local({}, {})}));
}

TEST_F(SnapshotStoreTest, MissingAndUnreadableFiles)
{
    // SetUp has removed the folder and nothing has been written yet, so this load finds no file.
    const std::optional<Error> missing = loadError();
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind, Error::Kind::missingSnapshot);
    EXPECT_EQ(missing->localizedDescription(), QStringLiteral("No saved workspace was found."));

    // Saving over a file that cannot be read keeps a copy of it first.
    writeFile("{ damaged");
    ASSERT_TRUE(TerminalWorkspaceSnapshotStore::save(twoTabs()));
    const QFileInfo saved(TerminalWorkspaceSnapshotStore::fileURL());
    // The wildcard leaves the end of the copy's name open, so the test depends only on the
    // ".unreadable-" part.
    const QStringList copies = saved.dir().entryList({saved.fileName() + QStringLiteral(".unreadable-*")});
    ASSERT_EQ(copies.size(), 1);
    QFile copy(saved.dir().filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("{ damaged"));

    // A folder in the way of the file's folder: the error says so and nothing changes.
    QDir(AppPaths::applicationSupport({QStringLiteral("Tidewell")})).removeRecursively();
    QDir().mkpath(AppPaths::applicationSupport());
    // An empty plain file takes the name Tidewell, so the Workspaces folder cannot be created
    // below it and the save has to fail.
    QFile blocker(AppPaths::applicationSupport({QStringLiteral("Tidewell")}));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Error error;
    EXPECT_FALSE(TerminalWorkspaceSnapshotStore::save(twoTabs(), &error));
    EXPECT_EQ(error.kind, Error::Kind::system);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    // QDir::removeRecursively() does not delete a plain file, so the next SetUp would leave this
    // one in place and later saves would fail.
    QFile::remove(blocker.fileName());
}

}  // namespace
