/*
 * Drives the bridge through which command-line clients control the terminal by files: a request
 * lands as JSON in one folder, the bridge checks it and carries it out on the workspace, then
 * leaves an answer in a second folder and publishes a state file beside them. The cases run on
 * fake hosts that record what is sent to a tab, and on an in-memory keychain with one paired
 * client. Many go through tick(), which polls, waits for the pending token checks and then for the
 * state writes, because poll() can return before a request is settled. Results are read from the
 * hosts and from disk: answers, audit lines, modes and state.
 */
#include "AutomationTestPrinters.h"
#include "FakeHostWorkspaceTest.h"
#include "TestFiles.h"

#include "automation/TerminalToolAccess.h"
#include "automation/TerminalToolBridge.h"
#include "automation/TerminalToolPaths.h"
#include "platform/L10n.h"
#include "platform/TidewellKeychain.h"
#include "platform/UserDefaults.h"
#include "tunnel/SessionTunnelPresetStore.h"
#include "tunnel/SessionTunnelStartFailure.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Data that doesn't parse gives a null document and so an empty object. Lookups in it yield
// undefined values, which read as false, 0 or an empty string, so a bad file fails the
// expectations without a crash.
QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(TestFiles::read(path)).object();
}

// A fake host that carries session tunnels: a start on a running process shows a starting
// tunnel; a stop is counted.
class TunnelCarryingHost : public FakeHost
{
public:
    explicit TunnelCarryingHost(TerminalSession &session)
        : FakeHost(session)
        , m_tab(session)
    {
    }
    // Goes no further than the first phase: the tab shows a starting tunnel and stays there, as
    // nothing here moves it on. nullopt means that there was no error. Without a running process
    // the tab is left untouched, which the request for tab 3 in the session tunnel case relies on.
    std::optional<SessionTunnelStartError> startSessionTunnel(const SessionTunnelConfiguration &configuration) override
    {
        if (!running)
            return SessionTunnelStartError::processUnavailable;
        m_tab.setSessionTunnelStatus(SessionTunnelStatus::starting(configuration));
        return std::nullopt;
    }
    // The tab keeps its tunnel status, so the answer to a stop request can still describe the
    // tunnel being stopped.
    void stopSessionTunnel() override { ++stops; }

    int stops = 0;

private:
    // Not owned: the session has to outlive any call to startSessionTunnel().
    TerminalSession &m_tab;
};

// A workspace of three tabs on fake hosts (the first two running), a paired client and a
// bridge of its own, with writes switched on.
class ToolBridgeTest : public FakeHostWorkspaceTest
{
protected:
    // The order counts. The in-memory store comes before pair(), so the token doesn't land in a
    // real keyring, and the pairing comes before the bridge starts. The final wait lets the first
    // state write finish, so a case begins with a snapshotSequence() of 1.
    void SetUp() override
    {
        TidewellKeychain::installInMemoryStore();
        // The workspace keeps its tunnel presets in the application's defaults: each case
        // starts without the ones an earlier case recorded.
        UserDefaults::standard().remove(QString::fromLatin1(SessionTunnelPresetStore::defaultsKey));
        // A fatal failure inside the base class only returns from its own SetUp(). The macro
        // passes it on, as the lines below would otherwise go on with fixtures that may not have
        // been built.
        ASSERT_NO_FATAL_FAILURE(FakeHostWorkspaceTest::SetUp());
        preferences->setToolBridgeWritesEnabled(true);
        // The third tab stays stopped; the tunnel case uses it to provoke a refusal for want of a
        // process.
        host(0)->running = true;
        host(1)->running = true;
        ASSERT_TRUE(TerminalToolAccess::pair(TerminalToolAccess::cliClientID()));
        token = TidewellKeychain::read(TerminalToolAccess::cliClientID(), TerminalToolAccess::keychainService());
        bridge = std::make_unique<TerminalToolBridge>();
        bridge->start(workspace.get(), ssh.get());
        bridge->waitForStateWrites();
    }

    // The bridge goes first, while the in-memory store is still installed, so that nothing it does
    // on its way out reaches for the replaced keychain.
    void TearDown() override
    {
        bridge.reset();
        TidewellKeychain::uninstallInMemoryStore();
    }

    // The cast of host(1) to TunnelCarryingHost in the session tunnel case depends on this type.
    std::unique_ptr<FakeHost> makeHost(TerminalSession &session) override
    {
        return std::make_unique<TunnelCarryingHost>(session);
    }

    // Writes a request file; `authorized` adds the paired client's ID and token.
    void put(const QString &name, QJsonObject request, bool authorized = true)
    {
        // insert() replaces members of the same name. A case that forges or alters a token
        // therefore passes false and fills in both members itself.
        if (authorized) {
            request.insert("clientID", TerminalToolAccess::cliClientID());
            request.insert("authToken", token);
        }
        TestFiles::write(TerminalToolPaths::requestsPath() + "/" + name, QJsonDocument(request).toJson());
    }
    // Names the file after the id, as a well-behaved client does. Cases in which the two differ
    // call the overload above with a file name.
    void put(const QString &id, const QString &action, QJsonObject members = {}, bool authorized = true)
    {
        members.insert("id", id);
        members.insert("action", action);
        put(id + ".json", members, authorized);
    }

    // One look, then the token checks it started.
    void tick()
    {
        // Checks can still be pending when poll() returns, and qWaitFor() runs the event loop so
        // that they can finish. The state writes are awaited last, so that state() then reads what
        // those requests left behind.
        bridge->poll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bridge->pendingAccessChecks() == 0; }, patienceMs));
        bridge->waitForStateWrites();
    }

    // Waits for the file to appear, so it may be called before the answer exists. A wait that runs
    // out is recorded as a failure and the case goes on with whatever readJson() gives. Reading
    // starts as soon as the name exists, which relies on an answer appearing under its name with
    // its content complete.
    QJsonObject answer(const QString &id)
    {
        const QString path = TerminalToolPaths::responsesPath() + "/" + id + ".json";
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path); }, patienceMs)) << id.toStdString();
        return readJson(path);
    }

    // A line that doesn't parse comes back as an empty object and still counts, so a damaged log
    // shows in the number of lines or in their members.
    QList<QJsonObject> auditLines() const
    {
        QList<QJsonObject> lines;
        for (const QByteArray &line : TestFiles::read(TerminalToolAccess::auditLogPath()).split('\n')) {
            if (!line.isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        }
        return lines;
    }

    QJsonObject state() const { return readJson(TerminalToolPaths::statePath()); }

    std::unique_ptr<TerminalToolBridge> bridge;
    QString token;
};

