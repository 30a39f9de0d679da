// The installed command-line and MCP client, run by Ruby against a bridge on fake hosts in
// this process; its token lives in the Secret Service of the private test session.
#include "AutomationTestPrinters.h"
#include "FakeHostWorkspaceTest.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "automation/TerminalToolAccess.h"
#include "automation/TerminalToolBridge.h"
#include "automation/TerminalToolPaths.h"
#include "automation/TidewellCLIInstaller.h"
#include "platform/L10n.h"
#include "preferences/AppVersion.h"
#include "tunnel/SessionTunnelStatus.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/stat.h>

namespace {

struct ClientRun {
    int exitCode = -1;
    QString out;
    QString err;

    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// The answers an MCP session wrote, in order, as newline-delimited or header-framed messages.
QList<QJsonObject> mcpAnswers(const QString &output, bool framed)
{
    QList<QJsonObject> answers;
    if (!framed) {
        for (const QString &line : output.split('\n', Qt::SkipEmptyParts))
            answers.append(QJsonDocument::fromJson(line.toUtf8()).object());
        return answers;
    }
    QByteArray rest = output.toUtf8();
    while (!rest.isEmpty()) {
        const qsizetype headerEnd = rest.indexOf("\r\n\r\n");
        if (!rest.startsWith("Content-Length: ") || headerEnd < 0) {
            ADD_FAILURE() << "not a framed message: " << rest.left(80).toStdString();
            break;
        }
        const qsizetype length = rest.mid(16, headerEnd - 16).toLongLong();
        answers.append(QJsonDocument::fromJson(rest.mid(headerEnd + 4, length)).object());
        rest = rest.mid(headerEnd + 4 + length);
    }
    return answers;
}

QByteArray line(const QJsonObject &message) { return QJsonDocument(message).toJson(QJsonDocument::Compact) + "\n"; }

QByteArray framed(const QJsonObject &message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    return "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QJsonObject request(int id, const QString &method, const QJsonObject &params = {})
{
    QJsonObject message{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.isEmpty())
        message.insert("params", params);
    return message;
}

QJsonObject toolCall(int id, const QString &name, const QJsonObject &arguments = {})
{
    return request(id, "tools/call", {{"name", name}, {"arguments", arguments}});
}

QString resultText(const QJsonObject &answer)
{
    return answer.value("result").toObject().value("content").toArray().at(0).toObject().value("text").toString();
}

// A workspace of three tabs on fake hosts (the first two running), the bridge serving it,
// writes allowed, the client paired and installed in the test's home.
class OrvexClientTest : public FakeHostWorkspaceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasTestSession()) << "no private session bus";
        ASSERT_NO_FATAL_FAILURE(FakeHostWorkspaceTest::SetUp());
        preferences->setToolBridgeWritesEnabled(true);
        host(0)->running = true;
        host(1)->running = true;
        ASSERT_TRUE(TerminalToolAccess::pair(TerminalToolAccess::cliClientID()));
        QString error;
        ASSERT_TRUE(TidewellCLIInstaller::install(&error)) << error.toStdString();
        bridge = std::make_unique<TerminalToolBridge>();
        bridge->start(workspace.get(), ssh.get());
        bridge->waitForStateWrites();
    }

    void TearDown() override { bridge.reset(); }

    QString id(int index) const { return tabs.at(index)->id().toString(QUuid::WithoutBraces).toUpper(); }

    void publish()
    {
        bridge->writeState();
        bridge->waitForStateWrites();
    }

    // Runs the installed client as an MCP host or a shell would: no locale, the test's bus.
    ClientRun orvex(const QStringList &arguments, const QByteArray &input = {},
              const std::function<void(QProcessEnvironment &)> &adjust = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LANG", "LC_ALL", "LC_CTYPE", "LANGUAGE"})
            environment.remove(name);
        if (adjust)
            adjust(environment);
        process.setProcessEnvironment(environment);
        process.start(TidewellCLIInstaller::installPath(), arguments);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        // The event loop runs meanwhile, so the bridge takes and answers requests.
        EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; })) << arguments.join(' ').toStdString();
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QStringList requestFiles() const
    {
        return QDir(TerminalToolPaths::requestsPath()).entryList({"*.json"}, QDir::Files);
    }

    std::unique_ptr<TerminalToolBridge> bridge;
};

// Hosts that carry tunnels, so a tunnel request that reaches a tab is accepted and names it.
class TunnelTakingHost : public FakeHost
{
public:
    using FakeHost::FakeHost;
    std::optional<SessionTunnelStartError> startSessionTunnel(const SessionTunnelConfiguration &) override
    {
        return std::nullopt;
    }
};

