// The installed client against the real application under Xvfb with real bash tabs: Ruby runs
// the command line, and the official MCP TypeScript SDK (run by node) talks to its MCP server.
#include "AutomationAppFixture.h"
#include "AutomationTestPrinters.h"
#include "TestFiles.h"
#include "TestKeyring.h"
#include "TestPorts.h"

#include "automation/TerminalToolAccess.h"
#include "automation/TerminalToolPaths.h"
#include "automation/TidewellCLIInstaller.h"
#include "platform/AppPaths.h"
#include "preferences/AppVersion.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace OrvexAppTestCases {

constexpr int patienceMs = 60000;

struct ClientRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ClientRun execute(const QString &program, const QStringList &arguments, const QString &workingDirectory = {})
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(3 * patienceMs))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class OrvexAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestKeyring::isRunning()) << "no Secret Service on the session bus";
        ASSERT_FALSE(m_xvfb.display().isEmpty()) << "Xvfb did not start";
        TestFiles::write(AppPaths::defaultsFile(), R"({"tools.writeEnabled": true})");
        ASSERT_TRUE(TerminalToolAccess::pair(TerminalToolAccess::cliClientID()));
        QString error;
        ASSERT_TRUE(TidewellCLIInstaller::install(&error)) << error.toStdString();
        startApp(m_app, m_xvfb.display());
        ASSERT_TRUE(m_app.waitForStarted());
        // The first tab's shell is up once the state names it.
        ASSERT_TRUE(QTest::qWaitFor([] {
            const QJsonArray tabs = QJsonDocument::fromJson(TestFiles::read(TerminalToolPaths::statePath())).object().value("tabs").toArray();
            return tabs.size() == 1 && tabs.at(0).toObject().value("shellName").toString() == "bash";
        }, patienceMs));
    }

    void TearDown() override
    {
        stopApp(m_app);
        TerminalToolAccess::revoke(TerminalToolAccess::cliClientID());
    }

    static ClientRun orvex(const QStringList &arguments) { return execute(TidewellCLIInstaller::installPath(), arguments); }

    // Polls a query until its output holds the text.
    static bool shows(const QStringList &arguments, const QString &text)
    {
        return QTest::qWaitFor([&] { return orvex(arguments).out.contains(text); }, patienceMs);
    }

    XvfbDisplay m_xvfb;
    QProcess m_app;
};

