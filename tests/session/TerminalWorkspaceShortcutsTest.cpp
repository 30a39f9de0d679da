/*
 * Follows terminal shortcuts through the workspace: recording, renaming, deleting, editing as JSON
 * and playing them back. The list is kept newest first and written to a JSON file, while secret
 * input goes to a protected vault and stays out of the JSON. The helpers read and change that file
 * directly, so the tests see what is on disk and can act as an outside editor. Playback depends on
 * the shortcut's recorded context: with none it uses the selected tab, otherwise it opens a new
 * tab in the recorded place.
 */
#include "shortcuts/TerminalShortcutProtectedVault.h"
#include "shortcuts/TerminalShortcutStore.h"
#include "shortcuts/TerminalShortcutVaultKey.h"

#include "platform/L10n.h"

#include "TestFiles.h"
#include "WorkspaceTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {

// Makes a shortcut with a single input event. For a secret one the visible bytes stay empty and
// the input goes into the event's last argument, so the two never hold the same text.
TerminalShortcut macro(const QString &title, const QByteArray &bytes = "true\r", bool secret = false)
{
    TerminalShortcut shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = title;
    shortcut.createdAt = shortcut.updatedAt = QDateTime::currentDateTimeUtc();
    shortcut.events = {TerminalShortcutEvent(QUuid::createUuid(), 0, secret ? QByteArray() : bytes, secret, std::nullopt,
                                             secret ? bytes : QByteArray())};
    return shortcut.normalized();
}

// Reads the file itself and not the workspace's list. Text that is not valid JSON gives an empty
// array, so a damaged file looks like an empty list here.
QJsonArray storedShortcuts() { return QJsonDocument::fromJson(TestFiles::read(TerminalShortcutStore::filePath())).array(); }

QStringList storedTitles()
{
    QStringList titles;
    for (const QJsonValue &value : storedShortcuts())
        titles.append(value.toObject().value("title").toString());
    return titles;
}

// Changes the file as an editor does: a new file renamed over the old one.
void editFileExternally(const std::function<void(QJsonArray &)> &edit)
{
    QJsonArray array = storedShortcuts();
    edit(array);
    TestFiles::write(TerminalShortcutStore::filePath() + ".tmp", QJsonDocument(array).toJson());
    // QFile::rename() does not replace an existing file, so the old one has to go first. For a
    // moment there is no file at all, and a watcher may notice that.
    QFile::remove(TerminalShortcutStore::filePath());
    QFile::rename(TerminalShortcutStore::filePath() + ".tmp", TerminalShortcutStore::filePath());
}

// Keeps just the nine permission bits. A path that cannot be examined gives -1, which matches no
// expected mode, so a missing file fails the comparison.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Adds one step to the common set-up: the vault key is forgotten, so a test does not carry on with
// a key left in memory by the one before.
class WorkspaceShortcuts : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        TerminalShortcutVaultKey::forget();
    }
};

TEST_F(WorkspaceShortcuts, ARecordingInTheSelectedTabBecomesTheNewestShortcut)
{
    auto workspace = make();
    TerminalSession *tab = workspace->selectedSession();
    ASSERT_TRUE(ptyHost(tab)->waitForPrompt());
    // An existing entry is needed to show that the recording is placed in front of it and not
    // merely added.
    workspace->addShortcut(macro("older"));
    QSignalSpy activity(workspace.get(), &TerminalWorkspace::shortcutActivityChanged);
    workspace->startShortcutRecording();
    // The new tab becomes the selected one, so the second start would apply to it if the recording
    // already running did not block it.
    TerminalSession *other = workspace->newTab();
    workspace->startShortcutRecording();  // one recording at a time
    EXPECT_TRUE(tab->isRecordingShortcut());
    EXPECT_FALSE(other->isRecordingShortcut());
    workspace->select(tab);
    ASSERT_TRUE(ptyHost(tab)->run("echo recorded"));
    workspace->stopShortcutRecording();
    EXPECT_FALSE(workspace->isRecordingShortcut());
    // Starting and stopping each have to announce a change, which makes two the minimum; further
    // signals are allowed.
    EXPECT_GE(activity.count(), 2);
    ASSERT_EQ(workspace->shortcuts().size(), 2);
    const TerminalShortcut &recorded = workspace->shortcuts().first();
    ASSERT_EQ(recorded.eventCount(), 1);
    // The whole line forms one event, including the carriage return that stands for Enter, so
    // playing it back also runs the command.
    EXPECT_EQ(recorded.events.first().bytes, "echo recorded\r");
    EXPECT_EQ(recorded.executionContext, tab->executionContext());
    EXPECT_EQ(storedTitles().size(), 2);
    EXPECT_EQ(modeOf(TerminalShortcutStore::filePath()), 0600);
    EXPECT_EQ(modeOf(TerminalShortcutStore::directoryPath()), 0700);

    // A recording without input adds nothing but still tells.
    workspace->startShortcutRecording();
    workspace->stopShortcutRecording();
    EXPECT_EQ(workspace->shortcuts().size(), 2);

    // The list is there at the next start.
    workspace.reset();
    auto again = make(false);
    ASSERT_EQ(again->shortcuts().size(), 2);
    EXPECT_EQ(again->shortcuts().first().events.first().bytes, "echo recorded\r");
}