// Four running tabs: the third one's title is the start of the second one's id (in lower case),
// the first and the fourth share a title; a shortcut to play and a tunnel on each tab that
// failed (a new one may start, a stop is taken).
class OrvexSelectorTest : public OrvexClientTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OrvexClientTest::SetUp());
        workspace->newTab();
        tabs = workspace->tabs();
        workspace->select(tabs.at(0));
        for (FakeHost *fake : hosts)
            fake->running = true;
        tabs.at(0)->setCurrentDirectory(QStringLiteral("/srv/twin"));
        tabs.at(3)->setCurrentDirectory(QStringLiteral("/home/twin"));
        tabs.at(2)->setCurrentDirectory(QStringLiteral("/srv/") + clash());
        TerminalShortcut greet;
        greet.id = QUuid::createUuid();
        greet.title = QStringLiteral("Greet");
        greet.createdAt = greet.updatedAt = QDateTime::currentDateTimeUtc();
        greet.events.append(TerminalShortcutEvent(QUuid::createUuid(), 0, "echo hi\r", false, std::nullopt, {}));
        workspace->addShortcut(greet);
        SessionTunnelStatus failed = SessionTunnelStatus::starting({QStringLiteral("db"), QStringLiteral("db"), 5432, 15432});
        failed.phase = SessionTunnelPhase::failed;
        for (TerminalSession *tab : tabs)
            tab->setSessionTunnelStatus(failed);
        publish();
    }

    std::unique_ptr<FakeHost> makeHost(TerminalSession &session) override
    {
        return std::make_unique<TunnelTakingHost>(session);
    }

    // The start of the second tab's id with its first dash (never read as a number).
    QString clash() const { return id(1).left(9).toLower(); }

    // Which tab (from 0) an answer names, -1 when it refused.
    int tabNamed(const QJsonObject &answer) const
    {
        const QString named = answer.value("tabID").toString();
        for (int index = 0; index < tabs.size(); ++index) {
            if (named == id(index))
                return index;
        }
        return -1;
    }
};

// The client reads and the app writes by one rule, so every command reaches the same tab for a
// selector: through the command line and through MCP, a tab's exact title before another tab's
// id start, the whole id in any letter case, a number; a title two tabs share is refused by
// every command. Input and keys leave the selected tab as it was.
TEST_F(OrvexSelectorTest, EveryCommandReachesTheTabItsSelectorNames)
{
    struct Command {
        const char *name;
        QStringList line;        // the command line, before --tab
        QString tool;            // the MCP tool
        QJsonObject arguments;   // its arguments besides the tab
        bool selects;            // the request selects its tab
    };
    const QList<Command> commands{
        {"screen", {"screen", "--json"}, "read_screen", {{"metadata", true}}, false},
        {"history", {"history", "--json"}, "read_history", {{"metadata", true}}, false},
        {"commands", {"commands"}, "read_commands", {}, false},
        {"input", {"input", "--json", "--timeout", "30", "uptime"}, "send_text", {{"text", "uptime"}, {"metadata", true}, {"timeout", 30}}, false},
        {"key", {"key", "--json", "--timeout", "30", "ctrl-c"}, "send_key", {{"key", "ctrl-c"}, {"metadata", true}, {"timeout", 30}}, false},
        {"shortcut", {"shortcut", "--json", "--timeout", "30", "Greet"}, "play_shortcut",
         {{"shortcut", "Greet"}, {"metadata", true}, {"timeout", 30}}, true},
        {"tunnel start", {"tunnel", "--json", "--timeout", "30", "start", "--target-host", "db", "--target-port", "5432", "--local-port", "15432"},
         "start_session_tunnel", {{"targetHost", "db"}, {"targetPort", 5432}, {"localPort", 15432}, {"metadata", true}, {"timeout", 30}}, true},
        {"tunnel stop", {"tunnel", "--json", "--timeout", "30", "stop"}, "stop_session_tunnel", {{"metadata", true}, {"timeout", 30}}, true},
    };
    struct Selector {
        QString text;
        int tab;  // -1: refused
    };
    QList<Selector> selectors{{clash(), 2}, {id(1).toLower(), 1}, {QStringLiteral("2"), 1}, {QStringLiteral("twin"), -1}};
    if (clash().toUpper() != clash())
        selectors.append({clash().toUpper(), 1});

    for (const Selector &selector : selectors) {
        QByteArray session;
        for (qsizetype index = 0; index < commands.size(); ++index) {
            QJsonObject arguments = commands.at(index).arguments;
            arguments.insert("tab", selector.text);
            session += line(toolCall(int(index), commands.at(index).tool, arguments));
        }
        const QList<QJsonObject> answers = mcpAnswers(orvex({"mcp"}, session).out, false);
        ASSERT_EQ(answers.size(), commands.size());
        for (qsizetype index = 0; index < commands.size(); ++index) {
            const Command &command = commands.at(index);
            SCOPED_TRACE(QStringLiteral("%1 --tab %2").arg(command.name, selector.text).toStdString());
            workspace->select(tabs.at(0));
            const ClientRun run = orvex(command.line.mid(0, 1) + QStringList{"--tab", selector.text} + command.line.mid(1));
            const QJsonObject printed = run.json();
            EXPECT_EQ(printed.isEmpty() ? -1 : tabNamed(printed), selector.tab) << run.out.toStdString() << run.err.toStdString();
            if (selector.tab < 0) {
                EXPECT_TRUE(run.err.contains("twin") || printed.value("error").toString().contains("twin"))
                    << run.out.toStdString() << run.err.toStdString();
            }
            const QJsonObject result = answers.at(index).value("result").toObject();
            const QJsonObject reported = result.value("isError").toBool()
                                             ? QJsonObject()
                                             : QJsonDocument::fromJson(resultText(answers.at(index)).toUtf8()).object();
            EXPECT_EQ(reported.isEmpty() ? -1 : tabNamed(reported), selector.tab) << resultText(answers.at(index)).toStdString();
            if (!command.selects) {
                EXPECT_EQ(workspace->selectedID(), tabs.at(0)->id());
            }
        }
    }
}