TEST_F(OrvexAppTest, TheCommandLineDrivesRealBashTabs)
{
    const ClientRun typed = orvex({"input", "--timeout", "20", "echo cli-$((6*7))"});
    ASSERT_EQ(typed.exitCode, 0) << typed.err.toStdString();
    ASSERT_EQ(orvex({"key", "--timeout", "20", "enter"}).exitCode, 0);
    EXPECT_TRUE(shows({"history", "--chars", "400"}, "cli-42\n"));
    EXPECT_TRUE(shows({"screen"}, "cli-42"));
    // The finished command as a block, found by its state and text.
    ASSERT_TRUE(shows({"commands", "--query", "state:ok cli"}, "\"returnedCommandCount\": 1"));
    const QJsonObject commands = QJsonDocument::fromJson(orvex({"commands", "--query", "state:ok cli"}).out.toUtf8()).object();
    const QJsonObject block = commands.value("commands").toArray().at(0).toObject();
    EXPECT_EQ(block.value("command").toString(), "echo cli-$((6*7))");
    EXPECT_EQ(block.value("commandLifecycleState").toString(), "succeeded");
    EXPECT_TRUE(block.value("outputTail").toString().contains("cli-42"));

    // A second tab, then input to it by number; Ctrl-C ends its sleep.
    ASSERT_EQ(orvex({"tab", "--timeout", "20"}).exitCode, 0);
    ASSERT_TRUE(shows({"tabs"}, "\"index\": 2"));
    ASSERT_TRUE(QTest::qWaitFor([] { return orvex({"input", "--tab", "2", "--timeout", "20", "sleep 600\r"}).exitCode == 0; },
                                patienceMs));
    ASSERT_TRUE(shows({"commands", "--tab", "2", "--query", "state:running"}, "sleep 600"));
    EXPECT_EQ(orvex({"key", "--tab", "2", "--timeout", "20", "ctrl-c"}).exitCode, 0);
    EXPECT_TRUE(shows({"commands", "--tab", "2", "--query", "state:interrupted"}, "sleep 600"));

    // Refusals come back as the app's text with status 1.
    const ClientRun unknown = orvex({"key", "--timeout", "20", "f13"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_FALSE(unknown.err.isEmpty());
    TerminalToolAccess::revoke(TerminalToolAccess::cliClientID());
    const ClientRun unpaired = orvex({"input", "--timeout", "20", "echo never"});
    EXPECT_EQ(unpaired.exitCode, 1);
    EXPECT_TRUE(unpaired.err.startsWith("Access denied")) << unpaired.err.toStdString();
}

// The published tunnel list (what `orvex tunnels` and the MCP tool read) as JSON.
QJsonArray publishedTunnels()
{
    return QJsonDocument::fromJson(execute(TidewellCLIInstaller::installPath(), {"tunnels"}).out.toUtf8())
        .object()
        .value("sessionTunnels")
        .toArray();
}

QString selectedTabIndex()
{
    const QJsonArray tabs = QJsonDocument::fromJson(TestFiles::read(TerminalToolPaths::statePath())).object().value("tabs").toArray();
    for (const QJsonValue &tab : tabs) {
        if (tab.toObject().value("isSelected").toBool())
            return QString::number(tab.toObject().value("index").toInt());
    }
    return {};
}

TEST_F(OrvexAppTest, ATunnelStartedFromTheCommandLineSelectsItsTabAndIsPublishedLive)
{
    // A web server on this machine, which is the remote one of the bash tab.
    QTemporaryDir served;
    QByteArray file(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char((i * 7919) >> 3);
    TestFiles::write(served.filePath("file.bin"), file);
    QProcess web;
    const quint16 webPort = TestPorts::startListening(
        web, "python3", {"-m", "http.server", "{port}", "--bind", "127.0.0.1", "--directory", served.path()});
    ASSERT_NE(webPort, 0);

    ASSERT_EQ(orvex({"tab", "--timeout", "20"}).exitCode, 0);
    ASSERT_TRUE(shows({"tabs"}, "\"index\": 2"));
    ASSERT_TRUE(QTest::qWaitFor([] { return selectedTabIndex() == "2"; }, patienceMs));
    // The first tab's shell waits at its prompt.
    ASSERT_TRUE(QTest::qWaitFor([] { return orvex({"input", "--tab", "1", "--timeout", "20", "echo up-$((3*3))\r"}).exitCode == 0; },
                                patienceMs));
    ASSERT_TRUE(shows({"history", "--tab", "1", "--chars", "400"}, "up-9\n"));
    ASSERT_TRUE(QTest::qWaitFor([] { return orvex({"input", "--tab", "2", "--timeout", "20", " "}).exitCode == 0; }, patienceMs));
    ASSERT_TRUE(QTest::qWaitFor([] { return selectedTabIndex() == "2"; }, patienceMs));

    const quint16 localPort = TestPorts::forServer();
    const ClientRun started = orvex({"tunnel", "start", "--tab", "1", "--timeout", "20", "--target-host", "127.0.0.1",
                                     "--target-port", QString::number(webPort), "--local-port", QString::number(localPort)});
    ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return selectedTabIndex() == "1"; }, patienceMs));
    // The published status follows the tunnel as it comes up and carries the file.
    ASSERT_TRUE(QTest::qWaitFor([] {
        const QJsonArray tunnels = publishedTunnels();
        return tunnels.size() == 1 && tunnels.at(0).toObject().value("phase").toString() == "running";
    }, patienceMs)) << orvex({"tunnels"}).out.toStdString();
    QTemporaryDir work;
    const ClientRun curl = execute("curl", {"-sS", "--fail", "--max-time", "120", "-o", work.filePath("file.bin"),
                                            QStringLiteral("http://127.0.0.1:%1/file.bin").arg(localPort)});
    ASSERT_EQ(curl.exitCode, 0) << curl.err.toStdString();
    EXPECT_EQ(TestFiles::read(work.filePath("file.bin")), file);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QJsonObject tunnel = publishedTunnels().at(0).toObject();
        return tunnel.value("downloadedBytes").toInteger() >= file.size() && tunnel.value("clientCount").toInt() == 0;
    }, patienceMs)) << orvex({"tunnels"}).out.toStdString();

    // Stopping it selects its tab too (from a new tab, which is selected); the tunnel then
    // leaves the list.
    ASSERT_EQ(orvex({"tab", "--timeout", "20"}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return selectedTabIndex() == "3"; }, patienceMs));
    const ClientRun stopped = orvex({"tunnel", "stop", "--tab", "1", "--timeout", "20"});
    ASSERT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return selectedTabIndex() == "1"; }, patienceMs));
    EXPECT_TRUE(QTest::qWaitFor([] { return publishedTunnels().isEmpty(); }, patienceMs)) << orvex({"tunnels"}).out.toStdString();
    web.kill();
    web.waitForFinished();
}

