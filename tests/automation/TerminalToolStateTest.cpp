#include "AutomationTestPrinters.h"
#include "DiagnosticBlocks.h"
#include "SessionTestDoubles.h"

#include "automation/TerminalToolState.h"
#include "session/TerminalToolSessionTunnelSnapshot.h"
#include "session/TerminalToolTabSnapshot.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace DiagnosticBlocks;

QJsonObject tabJson(HostedSession &tab, const TerminalToolTabSnapshot::Terminal &terminal = {},
                    qsizetype limit = 240000)
{
    tab.fakeHost().terminal = terminal;
    return tab.fakeHost().toolTabSnapshot(1, true, limit).toJson();
}

void addBlocks(TerminalSession &session, const QList<TerminalCommandBlock> &blocks)
{
    // The session's own way in: the start and end reports of a shell.
    for (const TerminalCommandBlock &block : blocks) {
        session.beginShellIntegrationCommand(block.command);
        if (block.exitCode)
            session.finishActiveCommandBlock(*block.exitCode, TerminalCommandCompletionSource::shellIntegration);
    }
}

TEST(TerminalToolState, ATabPublishesItsTerminalAndItsNewestFiftyBlocksOldestFirst)
{
    HostedSession tab;
    QList<TerminalCommandBlock> blocks;
    for (int i = 0; i < 120; ++i)
        blocks.append(finished(QStringLiteral("echo %1").arg(i), i % 3 == 0 ? 1 : 0, {}, i));
    addBlocks(tab.session, blocks);
    tab.session.beginShellIntegrationCommand(QStringLiteral("sleep 30"));
    const QJsonObject json = tabJson(tab, {80, 24, QStringLiteral("$ ls\nfile"), QStringLiteral("history\n$ ls\nfile")});

    EXPECT_EQ(json.value("id").toString(), tab.session.id().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(json.value("index").toInt(), 1);
    EXPECT_TRUE(json.value("isSelected").toBool());
    EXPECT_EQ(json.value("state").toString(), "running");
    EXPECT_EQ(json.value("columns").toInt(), 80);
    EXPECT_EQ(json.value("rows").toInt(), 24);
    EXPECT_EQ(json.value("screen").toString(), "$ ls\nfile");
    EXPECT_EQ(json.value("history").toString(), "history\n$ ls\nfile");
    EXPECT_FALSE(json.contains("sessionTunnelStatus"));
    EXPECT_FALSE(json.contains("currentDirectory")) << "absent, never null";

    const QJsonArray published = json.value("commandBlocks").toArray();
    ASSERT_EQ(published.size(), 50);
    EXPECT_EQ(published.first().toObject().value("command").toString(), "echo 71");
    EXPECT_EQ(published.at(46).toObject().value("command").toString(), "echo 117");
    const QJsonObject runningBlock = published.last().toObject();
    EXPECT_EQ(runningBlock.value("command").toString(), "sleep 30");
    EXPECT_EQ(runningBlock.value("commandLifecycleState").toString(), "running");
    for (const char *key : {"endedAt", "exitCode", "durationMilliseconds", "completionSource"})
        EXPECT_FALSE(runningBlock.contains(key)) << key;
    EXPECT_TRUE(runningBlock.value("commandBoundaryReasons").toArray().contains("command_still_running"));
    const QJsonObject failedBlock = published.at(1).toObject();  // echo 72
    EXPECT_EQ(failedBlock.value("exitCode").toInt(), 1);
    EXPECT_EQ(failedBlock.value("commandLifecycleState").toString(), "failed");
    EXPECT_EQ(failedBlock.value("commandStartSource").toString(), "shellIntegration");
    EXPECT_EQ(failedBlock.value("commandRiskLevel").toString(), "read_only");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(failedBlock.value("startedAt").toString())
                    .hasMatch());

    const QJsonObject diagnostics = json.value("commandDiagnostics").toObject();
    EXPECT_EQ(diagnostics.value("schemaVersion").toInt(), 1);
    EXPECT_EQ(diagnostics.value("failedCommandCount").toInt(), 16) << "the failures among the 50 published blocks";
    // Identifiers of the diagnosis are those of the published blocks, in the same upper case.
    QStringList failedIDs;
    for (const QJsonValue block : published) {
        if (block.toObject().value("commandLifecycleState") == "failed")
            failedIDs.append(block.toObject().value("id").toString());
    }
    EXPECT_TRUE(failedIDs.contains(diagnostics.value("latestFailedCommandID").toString()));
}