TEST(CLIInstaller, InstallsAnExecutableRubyScriptOverWhateverIsThere)
{
    QDir(QDir::homePath() + "/.local").removeRecursively();
    EXPECT_FALSE(TidewellCLIInstaller::isInstalled());
    EXPECT_EQ(TidewellCLIInstaller::installPath(), QDir::homePath() + "/.local/bin/orvex");
    EXPECT_EQ(TidewellCLIInstaller::toolsFolderPath(), TerminalToolPaths::rootPath());

    // A folder where the file goes: the write fails and says so.
    ASSERT_TRUE(QDir().mkpath(TidewellCLIInstaller::installPath()));
    QString error;
    EXPECT_FALSE(TidewellCLIInstaller::install(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(TidewellCLIInstaller::isInstalled());
    ASSERT_TRUE(QDir(TidewellCLIInstaller::installPath()).removeRecursively());

    // A plain file that is not executable is not installed; installing (twice) replaces it.
    TestFiles::write(TidewellCLIInstaller::installPath(), "old");
    ::chmod(QFile::encodeName(TidewellCLIInstaller::installPath()).constData(), 0644);
    EXPECT_FALSE(TidewellCLIInstaller::isInstalled());
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(TidewellCLIInstaller::install(&error)) << error.toStdString();
        EXPECT_TRUE(TidewellCLIInstaller::isInstalled());
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(TidewellCLIInstaller::installPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(QDir(QDir::homePath() + "/.local/bin").entryList(QDir::Files | QDir::Hidden), QStringList{"orvex"});
    const QByteArray text = TestFiles::read(TidewellCLIInstaller::installPath());
    EXPECT_TRUE(text.startsWith("#!/usr/bin/env ruby\n# Orvex CLI and MCP bridge.\n# Installed by Orvex. Safe to replace on app updates.\n"));
    EXPECT_EQ(text, TidewellCLIInstaller::scriptText().toUtf8());
    // The version appears once: in the MCP answer.
    EXPECT_EQ(text.count(AppVersion::current), 1);
    EXPECT_FALSE(text.contains("@TIDEWELL_APP_VERSION@"));
}

TEST_F(OrvexClientTest, QueriesReadThePublishedStateAsTheyStand)
{
    host(1)->terminal = {80, 24, QStringLiteral("$ ls\nnotes-été ✓"), QStringLiteral("earlier\n$ ls\nnotes-été ✓\n")};
    tabs.at(1)->beginShellIntegrationCommand("npm install left-pad");
    tabs.at(1)->finishActiveCommandBlock(1, TerminalCommandCompletionSource::shellIntegration);
    tabs.at(1)->beginShellIntegrationCommand("ls -la");
    tabs.at(1)->finishActiveCommandBlock(0, TerminalCommandCompletionSource::shellIntegration);
    tabs.at(1)->beginShellIntegrationCommand("npm test");
    tabs.at(1)->finishActiveCommandBlock(1, TerminalCommandCompletionSource::shellIntegration);
    publish();

    const ClientRun listed = orvex({"tabs"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QJsonArray summaries = listed.json().value("tabs").toArray();
    ASSERT_EQ(summaries.size(), 3);
    EXPECT_EQ(summaries.at(1).toObject().value("id").toString(), id(1));
    EXPECT_EQ(summaries.at(1).toObject().keys().contains("screen"), false);
    EXPECT_EQ(summaries.at(1).toObject().keys().contains("commandBlocks"), false);
    EXPECT_TRUE(listed.out.startsWith("{\n  \"schemaVersion\""));

    // Text, characters not bytes, also without a locale; a line break added.
    EXPECT_EQ(orvex({"screen", "--tab", "2"}).out, QStringLiteral("$ ls\nnotes-été ✓\n"));
    EXPECT_EQ(orvex({"history", "--tab", "02", "--chars", "6"}).out, QStringLiteral("été ✓\n"));
    EXPECT_EQ(orvex({"screen", "-t", "2", "-c", "0"}).out, "\n");
    EXPECT_EQ(orvex({"screen", "-t", "2", "-c", "many"}).out, "\n");
    const QJsonObject document = orvex({"screen", "--tab", "2", "--chars", "0", "--json"}).json();
    EXPECT_EQ(document.value("limit").toInt(-1), 0);
    EXPECT_EQ(document.value("returnedCharacters").toInt(-1), 0);
    EXPECT_TRUE(document.value("truncated").toBool());
    EXPECT_EQ(document.value("textCharacters").toInt(), 16);
    EXPECT_EQ(document.value("tabID").toString(), id(1));

    // Selectors: a number is a position only.
    const ClientRun nine = orvex({"screen", "--tab", "9"});
    EXPECT_EQ(nine.exitCode, 1);
    EXPECT_EQ(nine.err, "No Orvex tab matched \"9\".\n");
    // An id prefix taken with its first dash, which the client can never read as an index (the
    // first eight characters are all digits about once in forty ids); the id in lower case is
    // the same id.
    EXPECT_EQ(orvex({"screen", "--tab", id(1).toLower()}).out, QStringLiteral("$ ls\nnotes-été ✓\n"));
    EXPECT_EQ(orvex({"screen", "--tab", id(1).left(9)}).exitCode, 0);

    // Commands with a query: risk and state filters and text terms.
    const QJsonObject commands = orvex({"commands", "--tab", "2", "--query", "state:error npm", "--chars", "3"}).json();
    EXPECT_EQ(commands.value("commandCount").toInt(), 3);
    QStringList found;
    for (const QJsonValue &block : commands.value("commands").toArray())
        found.append(block.toObject().value("command").toString());
    EXPECT_EQ(found, (QStringList{"npm install left-pad", "npm test"}));
    EXPECT_EQ(commands.value("commandQueryFilters").toObject().value("lifecycle").toArray(), QJsonArray{"failed"});
    EXPECT_EQ(commands.value("commandQueryFilters").toObject().value("text").toArray(), QJsonArray{"npm"});
    EXPECT_EQ(commands.value("outputTailLimit").toInt(), 3);
    const QJsonObject bogus = orvex({"commands", "--tab", "2", "--query", "risk:bogus"}).json();
    EXPECT_EQ(bogus.value("returnedCommandCount").toInt(-1), 0);
    EXPECT_EQ(bogus.value("commandQueryFilters").toObject().value("text").toArray(), QJsonArray{"risk:bogus"});
    const QJsonObject all = orvex({"commands", "--tab", "2"}).json();
    EXPECT_TRUE(all.value("commandQuery").isNull());
    EXPECT_EQ(all.value("returnedCommandCount").toInt(), 3);

    // Nothing published yet: the client says to open the app. The bridge goes first, or it
    // could publish again (its workspace keeps changing) while the client runs.
    bridge.reset();
    QFile::remove(TerminalToolPaths::statePath());
    const ClientRun closed = orvex({"tabs"});
    EXPECT_EQ(closed.exitCode, 1);
    EXPECT_EQ(closed.err, "Orvex is not publishing tool state yet. Open Orvex first.\n");
}

TEST_F(OrvexClientTest, RequestsReachTheTabsThroughTheBridge)
{
    const ClientRun typed = orvex({"input", "--tab", "1", "--timeout", "30", "echo", "hello"});
    EXPECT_EQ(typed.exitCode, 0) << typed.err.toStdString();
    EXPECT_EQ(host(0)->sent, QList<QByteArray>{"echo hello"});
    EXPECT_FALSE(typed.out.isEmpty());
    // The bridge's own selection: a lower-case prefix reaches the tab.
    EXPECT_EQ(orvex({"key", "--tab", id(1).left(8).toLower(), "--timeout", "30", "ctrl-c"}).exitCode, 0);
    EXPECT_EQ(host(1)->sent, QList<QByteArray>{"\x03"});

    const QString folder = makeFolder("work space");
    EXPECT_EQ(orvex({"tab", "--timeout", "30"}).exitCode, 0);
    const ClientRun opened = orvex({"tab", "--timeout", "30", "--json", folder});
    EXPECT_TRUE(opened.json().value("ok").toBool()) << opened.out.toStdString();
    EXPECT_EQ(workspace->tabs().size(), 5);
    EXPECT_EQ(workspace->tabs().last()->launchConfiguration().startDirectory(), folder);

    // Refusals: plain output fails with the bridge's text, --json prints the answer.
    const ClientRun refused = orvex({"ssh", "--timeout", "30", "no", "such", "profile"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, L10n::format("applescript.error.profile_not_found", QStringLiteral("no such profile")) + "\n");
    const ClientRun refusedJson = orvex({"shortcut", "--json", "--timeout", "30", "nothing"});
    EXPECT_EQ(refusedJson.exitCode, 0);
    EXPECT_FALSE(refusedJson.json().value("ok").toBool());
    const ClientRun listed = orvex({"shortcuts", "--timeout", "30"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out, "");

    // Words missing: refused before anything is written.
    const QList<std::pair<QStringList, QString>> missing = {
        {{"input"}, "input requires text."},
        {{"key"}, "key requires a key name, for example enter or ctrl-c."},
        {{"ssh"}, "ssh requires a saved SSH profile name."},
        {{"shortcut"}, "shortcut requires a recorded shortcut title."},
        {{"input", "--timeout", "0", "x"}, "timeout must be positive."},
        {{"input", "--timeout", "soon", "x"}, "timeout must be positive."},
        {{"tunnel", "start", "--target-host", "db", "--local-port", "5432"}, "tunnel start requires --target-port."},
        {{"tunnel", "start", "--bogus", "1"}, "unknown tunnel start option: --bogus"},
        {{"tunnel", "dig"}, "unknown tunnel subcommand: dig"},
        {{"frobnicate"}, "Unknown command: frobnicate"},
    };
    for (const auto &[arguments, message] : missing) {
        const ClientRun run = orvex(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, message + "\n") << arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(requestFiles().isEmpty());

    const ClientRun help = orvex({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Orvex CLI\n\nCommands:\n  orvex tabs\n"));
    EXPECT_TRUE(help.out.endsWith("MCP config example:\n  {\"mcpServers\":{\"orvex\":{\"command\":\"orvex\",\"args\":[\"mcp\"]}}}\n"));
    EXPECT_EQ(orvex({}).out, help.out);
}

TEST_F(OrvexClientTest, TheTokenComesOnlyFromTheKeyring)
{
    // The user's bus found in the runtime folder when the environment names none.
    const ClientRun bare = orvex({"input", "--timeout", "30", "found"}, {}, [](QProcessEnvironment &environment) {
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
    });
    EXPECT_EQ(bare.exitCode, 0) << bare.err.toStdString();
    EXPECT_EQ(host(0)->sent.last(), "found");

    // No keyring to ask: a clear error, nothing sent.
    const ClientRun noBus = orvex({"input", "--timeout", "30", "lost"}, {}, [](QProcessEnvironment &environment) {
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    });
    EXPECT_EQ(noBus.exitCode, 1);
    EXPECT_TRUE(noBus.err.startsWith("The Orvex access token could not be read from the keyring: ")) << noBus.err.toStdString();
    EXPECT_TRUE(requestFiles().isEmpty());

    // Not paired: the request goes out without a token and the bridge refuses it.
    TerminalToolAccess::revoke(TerminalToolAccess::cliClientID());
    const ClientRun unpaired = orvex({"input", "--timeout", "30", "refused"});
    EXPECT_EQ(unpaired.exitCode, 1);
    EXPECT_EQ(unpaired.err, L10n::string("tools.error.access_denied") + "\n");
    EXPECT_EQ(host(0)->sent.last(), "found");
    // Listing needs no token.
    EXPECT_EQ(orvex({"shortcuts", "--timeout", "30", "--json"}).json().value("ok").toBool(), true);
}

TEST_F(OrvexClientTest, WithoutTheBridgeARequestTimesOutAndStaysBehind)
{
    bridge.reset();
    const ClientRun run = orvex({"input", "--timeout", "0.5", "late"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Orvex did not answer the tool request in time.\n");
    const QStringList left = requestFiles();
    ASSERT_EQ(left.size(), 1);
    const QString path = TerminalToolPaths::requestsPath() + "/" + left.first();
    const QJsonObject written = QJsonDocument::fromJson(TestFiles::read(path)).object();
    EXPECT_EQ(written.value("action").toString(), "input");
    EXPECT_EQ(written.value("text").toString(), "late");
    EXPECT_EQ(written.value("timeout").toDouble(), 0.5);
    EXPECT_EQ(written.value("clientID").toString(), "orvex-cli");
    EXPECT_EQ(written.value("authToken").toString().size(), 64);
    EXPECT_EQ(left.first(), written.value("id").toString() + ".json");
    EXPECT_EQ(QFile(path).permissions() & 0x0077, 0);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(TerminalToolPaths::requestsPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(OrvexClientTest, ALinkInPlaceOfAToolFolderIsRefusedAndTheTokenStaysHome)
{
    for (const char *member : {"requests", "responses"}) {
        SCOPED_TRACE(member);
        const QString target = QDir::homePath() + "/elsewhere-" + member;
        ASSERT_TRUE(QDir().mkpath(target));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
        const QString path = TerminalToolPaths::rootPath() + "/" + member;
        ASSERT_TRUE(QDir(path).removeRecursively());
        ASSERT_TRUE(QFile::link(target, path));

        const ClientRun run = orvex({"input", "--timeout", "2", "echo linked"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("symbolic link")) << run.err.toStdString();
        EXPECT_TRUE(QDir(target).isEmpty());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u);
        for (FakeHost *fake : hosts)
            EXPECT_TRUE(fake->sent.isEmpty());
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkdir(path));
    }
}

TEST_F(OrvexClientTest, McpServesTheToolsOverNewlineDelimitedMessages)
{
    host(1)->terminal = {80, 24, QStringLiteral("prompt$ "), QStringLiteral("history")};
    publish();
    QByteArray input;
    input += line(request(1, "initialize", {{"protocolVersion", "2025-06-18"}}));
    input += line(QJsonObject{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
    input += line(QJsonObject{{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", QJsonObject{{"requestId", 9}}}});
    input += line(request(2, "notifications/initialized"));
    input += line(request(3, "ping"));
    input += line(request(4, "tools/list"));
    input += line(toolCall(5, "list_tabs"));
    input += line(toolCall(6, "list_tabs", {{"metadata", true}}));
    input += line(toolCall(7, "read_screen", {{"tab", "2"}, {"chars", 0}}));
    input += line(toolCall(8, "read_screen", {{"tab", "2"}}));
    input += line(toolCall(9, "send_text", {{"tab", "2"}}));
    input += line(toolCall(10, "send_text", {{"tab", "2"}, {"text", "echo mcp\r"}, {"timeout", 30}}));
    input += line(toolCall(11, "no_such_tool"));
    input += line(toolCall(12, "start_session_tunnel", {{"preset", "   "}}));
    input += line(toolCall(13, "list_shortcuts", {{"timeout", 30}}));
    input += line(toolCall(14, "read_screen", {{"tab", "42"}}));
    const ClientRun run = orvex({"mcp"}, input);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QJsonObject> answers = mcpAnswers(run.out, false);
    QList<int> ids;
    for (const QJsonObject &answer : answers) {
        ids.append(answer.value("id").toInt());
        EXPECT_EQ(answer.value("jsonrpc").toString(), "2.0");
    }
    // Notifications without an id get no answer.
    ASSERT_EQ(ids, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));

    const QJsonObject initialized = answers.at(0).value("result").toObject();
    EXPECT_EQ(initialized.value("protocolVersion").toString(), "2024-11-05");
    EXPECT_EQ(initialized.value("serverInfo").toObject().value("name").toString(), "orvex");
    EXPECT_EQ(initialized.value("serverInfo").toObject().value("version").toString(), AppVersion::current);
    EXPECT_EQ(initialized.value("capabilities").toObject().value("tools").toObject(), QJsonObject());
    // A method the server lacks is JSON-RPC's "method not found", which clients test for.
    EXPECT_EQ(answers.at(1).value("error").toObject().value("message").toString(), "Method not found: notifications/initialized");
    EXPECT_EQ(answers.at(1).value("error").toObject().value("code").toInt(), -32601);
    EXPECT_EQ(answers.at(2).value("result").toObject(), QJsonObject());

    const QJsonArray tools = answers.at(3).value("result").toObject().value("tools").toArray();
    QStringList names;
    QStringList required;
    for (const QJsonValue &tool : tools) {
        names.append(tool.toObject().value("name").toString());
        const QJsonObject schema = tool.toObject().value("inputSchema").toObject();
        EXPECT_EQ(schema.value("type").toString(), "object");
        EXPECT_TRUE(schema.value("properties").isObject());
        for (const QJsonValue &key : schema.value("required").toArray())
            required.append(key.toString());
    }
    EXPECT_EQ(names, (QStringList{"list_tabs", "read_screen", "read_history", "read_commands", "create_tab",
                                  "open_ssh_profile", "list_session_tunnels", "start_session_tunnel",
                                  "list_session_tunnel_presets", "stop_session_tunnel", "list_shortcuts",
                                  "play_shortcut", "send_text", "send_key"}));
    EXPECT_EQ(required, (QStringList{"profile", "shortcut", "text", "key"}));

    EXPECT_TRUE(QJsonDocument::fromJson(resultText(answers.at(4)).toUtf8()).isArray());
    EXPECT_EQ(QJsonDocument::fromJson(resultText(answers.at(5)).toUtf8()).object().value("tabs").toArray().size(), 3);
    EXPECT_EQ(resultText(answers.at(6)), "");
    EXPECT_EQ(resultText(answers.at(7)), "prompt$ ");
    // Failures inside a tool are results marked as errors; the server goes on.
    const QJsonObject missingText = answers.at(8).value("result").toObject();
    EXPECT_TRUE(missingText.value("isError").toBool());
    EXPECT_TRUE(missingText.value("content").toArray().at(0).toObject().value("text").toString().contains("text"));
    EXPECT_FALSE(answers.at(9).value("result").toObject().value("isError").toBool());
    EXPECT_EQ(host(1)->sent, QList<QByteArray>{"echo mcp\r"});
    EXPECT_EQ(answers.at(10).value("error").toObject().value("message").toString(), "Unknown tool: no_such_tool");
    EXPECT_EQ(answers.at(10).value("error").toObject().value("code").toInt(), -32602);
    EXPECT_EQ(answers.at(11).value("result").toObject().value("content").toArray().at(0).toObject().value("text").toString(),
              "Session tunnel preset not found:    ");
    EXPECT_TRUE(answers.at(11).value("result").toObject().value("isError").toBool());
    EXPECT_EQ(QJsonDocument::fromJson(resultText(answers.at(12)).toUtf8()).object().value("ok").toBool(), true);
    EXPECT_EQ(resultText(answers.at(13)), "No Orvex tab matched \"42\".");
}

TEST_F(OrvexClientTest, McpAnswersInTheFramingTheClientOpenedWith)
{
    // Header-framed first: every answer framed, a bare line later too.
    QByteArray input = framed(request(1, "initialize")) + framed(request(2, "ping")) + line(toolCall(3, "list_tabs"));
    ClientRun run = orvex({"mcp"}, input);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QList<QJsonObject> answers = mcpAnswers(run.out, true);
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers.at(2).value("id").toInt(), 3);
    EXPECT_TRUE(QJsonDocument::fromJson(resultText(answers.at(2)).toUtf8()).isArray());

    // A bare line first: line answers, also to framed requests; a multi-byte body counted in bytes.
    input = line(request(1, "ping")) + framed(toolCall(2, "read_screen", {{"tab", "Ünïcödé ✓"}}));
    run = orvex({"mcp"}, input);
    answers = mcpAnswers(run.out, false);
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(resultText(answers.at(1)), "No Orvex tab matched \"Ünïcödé ✓\".");

    // Each message in its own framing: a header-framed request among lines is read whole, and
    // answered as the client opened.
    run = orvex({"mcp"}, line(request(1, "ping")) + framed(request(2, "ping")) + line(request(3, "ping")));
    EXPECT_EQ(run.exitCode, 0);
    answers = mcpAnswers(run.out, false);
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers.at(1).value("id").toInt(), 2);
    EXPECT_EQ(answers.at(2).value("id").toInt(), 3);
}

// After a newline-framed request, a line that is no JSON object is one bad message: it gets a
// JSON-RPC error and every request after it its answer (such a line used to open a header
// block that swallowed the requests up to the next empty line).
TEST_F(OrvexClientTest, McpTellsEachMessagesFramingAndRefusesABadLineAlone)
{
    struct Case {
        const char *name;
        QByteArray input;
        int code;
        const char *says;
    };
    const QList<Case> cases{
        {"batch", "[{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}]\n", -32600, "batch"},
        {"null", "null\n", -32600, "not a JSON object"},
        {"string", "\"x\"\n", -32600, "not a JSON object"},
        {"number", "42\n", -32600, "not a JSON object"},
        {"word", "hello\n", -32700, "not valid JSON"},
        {"stray header", "X-Other: 1\n", -32700, "not valid JSON"},
        {"header block ended by a request", "Content-Length: 30\r\n", -32600, "empty line"},
        {"object without a method", "{}\n", -32600, "without a method"},
    };
    QByteArray input = line(request(1, "ping"));
    for (qsizetype i = 0; i < cases.size(); ++i)
        input += cases.at(i).input + line(request(int(10 + i), "ping"));
    const ClientRun run = orvex({"mcp"}, input);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QJsonObject> answers = mcpAnswers(run.out, false);
    ASSERT_EQ(answers.size(), 1 + 2 * cases.size()) << run.out.toStdString();
    EXPECT_EQ(answers.at(0).value("id").toInt(), 1);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        SCOPED_TRACE(c.name);
        const QJsonObject error = answers.at(1 + 2 * i).value("error").toObject();
        EXPECT_TRUE(answers.at(1 + 2 * i).value("id").isNull());
        EXPECT_EQ(error.value("code").toInt(), c.code);
        EXPECT_TRUE(error.value("message").toString().contains(c.says)) << error.value("message").toString().toStdString();
        EXPECT_EQ(answers.at(2 + 2 * i).value("id").toInt(), 10 + i);
        EXPECT_EQ(answers.at(2 + 2 * i).value("result").toObject(), QJsonObject());
    }
}

TEST_F(OrvexClientTest, McpRefusesUnreadableMessagesWithAnErrorAndServesTheNextOne)
{
    const QByteArray oversized(5 * 1024 * 1024, 'a');
    struct Case {
        const char *name;
        QByteArray input;
        int code;
        const char *says;
    };
    const QList<Case> cases{
        {"broken JSON line", "{not json\n", -32700, "not valid JSON"},
        {"line beyond the bound", "{\"a\":\"" + oversized + "\"}\n", -32600, "longer than"},
        {"line that is not UTF-8", "{\"a\":\"\xff\xfe\"}\n", -32700, "not UTF-8"},
        {"non-numeric length", "Content-Length: twelve\r\n\r\n", -32600, "Content-Length: twelve"},
        {"negative length", "Content-Length: -5\r\n\r\n", -32600, "Content-Length"},
        {"length beyond the bound", "Content-Length: " + QByteArray::number(oversized.size()) + "\r\n\r\n" + oversized,
         -32600, "longer than"},
        {"body that is not JSON", "Content-Length: 5\r\n\r\n{nope", -32700, "not valid JSON"},
        {"batch body", "Content-Length: 2\r\n\r\n[]", -32600, "batch"},
    };
    // One session: each unreadable message followed by a ping the server must still answer.
    QByteArray input = framed(request(1, "ping"));
    for (qsizetype i = 0; i < cases.size(); ++i)
        input += cases.at(i).input + framed(request(int(10 + i), "ping"));
    const ClientRun run = orvex({"mcp"}, input);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QJsonObject> answers = mcpAnswers(run.out, true);
    ASSERT_EQ(answers.size(), 1 + 2 * cases.size()) << run.out.left(300).toStdString();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        SCOPED_TRACE(c.name);
        const QJsonObject refusal = answers.at(1 + 2 * i);
        const QJsonObject error = refusal.value("error").toObject();
        EXPECT_TRUE(refusal.value("id").isNull());
        EXPECT_EQ(error.value("code").toInt(), c.code);
        EXPECT_TRUE(error.value("message").toString().contains(c.says)) << error.value("message").toString().toStdString();
        EXPECT_EQ(answers.at(2 + 2 * i).value("id").toInt(), 10 + i);
        EXPECT_EQ(answers.at(2 + 2 * i).value("result").toObject(), QJsonObject());
    }

    // A length far beyond any memory, and a body cut short by the end of input: refused, and
    // the server ends as its input does.
    for (const QByteArray &ending : {QByteArray("Content-Length: 99999999999999999\r\n\r\n{\"jsonrpc\":\"2.0\"}"),
                                     QByteArray("Content-Length: 100\r\n\r\n{\"jsonrpc\":\"2.0\",")}) {
        const ClientRun ended = orvex({"mcp"}, framed(request(1, "ping")) + ending);
        EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
        const QList<QJsonObject> last = mcpAnswers(ended.out, true);
        ASSERT_EQ(last.size(), 2) << ended.out.toStdString();
        EXPECT_TRUE(last.at(1).value("error").isObject());
    }
}

// A header that names the wrong length costs the message it framed and no other: the server
// answers with an error and finds the next message, also when the body runs into the next
// header, when the length is beyond any memory, or when requests on lines follow.
TEST_F(OrvexClientTest, McpFindsTheNextMessageAfterAWrongLength)
{
    const QByteArray body = QJsonDocument(request(1, "ping")).toJson(QJsonDocument::Compact);
    const auto header = [](qint64 length) { return "Content-Length: " + QByteArray::number(length) + "\r\n\r\n"; };
    struct Case {
        const char *name;
        QByteArray input;
        bool framed;
        int code;
    };
    const QList<Case> cases{
        {"5 bytes short", header(body.size() - 5) + body + framed(request(2, "ping")) + framed(request(3, "ping")), true, -32700},
        {"5 bytes long", header(body.size() + 5) + body + framed(request(2, "ping")) + framed(request(3, "ping")), true, -32700},
        {"5 MB announced", header(5000000) + body + framed(request(2, "ping")) + framed(request(3, "ping")), true, -32600},
        {"beyond memory", header(99999999999) + body + framed(request(2, "ping")) + framed(request(3, "ping")), true, -32600},
        {"lines after a long length", header(200) + body + "\n" + line(request(2, "ping")) + line(request(3, "ping")), true,
         -32700},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ClientRun run = orvex({"mcp"}, c.input);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QList<QJsonObject> answers = mcpAnswers(run.out, c.framed);
        ASSERT_EQ(answers.size(), 3) << run.out.toStdString();
        EXPECT_TRUE(answers.at(0).value("id").isNull());
        EXPECT_EQ(answers.at(0).value("error").toObject().value("code").toInt(), c.code);
        EXPECT_EQ(answers.at(1).value("id").toInt(), 2);
        EXPECT_EQ(answers.at(2).value("id").toInt(), 3);
    }
}

// A client that announced more than it sent and waits for an answer gets one, and the server
// reads its next request; so does one whose length was refused unread.
TEST_F(OrvexClientTest, McpAnswersAClientWaitingOnABodyShorterThanItsLength)
{
    QProcess process;
    process.start(TidewellCLIInstaller::installPath(), {"mcp"});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray output;
    const auto answerTo = [&](const QByteArray &input) {
        process.write(input);
        output.clear();
        const bool answered = waitFor([&] {
            output += process.readAllStandardOutput();
            return !mcpAnswers(QString::fromUtf8(output), true).isEmpty();
        });
        return answered ? mcpAnswers(QString::fromUtf8(output), true).constFirst() : QJsonObject();
    };
    const QByteArray body = QJsonDocument(request(1, "ping")).toJson(QJsonDocument::Compact);
    EXPECT_EQ(answerTo("Content-Length: 200\r\n\r\n" + body).value("error").toObject().value("code").toInt(), -32700);
    EXPECT_EQ(answerTo(framed(request(2, "ping"))).value("id").toInt(), 2);
    EXPECT_EQ(answerTo("Content-Length: 99999999999\r\n\r\n" + body).value("error").toObject().value("code").toInt(), -32600);
    EXPECT_EQ(answerTo(framed(request(3, "ping"))).value("id").toInt(), 3);
    process.closeWriteChannel();
    EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }));
}

// A client that waited on a body shorter than its length and then goes on with lines of JSON
// (the first one right after the short body, with no line break between them) has each of
// them answered, in order.
TEST_F(OrvexClientTest, McpAnswersEveryLineAfterABodyShorterThanItsLength)
{
    QProcess process;
    process.start(TidewellCLIInstaller::installPath(), {"mcp"});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray output;
    const auto answersAfter = [&](const QByteArray &input, qsizetype count) {
        process.write(input);
        waitFor([&] {
            output += process.readAllStandardOutput();
            return mcpAnswers(QString::fromUtf8(output), true).size() >= count;
        });
        return mcpAnswers(QString::fromUtf8(output), true);
    };
    const QByteArray body = QJsonDocument(request(5, "ping")).toJson(QJsonDocument::Compact);
    const QList<QJsonObject> refused = answersAfter("Content-Length: 200\r\n\r\n" + body, 1);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.at(0).value("error").toObject().value("code").toInt(), -32700);
    const QList<QJsonObject> answers = answersAfter(line(request(6, "ping")) + line(request(7, "ping")) + line(request(8, "ping")), 4);
    QList<int> ids;
    for (const QJsonObject &answer : answers.mid(1))
        ids.append(answer.value("id").toInt());
    EXPECT_EQ(ids, (QList<int>{6, 7, 8})) << output.toStdString();
    process.closeWriteChannel();
    EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(mcpAnswers(QString::fromUtf8(output + process.readAllStandardOutput()), true).size() == 4);
}

// Parameters of the wrong kind are JSON-RPC's "invalid params", never the server's own error text.
TEST_F(OrvexClientTest, McpRefusesParametersOfTheWrongKind)
{
    QByteArray input = line(QJsonObject{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", "x"}});
    input += line(request(2, "tools/call", {{"arguments", QJsonObject()}}));
    input += line(request(3, "tools/call", {{"name", "list_tabs"}, {"arguments", "x"}}));
    const ClientRun run = orvex({"mcp"}, input);
    const QList<QJsonObject> answers = mcpAnswers(run.out, false);
    ASSERT_EQ(answers.size(), 3) << run.out.toStdString();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answers.at(i).value("id").toInt(), i + 1);
        const QJsonObject error = answers.at(i).value("error").toObject();
        EXPECT_EQ(error.value("code").toInt(), -32602);
        EXPECT_FALSE(error.value("message").toString().contains("undefined method"));
    }
}

TEST_F(OrvexClientTest, TunnelPresetsArePublishedAndStartARequestWithTheirPorts)
{
    workspace->recordSessionTunnelPresetUse({QStringLiteral("Staging DB"), QStringLiteral("db.staging"), 5432, 15432});
    publish();
    const QJsonArray presets = orvex({"tunnel", "presets"}).json().value("sessionTunnelPresets").toArray();
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets.at(0).toObject().value("name").toString(), "Staging DB");
    EXPECT_EQ(orvex({"tunnels"}).json().value("sessionTunnels").toArray(), QJsonArray());

    // A preset found by name, ignoring case, gives its host and ports; "name" null names none.
    bridge.reset();
    const QByteArray input = line(toolCall(1, "start_session_tunnel",
                                           {{"preset", " staging db "}, {"targetPort", 1}, {"localPort", 2},
                                            {"name", QJsonValue::Null}, {"tab", "2"}, {"timeout", 0.5}}));
    const ClientRun run = orvex({"mcp"}, input);
    const QList<QJsonObject> answers = mcpAnswers(run.out, false);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(resultText(answers.at(0)), "Orvex did not answer the tool request in time.");
    const QStringList left = requestFiles();
    ASSERT_EQ(left.size(), 1);
    const QJsonObject written = QJsonDocument::fromJson(TestFiles::read(TerminalToolPaths::requestsPath() + "/" + left.first())).object();
    EXPECT_EQ(written.value("action").toString(), "start_session_tunnel");
    EXPECT_EQ(written.value("targetHost").toString(), "db.staging");
    EXPECT_EQ(written.value("targetPort").toInt(), 5432);
    EXPECT_EQ(written.value("localPort").toInt(), 15432);
    EXPECT_EQ(written.value("tab").toString(), "2");
    EXPECT_FALSE(written.contains("tunnelName"));
}

}  // namespace