// The published tab at a position from 1.
QJsonObject publishedTab(int index)
{
    return QJsonDocument::fromJson(TestFiles::read(TerminalToolPaths::statePath())).object().value("tabs").toArray().at(index - 1).toObject();
}

// A user types a line in the third tab; halfway, a tool sends a line to the second. The tool's
// line runs in the second tab, and the rest of what the user types stays in the third, which
// stays selected.
TEST_F(OrvexAppTest, AToolsInputLeavesTheUsersTypingInTheirTab)
{
    for (int tab = 2; tab <= 3; ++tab) {
        ASSERT_EQ(orvex({"tab", "--timeout", "20"}).exitCode, 0);
        ASSERT_TRUE(QTest::qWaitFor([tab] { return publishedTab(tab).value("shellName").toString() == "bash"; }, patienceMs));
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return selectedTabIndex() == "3"; }, patienceMs));
    const QString window = m_xvfb.shownWindows(m_app).value(0);
    ASSERT_FALSE(window.isEmpty());
    m_xvfb.run("xdotool", {"windowfocus", "--sync", window});

    m_xvfb.run("xdotool", {"type", "--delay", "20", "echo user-starts-typing-in-tab3 "});
    ASSERT_TRUE(shows({"screen", "--tab", "3"}, "echo user-starts-typing-in-tab3"));
    const ClientRun sent = orvex({"input", "--tab", "2", "--timeout", "20", "echo tool-$((6*7))\r"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    m_xvfb.run("xdotool", {"type", "--delay", "20", "and-continues"});
    m_xvfb.run("xdotool", {"key", "Return"});

    EXPECT_TRUE(shows({"history", "--tab", "3"}, "\nuser-starts-typing-in-tab3 and-continues\n"));
    EXPECT_TRUE(shows({"history", "--tab", "2"}, "\ntool-42\n"));
    EXPECT_FALSE(orvex({"history", "--tab", "2"}).out.contains("continues"));
    EXPECT_EQ(selectedTabIndex(), "3");
}

// Runs the client's MCP server over the given requests, one line each; its answers' texts.
QStringList mcpTexts(const QList<QJsonObject> &calls)
{
    QProcess process;
    process.start(TidewellCLIInstaller::installPath(), {"mcp"});
    for (const QJsonObject &call : calls)
        process.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + "\n");
    process.closeWriteChannel();
    if (!process.waitForFinished(3 * patienceMs))
        return {};
    QStringList texts;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QJsonObject result = QJsonDocument::fromJson(line).object().value("result").toObject();
        if (!result.isEmpty())
            texts.append(result.value("content").toArray().at(0).toObject().value("text").toString());
    }
    return texts;
}

QJsonObject mcpToolCall(int id, const QString &name)
{
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", QJsonObject{{"name", name}}}};
}

QString busProperty(const QString &path, const QString &interface, const QString &name)
{
    return execute("gdbus", {"call", "--session", "--timeout", "10", "--dest", "app.tidewell.Tidewell", "--object-path", path,
                             "--method", "org.freedesktop.DBus.Properties.Get", interface, name})
        .out;
}