TEST_F(WorkspaceShortcuts, TheTwentyFifthShortcutPushesTheLastOutAndSaysSo)
{
    auto workspace = make(false);
    QSignalSpy notices(workspace.get(), &TerminalWorkspace::shortcutNoticeChanged);
    // Adds m0 to m24, each in front of the last. At 24 entries the list is full, so m24 pushes out
    // m0, the oldest, and m1 becomes the last. Only that one addition gives a notice.
    for (int i = 0; i < 25; ++i)
        workspace->addShortcut(macro(QStringLiteral("m%1").arg(i)));
    ASSERT_EQ(workspace->shortcuts().size(), 24);
    EXPECT_EQ(workspace->shortcuts().first().title, "m24");
    EXPECT_EQ(workspace->shortcuts().last().title, "m1");
    EXPECT_EQ(storedTitles().size(), 24);
    EXPECT_FALSE(storedTitles().contains("m0"));
    EXPECT_EQ(notices.count(), 1);
    EXPECT_TRUE(workspace->shortcutNotice().contains("24")) << workspace->shortcutNotice().toStdString();
}

TEST_F(WorkspaceShortcuts, RenamingAndDeletingAreSavedAndDeletingTakesThePassword)
{
    auto workspace = make(false);
    workspace->addShortcut(macro("secret", "pw\r", true));
    const TerminalShortcut secret = workspace->shortcuts().first();
    // The account name is worked out now, because after the deletion there is no shortcut left to
    // derive it from.
    const QString account = secret.accountOf(secret.events.first());
    EXPECT_TRUE(TerminalShortcutProtectedVault::hasStoredInput(account));

    // A title of nothing but spaces counts as empty and gets the default, and one of 100
    // characters is cut to 80.
    workspace->renameShortcut(secret.id, "   ");
    EXPECT_EQ(workspace->shortcuts().first().title, L10n::string("shortcut.default_title"));
    workspace->renameShortcut(secret.id, QString(100, 'n'));
    EXPECT_EQ(storedTitles(), QStringList{QString(80, 'n')});
    // Taking off a millisecond turns "later than" into "not earlier than", since the rename may
    // fall within the same millisecond as the creation.
    EXPECT_GT(workspace->shortcuts().first().updatedAt, secret.updatedAt.addMSecs(-1));

    workspace->deleteShortcut(secret.id);
    EXPECT_TRUE(workspace->shortcuts().isEmpty());
    EXPECT_TRUE(storedShortcuts().isEmpty());
    EXPECT_FALSE(TerminalShortcutProtectedVault::hasStoredInput(account));
}