// Sends four requests to the second tab, chosen by its one-based number, while the first stays
// selected. It then checks the bytes the host received, the selection, the audit and what the
// files on disk give away.
TEST_F(ToolBridgeTest, InputReachesTheChosenTabAsItIsAndIsAudited)
{
    put("a", "input", {{"tab", "2"}, {"text", "echo hi"}});
    // Holds both a key and a text: the key is used, so the host gets the single byte 0x04 and not
    // "ignored".
    put("b", "send_key", {{"tab", "2"}, {"key", "Ctrl_D"}, {"text", "ignored"}});
    // 27, 91 and 65 are ESC, "[" and "A", so the host has to receive the three bytes "\x1b[A".
    put("c", "send_text", {{"tab", "2"}, {"bytes", QJsonArray{27, 91, 65}}});
    put("d", "send_text", {{"tab", "2"}, {"text", ""}});
    tick();
    for (const char *id : {"a", "b", "c", "d"}) {
        const QJsonObject response = answer(id);
        EXPECT_TRUE(response.value("ok").toBool()) << id << " " << response.value("error").toString().toStdString();
        // Tab IDs are given to clients in upper case and without braces, which is not how QUuid
        // prints them by default.
        EXPECT_EQ(response.value("tabID").toString(), tabs.at(1)->id().toString(QUuid::WithoutBraces).toUpper());
        EXPECT_EQ(response.value("action").toString().isEmpty(), false);
    }
    // Nothing added: no newline, the key's byte alone; the empty text sent nothing.
    QList<QByteArray> sent = host(1)->sent;
    // The requests may be carried out in any order, so the list is sorted before it is compared.
    // By byte value that gives the empty array, 0x04, 0x1b and then "e" (0x65).
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (QList<QByteArray>{"", "\x04", "\x1b[A", "echo hi"}));
    // The user's keyboard stays with the tab the user had selected.
    EXPECT_EQ(workspace->selectedID(), tabs.at(0)->id());
    // Requests are removed once taken; answers stay for the client.
    EXPECT_TRUE(QDir(TerminalToolPaths::requestsPath()).isEmpty());

    const QList<QJsonObject> audit = auditLines();
    ASSERT_EQ(audit.size(), 4);
    for (const QJsonObject &line : audit) {
        EXPECT_EQ(line.value("result").toString(), "authorized");
        EXPECT_EQ(line.value("clientID").toString(), "orvex-cli");
    }
    // The audit and every answer hold neither the token nor what was typed.
    QDirIterator files(TerminalToolPaths::rootPath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path == TerminalToolPaths::statePath())
            continue;
        const QByteArray data = TestFiles::read(path);
        EXPECT_FALSE(data.contains(token.toLatin1())) << path.toStdString();
        EXPECT_FALSE(data.contains("echo hi")) << path.toStdString();
    }
}

// Tries a token with one digit changed, no token, and the right one in upper case, then the right
// token with writes switched off. The four answers carry the same error, so a client can't tell
// from it which check it failed.
TEST_F(ToolBridgeTest, ForgedOrMissingTokensAndSwitchedOffWritesAreDeniedAndAudited)
{
    // Swaps the first digit for one that is sure to differ: "a" becomes "b", and anything else
    // becomes "a". Length and alphabet stay right, so the refusal has to come from comparing the
    // token.
    put("forged.json", QJsonObject{{"id", "forged"}, {"action", "input"}, {"text", "rm -rf ~"}, {"clientID", "orvex-cli"},
                              {"authToken", QString(token).replace(0, 1, token.at(0) == 'a' ? "b" : "a")}},
        false);
    put("missing", "input", {{"text", "rm -rf ~"}}, false);
    put("upper.json", QJsonObject{{"id", "upper"}, {"action", "send_text"}, {"text", "x"}, {"clientID", "orvex-cli"},
                             {"authToken", token.toUpper()}},
        false);
    tick();
    for (const char *id : {"forged", "missing", "upper"}) {
        const QJsonObject response = answer(id);
        EXPECT_FALSE(response.value("ok").toBool());
        EXPECT_EQ(response.value("error").toString(), L10n::string("tools.error.access_denied"));
        // Exactly the common members, the action and the error.
        QStringList keys = response.keys();
        // keys() returns the names sorted, so the list can be compared as it stands, and an extra
        // member such as tabID would fail here.
        EXPECT_EQ(keys, (QStringList{"action", "app", "error", "id", "ok", "schemaVersion", "snapshotSequence", "version"}));
    }
    EXPECT_TRUE(host(0)->sent.isEmpty());

    // Switched off: even the right token is denied, without the token being looked at.
    preferences->setToolBridgeWritesEnabled(false);
    put("right", "create_tab", {});
    tick();
    EXPECT_EQ(answer("right").value("error").toString(), L10n::string("tools.error.access_denied"));
    // Still the three tabs of the fixture, so the denied create_tab opened none.
    EXPECT_EQ(workspace->tabs().size(), 3);

    const QList<QJsonObject> audit = auditLines();
    ASSERT_EQ(audit.size(), 4);
    for (const QJsonObject &line : audit)
        EXPECT_EQ(line.value("result").toString(), "denied");
    // Lines are appended, so the request from the second tick comes last.
    EXPECT_EQ(audit.last().value("action").toString(), "create_tab");
}