// Secrets the terminal wrapped at the tab's right edge leave masked whole by every channel that
// hands out its text: the state file, the command line and MCP that read it, and the bus.
TEST_F(OrvexAppTest, SecretsWrappedAtTheEdgeLeaveMaskedEverywhere)
{
    const QJsonObject tab =
        QJsonDocument::fromJson(TestFiles::read(TerminalToolPaths::statePath())).object().value("tabs").toArray().at(0).toObject();
    const int columns = tab.value("columns").toInt();
    ASSERT_GE(columns, 60);
    // The shell puts each secret together, so only its output holds it whole: "DB_PASS" ends
    // the first row, and the cloud secret key is cut after its first 14 characters.
    const QString typed =
        QStringLiteral("p=abc; q=def; k=wJalrXUtn; printf '%*s%s\\n%*s%s\\n' %1 '' \"DB_PASSWORD=${p}123 and password=${q}456\" "
                       "%2 '' \"AWS_SECRET_ACCESS_KEY=${k}FEMI/K7MD\"\"ENG/bPxRfiCYEXAMPLEKEY done-$((6*7))\"\r")
            .arg(columns - 7)
            .arg(columns - 36);
    ASSERT_EQ(orvex({"input", "--timeout", "20", typed}).exitCode, 0);
    // The history is the tab's last capture, which may come after the screen's.
    for (const char *query : {"commands", "screen", "history"})
        ASSERT_TRUE(shows({query}, "done-42")) << query;

    const QStringList secrets{"abc123", "def456", "wJalrXUtnFEMI", "K7MDENG"};
    QString tabPath;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        static const QRegularExpression path("'(/app/tidewell/Tidewell/tabs/[A-Z0-9_]+)'");
        tabPath = path.match(busProperty("/app/tidewell/Tidewell", "app.tidewell.Tidewell", "Tabs")).captured(1);
        return !tabPath.isEmpty();
    }, patienceMs));
    const QStringList mcp = mcpTexts({mcpToolCall(1, "read_screen"), mcpToolCall(2, "read_history"), mcpToolCall(3, "read_commands")});
    ASSERT_EQ(mcp.size(), 3);
    const QList<std::pair<const char *, QString>> channels{
        {"state file", QString::fromUtf8(TestFiles::read(TerminalToolPaths::statePath()))},
        {"orvex screen", orvex({"screen"}).out},
        {"orvex history", orvex({"history"}).out},
        {"orvex commands", orvex({"commands"}).out},
        {"MCP read_screen", mcp.at(0)},
        {"MCP read_history", mcp.at(1)},
        {"MCP read_commands", mcp.at(2)},
        {"bus ScreenContents", busProperty(tabPath, "app.tidewell.Tidewell.Tab", "ScreenContents")},
        {"bus HistoryContents", busProperty(tabPath, "app.tidewell.Tidewell.Tab", "HistoryContents")},
        {"bus CommandRecords", busProperty(tabPath, "app.tidewell.Tidewell.Tab", "CommandRecords")},
    };
    for (const auto &[name, text] : channels) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(text.contains("done-42")) << text.toStdString();
        EXPECT_TRUE(text.contains("[REDACTED]")) << text.toStdString();
        for (const QString &secret : secrets)
            EXPECT_FALSE(text.contains(secret)) << secret.toStdString() << " in " << text.toStdString();
    }
    // On the screen the rows stay where the terminal cut them.
    EXPECT_TRUE(orvex({"screen"}).out.contains("DB_PASS\nWORD=[REDACTED] and password=[REDACTED]"))
        << orvex({"screen"}).out.toStdString();
}

TEST_F(OrvexAppTest, TheOfficialMcpClientDrivesRealBashTabs)
{
    const QString client = TestEnvironment::binaryPath("../mcp-client/client.mjs");
    if (!QFileInfo::exists(client))
        GTEST_SKIP() << "the official MCP SDK is not installed (configure with -DTIDEWELL_MCP_SDK_TEST=ON)";
    const ClientRun run = execute("node", {client, TidewellCLIInstaller::installPath(), "mcp"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(report.value("server").toObject().value("name").toString(), "orvex");
    EXPECT_EQ(report.value("server").toObject().value("version").toString(), AppVersion::current);
    EXPECT_TRUE(report.value("capabilities").toObject().contains("tools"));
    EXPECT_TRUE(report.value("ping").toBool());
    EXPECT_EQ(report.value("tools").toArray().size(), 14);
    EXPECT_EQ(report.value("tabs").toArray().at(0).toObject().value("shellName").toString(), "bash");
    EXPECT_FALSE(report.value("sent").toObject().value("isError").toBool()) << run.out.toStdString();
    EXPECT_TRUE(report.value("history").toString().contains("mcp-42\n")) << run.out.toStdString();
    EXPECT_TRUE(report.value("missing").toObject().value("isError").toBool());
}

}  // namespace OrvexAppTestCases