TEST_F(WorkspaceShortcuts, EditedJsonReplacesTheListOrChangesNothing)
{
    auto workspace = make(false);
    workspace->addShortcut(macro("keep", "pw1\r", true));
    workspace->addShortcut(macro("drop", "pw2\r", true));
    const QString text = workspace->shortcutsJSONText();
    EXPECT_FALSE(text.contains("pw1"));

    QString error;
    // The id is a number here, which makes the entry invalid. The text is refused as a whole and
    // both shortcuts stay.
    EXPECT_FALSE(workspace->replaceShortcutsFromJSON("[{\"id\": 3}]", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(workspace->shortcuts().size(), 2);

    // The newest shortcut comes first, so this is "drop", the same entry that removeAt(0) takes
    // out of the JSON array below.
    const TerminalShortcut dropped = workspace->shortcuts().first();
    QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    array.removeAt(0);
    ASSERT_TRUE(workspace->replaceShortcutsFromJSON(QString::fromUtf8(QJsonDocument(array).toJson()), &error))
        << error.toStdString();
    ASSERT_EQ(workspace->shortcuts().size(), 1);
    EXPECT_EQ(workspace->shortcuts().first().title, "keep");
    EXPECT_FALSE(TerminalShortcutProtectedVault::hasStoredInput(dropped.accountOf(dropped.events.first())));
    const TerminalShortcut kept = workspace->shortcuts().first();
    // The JSON text carries no secret, so the entry that stays must keep its stored input although
    // the edited text does not mention it.
    EXPECT_TRUE(TerminalShortcutProtectedVault::hasStoredInput(kept.accountOf(kept.events.first())));
}

TEST_F(WorkspaceShortcuts, AnExternalEditIsTakenInAndNeverWrittenOver)
{
    auto workspace = make(false);
    workspace->addShortcut(macro("first"));
    workspace->addShortcut(macro("second"));
    QSignalSpy changed(workspace.get(), &TerminalWorkspace::shortcutsChanged);
    // Index 1 is the older shortcut, "first". Changing its title lets the wait below see when the
    // watcher has brought the edit in.
    editFileExternally([](QJsonArray &array) {
        QJsonObject shortcut = array.at(1).toObject();
        shortcut.insert("title", "first, edited outside");
        array.replace(1, shortcut);
    });
    ASSERT_TRUE(waitFor([&] { return workspace->shortcuts().last().title == "first, edited outside"; }));
    EXPECT_GE(changed.count(), 1);

    // An edit the watcher has not reported yet still wins over the next save.
    editFileExternally([](QJsonArray &array) {
        QJsonObject shortcut = array.at(0).toObject();
        shortcut.insert("durationMilliseconds", 4242);
        array.replace(0, shortcut);
    });
    const QUuid first = workspace->shortcuts().last().id;
    workspace->renameShortcut(first, "renamed here");
    EXPECT_EQ(storedTitles(), (QStringList{"renamed here", "second"}));  // renaming makes it the newest
    // The outside edit was made to "second" while it was at index 0. Finding it at index 1 shows
    // that the save first took the edit in and then moved the renamed shortcut to the front.
    EXPECT_EQ(storedShortcuts().at(1).toObject().value("durationMilliseconds").toInt(), 4242);
    // The outside edit replaced the file with a new one, so the save has to set the private mode
    // again.
    EXPECT_EQ(modeOf(TerminalShortcutStore::filePath()), 0600);
}

TEST_F(WorkspaceShortcuts, ABrokenExternalEditKeepsTheListAndIsKeptAside)
{
    auto workspace = make(false);
    workspace->addShortcut(macro("safe"));
    TestFiles::write(TerminalShortcutStore::filePath(), "[{ \"half\": ");
    ASSERT_TRUE(waitFor([&] { return !workspace->shortcutNotice().isEmpty(); }));
    EXPECT_EQ(workspace->shortcuts().size(), 1);
    // Saving writes the good list from memory over the broken file. The unreadable text must be
    // moved to a copy first, or the user's edit would be lost.
    workspace->persistShortcuts();
    EXPECT_EQ(storedTitles(), QStringList{"safe"});
    const QStringList copies = QDir(TerminalShortcutStore::directoryPath()).entryList({"shortcuts.json.unreadable-*"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(TestFiles::read(TerminalShortcutStore::directoryPath() + "/" + copies.first()), QByteArray("[{ \"half\": "));
}

TEST_F(WorkspaceShortcuts, AShortcutWithoutAPlacePlaysInTheSelectedTab)
{
    const QString folder = makeFolder("play-here");
    auto workspace = make();
    TerminalSession *tab = workspace->newTab(folder);
    ASSERT_TRUE(ptyHost(tab)->waitForPrompt());
    // This shortcut has no execution context, so it goes to the selected tab, which is the one
    // just opened in the folder.
    ASSERT_TRUE(workspace->playShortcut(macro("touch", "touch played-marker\n"), {}));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(folder + "/played-marker"); }));
}

TEST_F(WorkspaceShortcuts, AShortcutRecordedSomewherePlaysInANewTabThere)
{
    const QString folder = makeFolder("recorded-here");
    auto workspace = make();
    TerminalSession *tab = workspace->newTab(folder);
    ASSERT_TRUE(ptyHost(tab)->run("true"));
    TerminalShortcut shortcut = macro("touch", "touch context-marker\r");
    shortcut.executionContext = tab->executionContext();
    // With another tab selected, the marker can only reach the folder if playback follows the
    // recorded context.
    workspace->select(workspace->tabs().first());
    const qsizetype tabs = workspace->tabs().size();
    ASSERT_TRUE(workspace->playShortcut(shortcut, {}));
    EXPECT_EQ(workspace->tabs().size(), tabs + 1);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(folder + "/context-marker"); }));

    // A recorded place that does not exist makes playback fail with an error; it does not fall
    // back to the selected tab.
    shortcut.executionContext->workingDirectory = folder + "/gone";
    TerminalContextExecutionError error;
    EXPECT_FALSE(workspace->playShortcut(shortcut, {}, &error));
    EXPECT_EQ(error.kind, TerminalContextExecutionError::Kind::directoryUnavailable);
}

}  // namespace