// Puts one file of each unusable kind into the requests folder, beside three whose names don't
// qualify as requests, and lets a single look deal with them. Refusals are answered under the
// file's base name, because the content is unread, unparsable or has an id that can't be used.
TEST_F(ToolBridgeTest, HostileRequestFilesAreRefusedUnreadAndNothingRuns)
{
    const QString requests = TerminalToolPaths::requestsPath();
    // A link to another file (the link is removed, never its target).
    const QString target = QDir::homePath() + "/target.json";
    const QByteArray targetBytes = R"({"id":"linked","action":"input","text":"rm -rf ~"})";
    TestFiles::write(target, targetBytes);
    ASSERT_TRUE(QFile::link(target, requests + "/linked.json"));
    // 50 MB, never read whole.
    {
        QFile huge(requests + "/huge.json");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // Gives 52,428,800 bytes, fifty times the limit of 1,048,576 that the error names.
        // resize() writes no data, so file systems with sparse files hardly use any space for it.
        ASSERT_TRUE(huge.resize(50 * 1024 * 1024));
    }
    // Not JSON; a folder; a FIFO that would block a plain open.
    TestFiles::write(requests + "/broken.json", "{\"id\":\"broken\",\"action\":\"input\",");
    ASSERT_TRUE(QDir().mkdir(requests + "/folder.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(requests + "/fifo.json").constData(), 0600), 0);
    // An id that would escape the responses folder.
    put("escape.json", {{"id", "../escape"}, {"action", "input"}, {"text", "rm -rf ~"}});
    // Files that are not requests at all stay untouched.
    TestFiles::write(requests + "/notes.txt", "{}");
    // The content is a well-formed request, so what keeps this file from being taken is its
    // upper-case suffix.
    TestFiles::write(requests + "/LOUD.JSON", R"({"id":"LOUD","action":"input","text":"x"})");
    TestFiles::write(requests + "/noextension", "{}");

    tick();
    const QString responses = TerminalToolPaths::responsesPath();
    for (const char *name : {"linked", "huge", "broken", "folder", "fifo", "escape"}) {
        const QJsonObject response = answer(name);
        EXPECT_FALSE(response.value("ok").toBool()) << name;
        EXPECT_EQ(response.value("id").toString(), name);
        EXPECT_FALSE(response.value("error").toString().isEmpty()) << name;
    }
    EXPECT_EQ(answer("linked").value("error").toString(), L10n::string("tools.error.request_not_file"));
    EXPECT_EQ(answer("huge").value("error").toString(), L10n::format("tools.error.request_too_large", qint64(1024 * 1024)));
    EXPECT_EQ(answer("escape").value("error").toString(), L10n::string("tools.error.request_invalid_id"));
    // This file broke off before it could be parsed, so there is no action for the answer to
    // repeat.
    EXPECT_FALSE(answer("broken").contains("action"));
    // Joined to the responses folder, "../escape" would name this path in the folder above it.
    EXPECT_FALSE(QFileInfo::exists(TerminalToolPaths::rootPath() + "/escape.json"));
    EXPECT_EQ(TestFiles::read(target), targetBytes);
    for (FakeHost *fake : hosts)
        EXPECT_TRUE(fake->sent.isEmpty());
    // Gone, except what is no request and the folder that cannot be removed (never answered
    // again while it stays).
    EXPECT_EQ(QDir(requests).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
              (QStringList{"LOUD.JSON", "folder.json", "noextension", "notes.txt"}));
    // With the answer taken away, a second answer to the folder that is still there would bring
    // this file back, so its absence after the next look shows that the refusal was remembered.
    ASSERT_TRUE(QFile::remove(responses + "/folder.json"));
    tick();
    EXPECT_FALSE(QFileInfo::exists(responses + "/folder.json"));
    // Every refusal is audited as denied.
    const QList<QJsonObject> audit = auditLines();
    // One line for each of the six refused files. Refusing folder.json again in the second look
    // would make it seven.
    EXPECT_EQ(audit.size(), 6);
    for (const QJsonObject &line : audit)
        EXPECT_EQ(line.value("result").toString(), "denied");
}

// Another user's uid for files the test gives away (the conventional "nobody").
constexpr uid_t otherUser = 65534;

// Giving a file to another user takes root (or a user namespace that maps a second uid, which
// an unprivileged user cannot set up with files of its own on this file system).
bool canGiveFilesAway() { return ::geteuid() == 0; }

// Uses lstat(), so a link reports its own mode and not that of its target. A path that can't be
// examined gives 0, which none of the cases expects.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The request is written with a valid token, a running tab and a text before it is given away, so
// the owner is the one thing wrong with it. A second request from the user in the same look shows
// that the refusal doesn't hold up its neighbours.
TEST_F(ToolBridgeTest, ARequestFileOfAnotherUserIsRefusedUnread)
{
    if (!canGiveFilesAway())
        GTEST_SKIP() << "giving a request file to another user takes root; this test runs as uid " << ::geteuid();
    put("foreign", "input", {{"tab", "1"}, {"text", "echo foreign\r"}});
    const QByteArray foreign = QFile::encodeName(TerminalToolPaths::requestsPath() + "/foreign.json");
    ASSERT_EQ(::chown(foreign.constData(), otherUser, otherUser), 0);
    put("mine", "input", {{"tab", "1"}, {"text", "echo mine\r"}});

    tick();
    const QJsonObject refused = answer("foreign");
    EXPECT_FALSE(refused.value("ok").toBool());
    EXPECT_EQ(refused.value("error").toString(), L10n::string("tools.error.request_not_owned"));
    EXPECT_FALSE(refused.contains("action")) << "the file was not read";
    EXPECT_TRUE(answer("mine").value("ok").toBool());
    EXPECT_EQ(host(0)->sent, (QList<QByteArray>{"echo mine\r"}));
    EXPECT_TRUE(QDir(TerminalToolPaths::requestsPath()).isEmpty());
    const QList<QJsonObject> audit = auditLines();
    ASSERT_EQ(audit.size(), 2);
    // Relies on the refusal being logged ahead of the request that was carried out.
    EXPECT_EQ(audit.first().value("result").toString(), "denied");
}

// The first tick has no request to serve, so the repair of the modes has to belong to the look
// itself and not to the handling of a request. The second shows that the folders still work
// afterwards and that an answer is written readable by its owner alone.
TEST_F(ToolBridgeTest, FoldersLoosenedMeanwhileAreMadePrivateAgainBeforeTheNextLook)
{
    const QString root = TerminalToolPaths::rootPath();
    const QStringList folders{root, TerminalToolPaths::requestsPath(), TerminalToolPaths::responsesPath()};
    // Opened up while the application runs (a chmod -R, a careless script), and looked at
    // again with nothing to do.
    for (const QString &folder : folders)
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    tick();
    for (const QString &folder : folders)
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    put("after", "list_session_tunnels", {}, false);
    tick();
    EXPECT_TRUE(answer("after").value("ok").toBool());
    EXPECT_EQ(modeOf(TerminalToolPaths::responsesPath() + "/after.json"), 0600u);
}

// Gives away the two inner folders and then the root, one after the other, and hands each back
// before the next round. The empty string stands for the root: its first character is the
// terminating NUL, so member[0] is false.
TEST_F(ToolBridgeTest, AToolFolderOfAnotherUserIsNotUsedUntilItIsTheUsersAgain)
{
    if (!canGiveFilesAway())
        GTEST_SKIP() << "giving a folder to another user takes root; this test runs as uid " << ::geteuid();
    for (const char *member : {"requests", "responses", ""}) {
        SCOPED_TRACE(member);
        const QString root = TerminalToolPaths::rootPath();
        const QByteArray folder = QFile::encodeName(member[0] ? root + "/" + member : root);
        const QString name = QStringLiteral("held-%1").arg(member[0] ? member : "root");
        // The name differs in each round, so an answer left from an earlier one can't be taken for
        // this round's.
        put(name, "input", {{"tab", "1"}, {"text", "echo held\r"}});
        ASSERT_EQ(::chown(folder.constData(), otherUser, otherUser), 0);
        ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
        tick();
        // A second look catches a bridge that holds back at first and then takes the request after
        // all.
        tick();
        // Nothing taken from it or written into it, and its mode is the other user's business.
        EXPECT_TRUE(QFileInfo::exists(TerminalToolPaths::requestsPath() + "/" + name + ".json"));
        EXPECT_FALSE(QFileInfo::exists(TerminalToolPaths::responsesPath() + "/" + name + ".json"));
        EXPECT_TRUE(host(0)->sent.isEmpty());
        EXPECT_EQ(modeOf(QFile::decodeName(folder)), 0777u);

        // The user's again: the request waiting there is carried out, in a private folder.
        ASSERT_EQ(::chown(folder.constData(), ::geteuid(), ::getegid()), 0);
        // Just the owner was put back and the mode is still 0777, so the 0700 below is the
        // bridge's doing. The request names no timeout, so it has to be picked up here before the
        // default one has passed.
        tick();
        EXPECT_TRUE(answer(name).value("ok").toBool());
        EXPECT_EQ(host(0)->sent, (QList<QByteArray>{"echo held\r"}));
        EXPECT_EQ(modeOf(QFile::decodeName(folder)), 0700u);
        // The next round begins by expecting that nothing was sent.
        host(0)->sent.clear();
    }
}

// Apart from the id, these requests are in order: right token, running tab, some text. The ids
// hold control characters, a line break, a blank, an accented letter, the direction mark U+202E,
// nothing at all, "..", or 201 letters.
TEST_F(ToolBridgeTest, IdsOutsideThePlainSetAreRefusedAndNeverNameAFile)
{
    struct Case {
        const char *file;  // the request file's name without ".json"
        QString id;
        bool answered;     // under the file's name
    };
    const QList<Case> cases{
        {"title", QStringLiteral("t\x1b]0;owned\x07"), true},
        {"bell", QStringLiteral("ring\x07"), true},
        {"newline", QStringLiteral("two\nlines"), true},
        {"blank", QStringLiteral("a b"), true},
        {"accented", QStringLiteral("caf\u00e9"), true},
        {"direction", QStringLiteral("abc\u202etxt"), true},
        {"empty", QString(), true},
        {"dots", QStringLiteral(".."), true},
        {"long", QString(201, u'a'), true},
        // Neither the id nor the file's name is plain: there is no name to answer under.
        {"\x1b[31mred", QStringLiteral("\x1b[31mred"), false},
    };
    for (const Case &c : cases)
        put(QString::fromUtf8(c.file) + ".json", {{"id", c.id}, {"action", "input"}, {"tab", "1"}, {"text", "echo x\r"}});
    // Uses a letter, a dot, an underscore, a digit and a hyphen, one of each kind that the pattern
    // below admits, to show that the check doesn't refuse too much.
    put("fine.name_1-2", "input", {{"tab", "1"}, {"text", "echo plain\r"}});
    tick();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString answerPath = TerminalToolPaths::responsesPath() + "/" + QString::fromUtf8(c.file) + ".json";
        if (!c.answered) {
            EXPECT_FALSE(QFileInfo::exists(answerPath));
            continue;
        }
        // The file's name is plain even though the id isn't, so it serves as the name of the
        // answer and the client can still find out what went wrong.
        const QJsonObject response = answer(QString::fromUtf8(c.file));
        EXPECT_FALSE(response.value("ok").toBool());
        EXPECT_EQ(response.value("error").toString(), L10n::string("tools.error.request_invalid_id"));
        // Answered as the file it came in, not with the id's bytes.
        EXPECT_EQ(response.value("id").toString(), QString::fromUtf8(c.file));
    }
    EXPECT_TRUE(answer("fine.name_1-2").value("ok").toBool());
    EXPECT_EQ(host(0)->sent, (QList<QByteArray>{"echo plain\r"}));
    // Every file the bridge wrote has a plain name; every request is gone.
    static const QRegularExpression plain("^[A-Za-z0-9._-]+$");
    // Hidden files are listed too, so that a name starting with a dot, such as a leftover
    // temporary file, is also checked against the pattern.
    for (const QString &name : QDir(TerminalToolPaths::responsesPath()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(plain.match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(QDir(TerminalToolPaths::requestsPath()).isEmpty());
}

// Swaps one folder at a time for a link to a folder elsewhere, starts a new bridge on that, and
// compares the target before and after. The request has a valid token, so what keeps it from
// running is the link.
TEST_F(ToolBridgeTest, ALinkInPlaceOfAToolFolderIsRefusedAuditedAndItsTargetLeftAlone)
{
    struct Case {
        const char *member;
        // Whether the refusal lands in the audit log (a link at the tool folder itself leaves
        // no log of ours to write into).
        bool audited;
    };
    for (const Case c : {Case{"responses", true}, Case{"requests", true}, Case{"", false}}) {
        SCOPED_TRACE(c.member);
        // The old bridge is gone before the tree is torn down, so it can't act on folders that are
        // half built. Removing the whole tree also removes the audit log, so the count below
        // covers this round alone.
        bridge.reset();
        const QString root = TerminalToolPaths::rootPath();
        ASSERT_TRUE(QDir(root).removeRecursively());
        ASSERT_TRUE(TerminalToolPaths::prepareDirectories());
        const QString member = c.member[0] ? root + "/" + c.member : root;
        // Somewhere else of the user's: readable by others, holding a file.
        const QString target = QDir::homePath() + "/elsewhere";
        ASSERT_TRUE(QDir(target).removeRecursively());
        // With the link at the root, root + "/requests" resolves into the target. Having both
        // folders there gives a bridge that followed the link a usable tree, so the case can't
        // pass just because a folder was missing.
        ASSERT_TRUE(QDir().mkpath(target + "/requests"));
        ASSERT_TRUE(QDir().mkpath(target + "/responses"));
        TestFiles::write(target + "/notes.txt", "mine\n");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
        // The path has to be free, since QFile::link() doesn't replace what already stands there.
        ASSERT_TRUE(QDir(member).removeRecursively());
        ASSERT_TRUE(QFile::link(target, member));
        // Lists the target's files relative to it, with a leading slash as in "/notes.txt". The
        // list is sorted because the iterator promises no order and whole lists are compared.
        const auto targetFiles = [&] {
            QStringList files;
            QDirIterator found(target, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (found.hasNext())
                files.append(found.next().mid(target.size()));
            files.sort();
            return files;
        };

        // The application starts with the link there, then a client drops a request as it
        // would (through the link, where that is the requests folder).
        bridge = std::make_unique<TerminalToolBridge>();
        bridge->start(workspace.get(), ssh.get());
        bridge->waitForStateWrites();
        // Has to be taken before put(), because the request itself can land in the target through
        // the link.
        const QStringList before = targetFiles();
        put("linked", "input", {{"tab", "1"}, {"text", "echo linked\r"}});
        tick();
        tick();

        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
        // chmod() follows links, so making the folder private through its path would have turned
        // the target's 0755 into 0700.
        EXPECT_EQ(info.st_mode & 0777, 0755u);
        QStringList expected = before;
        // Where the request lands depends on the link. Through "requests" it becomes
        // target/linked.json, through the root target/requests/linked.json. With "responses"
        // linked it goes to the real requests folder, and the target gains nothing.
        if (QLatin1String(c.member) == QLatin1String("requests"))
            expected.append("/linked.json");
        else if (!c.member[0])
            expected.append("/requests/linked.json");
        expected.sort();
        // Nothing taken from or written into the target: the request waits there unread.
        EXPECT_EQ(targetFiles(), expected);
        EXPECT_TRUE(QFileInfo(member).isSymLink());
        for (FakeHost *fake : hosts)
            EXPECT_TRUE(fake->sent.isEmpty());

        // With the link at the root, the log's own path would lead into the target, so there is no
        // log to read in that round.
        const QList<QJsonObject> audit = c.audited ? auditLines() : QList<QJsonObject>();
        if (c.audited) {
            // The start and two looks all met the same link, yet one line is expected: the refusal
            // is logged once and not at each look.
            ASSERT_EQ(audit.size(), 1);
            EXPECT_EQ(audit.first().value("action").toString(),
                      QLatin1String(TerminalToolAccess::refusedLinkAction) + c.member);
            EXPECT_EQ(audit.first().value("result").toString(), "denied");
        }
        EXPECT_FALSE(QFileInfo::exists(target + "/access-audit.jsonl"));
        // Takes away the link itself and not the folder behind it, so that prepareDirectories()
        // can put a real folder in its place.
        ASSERT_TRUE(QFile::remove(member));
    }
    ASSERT_TRUE(TerminalToolPaths::prepareDirectories());
}

// Both requests are made 30 s old. "late" names no timeout and falls under the default, given as 3
// in the error text, so 30 > 3 and it expires. "patient" allows 600 s and still runs.
TEST_F(ToolBridgeTest, ARequestOlderThanItsTimeoutIsExpiredAndNotRun)
{
    put("late", "input", {{"tab", "1"}, {"text", "make deploy\r"}});
    put("patient", "input", {{"tab", "1"}, {"text", "ls\r"}, {"timeout", 600}});
    // Both were written 30 s ago.
    for (const char *name : {"late.json", "patient.json"}) {
        const QByteArray path = QFile::encodeName(TerminalToolPaths::requestsPath() + "/" + name);
        struct timeval times[2];
        ::gettimeofday(&times[0], nullptr);
        times[0].tv_sec -= 30;
        times[1] = times[0];
        // Age is judged by the file's timestamp, so setting it back stands in for waiting.
        // utimes() takes the access time first and the modification time second; both get the same
        // value here.
        ASSERT_EQ(::utimes(path.constData(), times), 0);
    }
    tick();
    const QJsonObject late = answer("late");
    EXPECT_FALSE(late.value("ok").toBool());
    // The answer repeats the action, so the file was read and parsed before its age ruled it out,
    // unlike a file refused for its owner.
    EXPECT_EQ(late.value("action").toString(), "input");
    EXPECT_EQ(late.value("error").toString(), L10n::format("tools.error.request_expired", QStringLiteral("3")));
    EXPECT_TRUE(answer("patient").value("ok").toBool());
    EXPECT_EQ(host(0)->sent, QList<QByteArray>{"ls\r"});
    const QList<QJsonObject> audit = auditLines();
    ASSERT_EQ(audit.size(), 2);
    // An unparsable line would appear as an empty object, so a count of 0 shows that both lines
    // are whole.
    EXPECT_EQ(audit.count(QJsonObject{}), 0);
    EXPECT_EQ(std::count_if(audit.begin(), audit.end(), [](const QJsonObject &l) { return l.value("result") == "denied"; }), 1);
}

TEST_F(ToolBridgeTest, AnswersNobodyWaitsForAnyMoreAreRemoved)
{
    const QString responses = TerminalToolPaths::responsesPath();
    // One client waits a second, one waits ten minutes, and one gave up long before its
    // request was seen (expired: answered, and nobody reads that answer).
    put("brief", "list_session_tunnels", {{"timeout", 1}}, false);
    put("patient", "list_session_tunnels", {{"timeout", 600}}, false);
    put("gone", "input", {{"tab", "1"}, {"text", "ls\r"}});
    const QByteArray gone = QFile::encodeName(TerminalToolPaths::requestsPath() + "/gone.json");
    struct timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    // 30 s is past the default timeout, so this request has already expired at the first look,
    // while the two others are fresh.
    times[0].tv_sec -= 30;
    times[1] = times[0];
    ASSERT_EQ(::utimes(gone.constData(), times), 0);
    tick();
    for (const char *id : {"brief", "patient", "gone"})
        EXPECT_FALSE(answer(id).isEmpty()) << id;
    // The bridge removes each answer once it is older than its client's time-out; a file that
    // stands there since under the same name is not the bridge's to remove.
    ASSERT_TRUE(waitFor([&] {
        // Each turn asks for another look and then checks the folder, so the wait ends soon after
        // "brief" has outlived its one second.
        bridge->poll();
        return !QFileInfo::exists(responses + "/gone.json") && !QFileInfo::exists(responses + "/brief.json");
    }));
    // Its 600 s are far from over, which shows that an answer is held to its own client's timeout
    // and not to a common one.
    EXPECT_TRUE(QFileInfo::exists(responses + "/patient.json"));
    // Has the name of an answer already removed. The bridge must have dropped its record of that
    // answer along with the file, or the next look would delete this one as well.
    TestFiles::write(responses + "/brief.json", "{}");
    bridge->poll();
    EXPECT_TRUE(QFileInfo::exists(responses + "/brief.json"));
}

// Changes a tab's tunnel step by step and then the presets, without sending a request, and waits
// after each change until the state file shows it.
TEST_F(ToolBridgeTest, TheStateFollowsTunnelsAndPresetsBetweenRequests)
{
    // Reads the file anew at each call. A missing step in the chain gives an empty value, even for
    // an array index out of range, so before anything is published the comparisons are simply
    // false.
    const auto publishedTunnel = [&] { return state().value("tabs").toArray().at(1).toObject().value("sessionTunnelStatus").toObject(); };
    // Looks (as the timer does) until the state shows it; at most one write every 2 s.
    const auto published = [&](const std::function<bool()> &shown) {
        // Retrying is needed because a look that falls within the interval after the last write
        // doesn't write; a later one picks the change up.
        return waitFor([&] {
            bridge->poll();
            bridge->waitForStateWrites();
            return shown();
        });
    };
    const SessionTunnelConfiguration web{QStringLiteral("web"), QStringLiteral("127.0.0.1"), 8080, 18080};
    SessionTunnelStatus status = SessionTunnelStatus::starting(web);
    tabs.at(1)->setSessionTunnelStatus(status);
    ASSERT_TRUE(published([&] { return publishedTunnel().value("phase").toString() == "starting"; }));
    status.phase = SessionTunnelPhase::running;
    status.startedAt = QDateTime::currentDateTimeUtc();
    tabs.at(1)->setSessionTunnelStatus(status);
    EXPECT_TRUE(published([&] { return publishedTunnel().value("phase").toString() == "running"; }));
    // 5 << 20 is 5,242,880 bytes. The phase stays at running, so a bridge that compared phases
    // alone would miss this change.
    status.downloadedBytes = 5 << 20;
    status.clients.append({1, QStringLiteral("127.0.0.1:50000"), QDateTime::currentDateTimeUtc(), 200, 5 << 20});
    tabs.at(1)->setSessionTunnelStatus(status);
    EXPECT_TRUE(published([&] {
        return publishedTunnel().value("downloadedBytes").toInteger() == (5 << 20) && publishedTunnel().value("clientCount").toInt() == 1;
    }));

    // A preset used again changes its count and date, not the number of presets.
    workspace->recordSessionTunnelPresetUse(web);
    // Has to be seen before the second use is recorded, or both uses might reach the state in a
    // single write and the update of a known preset would go untested.
    ASSERT_TRUE(published([&] { return state().value("sessionTunnelPresets").toArray().size() == 1; }));
    workspace->recordSessionTunnelPresetUse(web);
    EXPECT_TRUE(published([&] {
        return state().value("sessionTunnelPresets").toArray().at(0).toObject().value("useCount").toInt() == 2;
    }));
}

// Nothing asks the bridge to look: a request dropped into the folder is answered, and a tab's
// change reaches the state, each on its own event.
TEST_F(ToolBridgeTest, RequestsAndTabChangesAreTakenUpWithoutBeingAskedFor)
{
    // No token is sent, so the answer doesn't depend on a check either. answer() just runs the
    // event loop, and poll() isn't called from this case.
    put("unasked", "list_session_tunnels", {}, false);
    EXPECT_TRUE(answer("unasked").value("ok").toBool());
    const SessionTunnelConfiguration web{QStringLiteral("web"), QStringLiteral("127.0.0.1"), 8080, 18080};
    tabs.at(1)->setSessionTunnelStatus(SessionTunnelStatus::starting(web));
    EXPECT_TRUE(waitFor([&] {
        return state().value("tabs").toArray().at(1).toObject().value("sessionTunnelStatus").toObject().value("phase")
               == "starting";
    }));
}

// Both folders end in "build", so the selector fits tabs 1 and 2 alike. The bridge has to refuse
// instead of taking the first, since the text would otherwise run in a tab the client didn't mean.
// The selection must stay put as well.
TEST_F(ToolBridgeTest, ASelectorMatchingSeveralTabsIsRefusedAsAmbiguous)
{
    tabs.at(0)->setCurrentDirectory("/srv/build");
    tabs.at(1)->setCurrentDirectory("/home/build");
    put("twice", "input", {{"tab", "build"}, {"text", "make\r"}});
    put("unknown", "input", {{"tab", "nothing like it"}, {"text", "make\r"}});
    tick();
    const QJsonObject twice = answer("twice");
    EXPECT_FALSE(twice.value("ok").toBool());
    EXPECT_EQ(twice.value("error").toString(), L10n::format("tools.error.tab_ambiguous", QStringLiteral("build")));
    EXPECT_EQ(answer("unknown").value("error").toString(),
              L10n::format("tools.error.tab_not_found", QStringLiteral("nothing like it")));
    for (FakeHost *fake : hosts)
        EXPECT_TRUE(fake->sent.isEmpty());
    EXPECT_EQ(workspace->selectedID(), tabs.at(0)->id());
}

// Writes are switched off and the requests carry no token, yet the listings are answered: they are
// open to a client that isn't paired.
TEST_F(ToolBridgeTest, TenRequestsAreAnsweredInOneLookFollowedByOneStateWrite)
{
    preferences->setToolBridgeWritesEnabled(false);
    const qint64 before = bridge->snapshotSequence();
    for (int i = 0; i < 10; ++i)
        put(QStringLiteral("list-%1").arg(i), "list_shortcuts", {}, false);
    QSignalSpy answered(bridge.get(), &TerminalToolBridge::requestAnswered);
    bridge->poll();
    // Counted before the event loop runs again, so the ten answers were given within poll()
    // itself.
    EXPECT_EQ(answered.size(), 10);
    bridge->waitForStateWrites();
    EXPECT_EQ(bridge->snapshotSequence(), before + 1);
    EXPECT_EQ(state().value("snapshotSequence").toInteger(), before + 1);
    // Each answer names the state built before it; the state after them is one greater.
    EXPECT_EQ(answer("list-0").value("snapshotSequence").toInteger(), before);
    // Listing and unknown actions are never audited.
    put("what", "frobnicate", {}, false);
    tick();
    EXPECT_EQ(answer("what").value("error").toString(), L10n::format("tools.error.unknown_action", QStringLiteral("frobnicate")));
    EXPECT_TRUE(auditLines().isEmpty());
    // The same id again replaces the earlier answer.
    put("what", "list_shortcuts", {}, false);
    tick();
    // The earlier answer already has this name, so answer() returns at once; it is tick() that
    // makes sure the new one has replaced it by now.
    EXPECT_TRUE(answer("what").value("ok").toBool());
}

// First looks twice with nothing changed, then changes one host and polls until the sequence
// number moves, timing how long that takes.
TEST_F(ToolBridgeTest, TheStateIsWrittenOnlyWhenItChangedAndAtMostEveryTwoSeconds)
{
    const qint64 first = bridge->snapshotSequence();
    EXPECT_EQ(first, 1);
    bridge->poll();
    bridge->poll();
    bridge->waitForStateWrites();
    EXPECT_EQ(bridge->snapshotSequence(), first) << "nothing changed, nothing written";
    // A higher revision is what makes the tab count as changed; without it, further looks would
    // leave the number where it is.
    host(0)->revision += 1;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bridge->poll();
            return bridge->snapshotSequence() > first;
        },
        patienceMs));
    // The interval runs from the earlier write and not from this change, so part of it had passed
    // when the clock was started. That is why 1500 ms is asked for and not the full 2000.
    EXPECT_GE(clock.elapsed(), 1500) << "written again only once the interval has passed";
    bridge->waitForStateWrites();
    EXPECT_EQ(state().value("snapshotSequence").toInteger(), first + 1);
}

// Checks how a title finds its shortcut, that protected input is refused, and what the listing
// tells clients with and without a token.
TEST_F(ToolBridgeTest, ShortcutsArePlayedOnlyWhenUnprotectedAndFoundByExactTitleFirst)
{
    // Makes a shortcut with a single event that carries its bytes openly. The protected one below
    // swaps that event for another with no open bytes, the flag set and the text in the last
    // argument.
    const auto shortcut = [](const QString &title, const QByteArray &bytes) {
        TerminalShortcut made;
        made.id = QUuid::createUuid();
        made.title = title;
        made.createdAt = made.updatedAt = QDateTime::currentDateTimeUtc();
        made.events.append(TerminalShortcutEvent(QUuid::createUuid(), 0, bytes, false, std::nullopt, {}));
        return made;
    };
    TerminalShortcut secret = shortcut("Login", {});
    secret.events = {TerminalShortcutEvent(QUuid::createUuid(), 0, {}, true, std::nullopt, "hunter2\r")};
    // Newest first: "deploy" ends up before "Deploy".
    workspace->addShortcut(secret);
    workspace->addShortcut(shortcut("Deploy", "make deploy\r"));
    workspace->addShortcut(shortcut("deploy", "make deploy-lower\r"));
    // Added as Login, Deploy, deploy, the list now reads deploy, Deploy, Login. Index 2 is
    // therefore the protected one, here and in the listing further down.
    ASSERT_EQ(workspace->shortcuts().size(), 3);
    ASSERT_TRUE(workspace->shortcuts().at(2).hasProtectedInput);

    // No shell in these tabs reported its prompt: the user is asked before each is played, and
    // says yes.
    for (FakeHost *fake : hosts)
        fake->typeAtUnreportedPrompt = true;
    // " Deploy " is trimmed and finds its exact title although "deploy" comes earlier in the list.
    // "DEPLOY" has no exact match, so case is ignored and the first in the list, "deploy", is
    // played.
    put("exact", "play_shortcut", {{"tab", "2"}, {"shortcut", " Deploy "}});
    put("folded", "play_shortcut", {{"tab", "1"}, {"shortcut", "DEPLOY"}});
    put("protected", "play_shortcut", {{"tab", "2"}, {"shortcut", "Login"}});
    put("missing", "play_shortcut", {{"tab", "2"}, {"shortcut", "nope"}});
    put("list", "list_shortcuts", {});
    put("list-anonymous", "list_shortcuts", {}, false);
    tick();
    EXPECT_TRUE(answer("exact").value("ok").toBool());
    EXPECT_EQ(answer("exact").value("message").toString(), L10n::format("tools.response.shortcut_played", QStringLiteral("Deploy")));
    EXPECT_EQ(answer("folded").value("message").toString(), L10n::format("tools.response.shortcut_played", QStringLiteral("deploy")));
    EXPECT_EQ(answer("protected").value("error").toString(), L10n::string("applescript.error.shortcut_protected"));
    EXPECT_EQ(answer("missing").value("error").toString(), L10n::format("applescript.error.shortcut_not_found", QStringLiteral("nope")));
    // An answer can be there before the bytes have reached the host, so they are waited for
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host(0)->sent.isEmpty() && !host(1)->sent.isEmpty(); }, patienceMs));
    EXPECT_EQ(host(1)->sent, QList<QByteArray>{"make deploy\r"});
    EXPECT_EQ(host(0)->sent, QList<QByteArray>{"make deploy-lower\r"});
    // One question for three requests to this tab: the protected and the unknown shortcut were
    // refused before the user was asked anything.
    EXPECT_EQ(host(1)->typingQuestions, QStringList{"Deploy"});

    const QJsonArray listed = answer("list").value("shortcuts").toArray();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(answer("list").value("message").toString(), L10n::format("tools.response.shortcuts_listed", qint64(3)));
    EXPECT_TRUE(listed.at(0).toObject().value("canPlay").toBool());
    EXPECT_TRUE(listed.at(2).toObject().value("hasProtectedInput").toBool());
    EXPECT_FALSE(listed.at(2).toObject().value("canPlay").toBool());
    EXPECT_EQ(listed.at(0).toObject().value("id").toString(), workspace->shortcuts().at(0).id.toString(QUuid::WithoutBraces).toUpper());
    // Without a token canPlay is false even for the two unprotected shortcuts, which the paired
    // client may play.
    for (const QJsonValue value : answer("list-anonymous").value("shortcuts").toArray())
        EXPECT_FALSE(value.toObject().value("canPlay").toBool());
}