TEST(TerminalToolState, EveryPublishedTextIsMasked)
{
    HostedSession tab;
    tab.session.setTitle(QStringLiteral("deploy GITHUB_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123"));
    const QString secret = QStringLiteral("export API_KEY=sk-live-abcdefghijklmnopqrstuvwx");
    addBlocks(tab.session, {failed(QStringLiteral("curl -H 'Authorization: Bearer abc.def.ghi' https://x"), {}, 1)});
    const QJsonObject json =
        tabJson(tab, {80, 24, QStringLiteral("$ ") + secret, QStringLiteral("before\n$ ") + secret + QStringLiteral("\nafter")});
    const QByteArray text = QJsonDocument(json).toJson();
    for (const char *leak : {"ghp_abcdefghijklmnopqrstuvwxyz0123", "sk-live-abcdefghijklmnopqrstuvwx", "abc.def.ghi"})
        EXPECT_FALSE(text.contains(leak)) << leak;
    EXPECT_TRUE(json.value("screen").toString().contains("[REDACTED]"));
    EXPECT_TRUE(json.value("history").toString().startsWith("before\n$ export API_KEY=[REDACTED]"));
    EXPECT_TRUE(json.value("commandBlocks").toArray().at(0).toObject().value("command").toString().contains("[REDACTED]"));
}

TEST(TerminalToolState, TheHistoryKeepsItsNewestCharactersByWhatTheEyeCounts)
{
    HostedSession tab;
    // 300000 characters, each an e with a combining accent (two code units).
    QString history;
    for (int i = 0; i < 300000; ++i)
        history += i < 60000 ? QStringLiteral("x") : QStringLiteral("e\u0301");
    const QString published = tabJson(tab, {0, 0, {}, history}).value("history").toString();
    EXPECT_EQ(published.size(), 480000);
    EXPECT_TRUE(published.startsWith(QStringLiteral("e\u0301")));
    EXPECT_EQ(tabJson(tab, {0, 0, {}, QStringLiteral("ten chars!")}, 240000).value("history").toString(), "ten chars!");
    EXPECT_EQ(tabJson(tab, {0, 0, {}, QStringLiteral("abcdef")}, 3).value("history").toString(), "def");
}

TEST(TerminalToolState, TheDocumentNamesTheAppTheSelectionAndEveryTab)
{
    TerminalToolState state;
    state.version = QStringLiteral("1.2.3");
    state.snapshotSequence = 7;
    state.updatedAt = epoch;
    const QJsonObject empty = QJsonDocument::fromJson(state.encoded()).object();
    EXPECT_EQ(empty.keys(), (QStringList{"app", "schemaVersion", "sessionTunnelPresets", "snapshotSequence", "tabs",
                                         "updatedAt", "version"}));
    EXPECT_EQ(empty.value("app").toString(), "Orvex");
    EXPECT_EQ(empty.value("updatedAt").toString(), "2026-03-01T09:30:00Z");
    EXPECT_TRUE(empty.value("tabs").toArray().isEmpty());

    HostedSession tab;
    state.selectedTabID = tab.session.id();
    state.tabs.append(tab.fakeHost().toolTabSnapshot(1, true, 240000));
    const QByteArray encoded = state.encoded();
    EXPECT_TRUE(encoded.contains("\n    ")) << "pretty-printed";
    EXPECT_FALSE(encoded.contains("null"));
    const QJsonObject document = QJsonDocument::fromJson(encoded).object();
    EXPECT_EQ(document.value("selectedTabID").toString(), document.value("tabs").toArray().at(0).toObject().value("id").toString());
}

}  // namespace

namespace {

TEST(TerminalToolState, TunnelEndpointsNamesAndFailuresArePublishedAsTheyRead)
{
    struct Case {
        SessionTunnelConfiguration configuration;
        const char *name;
        const char *local;
        const char *remote;
    };
    const QList<Case> cases{
        {{QStringLiteral(" web "), QStringLiteral("::1"), 22, 8080}, "web", "127.0.0.1:8080", "[::1]:22"},
        {{QString(), QStringLiteral("[::1]"), 22, 2222}, "Session Tunnel", "127.0.0.1:2222", "[::1]:22"},
        {{QStringLiteral("db"), QStringLiteral(" db.internal\n"), 5432, 15432}, "db", "127.0.0.1:15432", "db.internal:5432"},
    };
    for (const Case &c : cases) {
        SessionTunnelStatus status = SessionTunnelStatus::starting(c.configuration);
        status.phase = SessionTunnelPhase::failed;
        status.errorMessage = QStringLiteral("the helper ended");
        const QJsonObject json = TerminalToolSessionTunnelSnapshot{status}.toJson();
        EXPECT_EQ(json.value("name").toString(), QString::fromUtf8(c.name));
        EXPECT_EQ(json.value("localEndpoint").toString(), QString::fromUtf8(c.local));
        EXPECT_EQ(json.value("remoteEndpoint").toString(), QString::fromUtf8(c.remote));
        EXPECT_EQ(json.value("targetHost").toString(), c.configuration.targetHost) << "stored as it is";
        EXPECT_EQ(json.value("phase").toString(), "failed");
        EXPECT_FALSE(json.value("occupiesTerminal").toBool());
        EXPECT_EQ(json.value("errorMessage").toString(), "the helper ended");
        EXPECT_FALSE(json.contains("startedAt"));
        EXPECT_TRUE(json.value("clients").toArray().isEmpty());
    }
}

}  // namespace