// Opens tabs by request, both a plain one and one from an SSH profile, and checks that text for a
// tab without a running shell is refused and not lost silently.
TEST_F(ToolBridgeTest, TabsOpenFromRequestsAndTheirInputWaitsForTheShell)
{
    put("new", "create_tab", {{"directory", QDir::homePath()}});
    tick();
    const QJsonObject created = answer("new");
    ASSERT_TRUE(created.value("ok").toBool()) << created.value("error").toString().toStdString();
    ASSERT_EQ(workspace->tabs().size(), 4);
    // The new tab goes to the end, after the fixture's three, so the requests below reach it as
    // "4".
    TerminalSession *fresh = workspace->tabs().last();
    EXPECT_EQ(created.value("tabID").toString(), fresh->id().toString(QUuid::WithoutBraces).toUpper());

    // Its shell has not started yet: refused, but the start was asked for.
    put("early", "input", {{"tab", "4"}, {"text", "pwd\r"}});
    tick();
    EXPECT_EQ(answer("early").value("error").toString(), L10n::string("tools.error.process_unavailable"));
    auto *freshHost = static_cast<FakeHost *>(fresh->controller());
    // At least one, because the host may be asked to start when the tab opens as well as when the
    // input arrives.
    EXPECT_GE(freshHost->startRequests, 1);
    freshHost->running = true;
    put("later", "input", {{"tab", "4"}, {"text", "pwd\r"}});
    tick();
    EXPECT_TRUE(answer("later").value("ok").toBool());
    // "pwd" was requested twice but arrives once: the refused request isn't kept and sent when the
    // shell comes up, so a client has to ask again.
    EXPECT_EQ(freshHost->sent, QList<QByteArray>{"pwd\r"});

    // SSH profiles by display name.
    SSHConnectionProfile profile;
    profile.name = "Build Box";
    profile.host = "build.example";
    ssh->upsert(profile);
    // "build box" has to find "Build Box", so case is ignored, and the message gives the name as
    // the profile has it. A name made up of blanks is refused as empty input and not reported as
    // an unknown profile.
    put("ssh", "open_ssh_profile", {{"profile", "build box"}});
    put("no-ssh", "open_ssh_profile", {{"profile", "  "}});
    tick();
    EXPECT_EQ(answer("ssh").value("message").toString(), L10n::format("tools.response.ssh_profile_opened", QStringLiteral("Build Box")));
    EXPECT_EQ(answer("no-ssh").value("error").toString(), L10n::string("applescript.error.empty_input"));
    EXPECT_TRUE(workspace->tabs().last()->launchConfiguration().isSsh());
}

// The bridge was started with a plain pointer, so it has to notice that the workspace was
// destroyed and not use it again. After the reset the case must not touch the tabs or hosts
// either.
TEST_F(ToolBridgeTest, WithoutAWorkspaceEveryRequestIsRefusedUnaudited)
{
    workspace.reset();
    put("late", "input", {{"text", "ls"}});
    tick();
    EXPECT_EQ(answer("late").value("error").toString(), L10n::string("tools.error.no_workspace"));
    // The token was valid, so an audit line might be expected; the missing workspace ends the
    // request before one is written.
    EXPECT_TRUE(auditLines().isEmpty());
}

// First sends starts and a stop that must fail, then starts a tunnel, and lists and stops it,
// following it through the answers, the selected tab, the presets in the state and the audit log.
TEST_F(ToolBridgeTest, SessionTunnelsAreStartedListedAndStoppedThroughTheBridge)
{
    // Listing needs no token; starting checks the configuration before any tab.
    put("empty", "list_session_tunnels", {}, false);
    // Each request fails at a different point: no target host, no local port, a complete
    // configuration on the third tab whose process isn't running, and a stop where no tunnel is
    // active.
    put("no-host", "start_session_tunnel", {{"tab", "2"}, {"targetPort", 5432}, {"localPort", 15432}});
    put("no-port", "start_session_tunnel", {{"tab", "2"}, {"targetHost", "db"}, {"targetPort", 5432}});
    put("stopped", "start_session_tunnel", {{"tab", "3"}, {"targetHost", "db"}, {"targetPort", 5432}, {"localPort", 15432}});
    put("no-tunnel", "stop_session_tunnel", {{"tab", "2"}});
    tick();
    const QJsonObject empty = answer("empty");
    EXPECT_TRUE(empty.value("ok").toBool());
    EXPECT_EQ(empty.value("sessionTunnels").toArray(), QJsonArray());
    EXPECT_EQ(empty.value("message").toString(), L10n::format("tools.response.session_tunnels_listed", qint64(0)));
    EXPECT_EQ(answer("no-host").value("error").toString(), localizedDescription(SessionTunnelConfigurationError::missingTargetHost));
    EXPECT_EQ(answer("no-port").value("error").toString(), localizedDescription(SessionTunnelConfigurationError::invalidLocalPort));
    EXPECT_EQ(answer("stopped").value("error").toString(), localizedDescription(SessionTunnelStartError::processUnavailable));
    EXPECT_EQ(answer("no-tunnel").value("error").toString(), L10n::string("tools.error.session_tunnel_not_active"));
    // Failed starts leave no preset behind, even the one whose configuration was complete.
    EXPECT_TRUE(state().value("sessionTunnelPresets").toArray().isEmpty());

    // Starting and stopping select the tab.
    workspace->select(tabs.at(0));
    // Blanks around the name and the host have to be trimmed; the answer below shows "Postgres"
    // and "db.internal".
    put("start", "start_session_tunnel",
        {{"tab", "2"}, {"tunnelName", " Postgres "}, {"targetHost", " db.internal "}, {"targetPort", 5432}, {"localPort", 15432}});
    tick();
    const QJsonObject started = answer("start");
    ASSERT_TRUE(started.value("ok").toBool()) << started.value("error").toString().toStdString();
    EXPECT_EQ(workspace->selectedID(), tabs.at(1)->id());
    EXPECT_EQ(started.value("tabID").toString(), tabs.at(1)->id().toString(QUuid::WithoutBraces).toUpper());
    const QJsonObject tunnel = started.value("sessionTunnel").toObject();
    EXPECT_EQ(tunnel.value("name").toString(), "Postgres");
    EXPECT_EQ(tunnel.value("targetHost").toString(), "db.internal");
    EXPECT_EQ(tunnel.value("localEndpoint").toString(), "127.0.0.1:15432");
    EXPECT_EQ(started.value("message").toString(), L10n::format("tools.response.session_tunnel_started", QStringLiteral("127.0.0.1:15432")));
    // The configuration is remembered and published (on the next look); the tab shows its tunnel.
    tick();
    const QJsonArray presets = state().value("sessionTunnelPresets").toArray();
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets.at(0).toObject().value("targetPort").toInt(), 5432);
    EXPECT_EQ(presets.at(0).toObject().value("useCount").toInt(), 1);
    EXPECT_EQ(state().value("tabs").toArray().at(1).toObject().value("sessionTunnelStatus").toObject().value("localPort").toInt(), 15432);

    // Moves the selection away again, so that the stop request has a change to make and the check
    // below can see it.
    workspace->select(tabs.at(0));
    put("listed", "list_session_tunnels", {}, false);
    put("stop", "stop_session_tunnel", {{"tab", "2"}});
    tick();
    EXPECT_EQ(workspace->selectedID(), tabs.at(1)->id());
    // Holds whichever of the two requests is handled first, because the fake host just counts the
    // stop and the tab keeps its tunnel.
    EXPECT_EQ(answer("listed").value("sessionTunnels").toArray().size(), 1);
    const QJsonObject stopping = answer("stop");
    EXPECT_TRUE(stopping.value("ok").toBool());
    EXPECT_EQ(stopping.value("message").toString(), L10n::string("tools.response.session_tunnel_stopping"));
    EXPECT_TRUE(stopping.value("sessionTunnel").isObject());
    EXPECT_EQ(static_cast<TunnelCarryingHost *>(host(1))->stops, 1);
    // Starting and stopping are audited; the listings are not.
    QStringList audited;
    for (const QJsonObject &line : auditLines())
        audited.append(line.value("action").toString());
    // Refused attempts count too: "no-host", "no-port", "stopped" and "start" make four starts,
    // while "no-tunnel" and "stop" make two stops.
    EXPECT_EQ(audited.count("start_session_tunnel"), 4);
    EXPECT_EQ(audited.count("stop_session_tunnel"), 2);
    EXPECT_EQ(audited.count("list_session_tunnels"), 0);
}

}  // namespace
