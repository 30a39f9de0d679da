// The bridge against a remote end played by the test: the bootstrap, the frames, the local
// listener and its channels, and every way a tunnel ends.
#include "BridgeHarness.h"
#include "TestPorts.h"

#include "platform/L10n.h"
#include "tunnel/SessionTunnelRemoteHelper.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTcpServer>

namespace {

using namespace std::chrono_literals;

class SessionTunnelBridgeTest : public ::testing::Test
{
protected:
    SessionTunnelBridge::Options options(std::optional<SessionTunnelBundledHelper::Artifact> artifact = std::nullopt)
    {
        SessionTunnelBridge::Options result;
        result.probeDelay = 10ms;
        result.stopGrace = 500ms;
        result.bundledHelperArtifact = [artifact](SessionTunnelHelperPlatform) { return artifact; };
        return result;
    }
    std::unique_ptr<BridgeHarness> started(SessionTunnelBridge::Options bridgeOptions)
    {
        // A test running beside this one can take the chosen port between its choice and the
        // bridge's listen (start returns once the listener is up or the tunnel has ended): such
        // a start is made again on another port, unless the test took the port itself.
        for (;;) {
            auto harness = std::make_unique<BridgeHarness>(configuration, bridgeOptions);
            harness->bridge().start();
            if (!harness->finished || portTakenOnPurpose)
                return harness;
            port = TestPorts::forServer();
            configuration.localPort = port;
        }
    }
    std::unique_ptr<BridgeHarness> running()
    {
        auto harness = started(options());
        harness->bootToRunning();
        return harness;
    }

    // A tunnel whose static helper build came up, told to stop: "shutdown" went out to it. Null
    // when it got no further.
    std::unique_ptr<BridgeHarness> stoppingStaticHelper()
    {
        auto harness = started(options(build));
        harness->remoteFrame("platform", {}, "Linux|x86_64");
        harness->remoteFrame("loader_ready");
        harness->remoteFrame("ready");
        if (!harness->waitForPhase(SessionTunnelPhase::running))
            return nullptr;
        harness->bridge().stop();
        return harness->waitForTypedFrame("shutdown") ? std::move(harness) : nullptr;
    }

    quint16 port = TestPorts::forServer();
    SessionTunnelConfiguration configuration{"db", "db.internal", 5432, port};
    bool portTakenOnPurpose = false;
    const SessionTunnelBundledHelper::Artifact build{"\x1f\x8b packed build", true, QString(64, u'c')};
};

TEST_F(SessionTunnelBridgeTest, APortThatIsTakenEndsTheTunnelBeforeAnythingIsTyped)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, port));
    portTakenOnPurpose = true;
    auto harness = started(options());
    ASSERT_TRUE(harness->waitForEnd());
    ASSERT_TRUE(*harness->finished);
    EXPECT_TRUE(harness->finished->value().startsWith(L10n::format(QStringLiteral("session_tunnel.error.local_listener"), QString()).trimmed()));
    QTest::qWait(50);
    EXPECT_TRUE(harness->typed.isEmpty());
}

TEST_F(SessionTunnelBridgeTest, TheBootstrapUploadsTheBuildForTheReportedPlatformOnce)
{
    auto harness = started(options(build));
    // The port is ours before the first byte is typed.
    EXPECT_TRUE(isBound(port));
    ASSERT_TRUE(waitFor([&] { return harness->typed.contains(SessionTunnelRemoteHelper::platformProbeBytes(BridgeHarness::tag)); }));
    EXPECT_TRUE(harness->typed.startsWith("\x03\r"));
    EXPECT_EQ(harness->status().phase, SessionTunnelPhase::starting);

    // Frames before the platform is known change nothing; the first platform report decides.
    harness->remoteFrame("loader_ready");
    harness->remote("$ " + BridgeHarness::frame("platform", {}, "Linux|x86_64").chopped(1) + "\r\n");
    harness->remote("\r\n" + BridgeHarness::frame("platform", {}, "Linux|x86_64"));
    harness->remote("\r\n" + BridgeHarness::frame("platform", {}, "freebsd|amd64"));
    const QByteArray payload = SessionTunnelRemoteHelper::staticPayloadBytes(build.data);
    const QByteArray loader = SessionTunnelRemoteHelper::staticLoaderBytes(
        "db.internal", 5432, BridgeHarness::tag, payload.size(), true, build.sha256);
    ASSERT_TRUE(waitFor([&] { return harness->typed.endsWith(loader); }));
    EXPECT_EQ(harness->typed.count(loader), 1);
    harness->remote("\n" + BridgeHarness::frame("loader_ready") + BridgeHarness::frame("loader_ready"));
    ASSERT_TRUE(waitFor([&] { return harness->typed.endsWith(payload); }));
    // The token goes out only now, to the loader that reads the terminal, before the payload.
    EXPECT_TRUE(harness->typed.endsWith(SessionTunnelRemoteHelper::tokenLine(BridgeHarness::token)
                                        + SessionTunnelRemoteHelper::staticUploadBlock(payload)));
    EXPECT_EQ(harness->typed.count(BridgeHarness::token.toLatin1()), 1);
    harness->remoteFrame("ready");
    ASSERT_TRUE(harness->waitForPhase(SessionTunnelPhase::running));
    EXPECT_TRUE(harness->status().startedAt);
    EXPECT_EQ(harness->typed.count(payload), 1);
    EXPECT_EQ(harness->typed.count(SessionTunnelRemoteHelper::pythonPayloadBytes()), 0);
}

struct FallbackCase {
    const char *name;
    const char *platform;
    std::optional<SessionTunnelBundledHelper::Artifact> artifact;
    friend void PrintTo(const FallbackCase &value, std::ostream *out) { *out << value.name; }
};

class SessionTunnelFallbackTest : public SessionTunnelBridgeTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(SessionTunnelFallbackTest, TypesThePythonLoaderAndSendsTheScript)
{
    auto harness = started(options(GetParam().artifact));
    harness->remoteFrame("platform", {}, QString::fromLatin1(GetParam().platform));
    const QByteArray loader = SessionTunnelRemoteHelper::pythonLoaderBytes("db.internal", 5432, BridgeHarness::tag);
    ASSERT_TRUE(waitFor([&] { return harness->typed.endsWith(loader); }));
    harness->remoteFrame("loader_ready");
    ASSERT_TRUE(waitFor([&] { return harness->typed.endsWith(SessionTunnelRemoteHelper::pythonPayloadBytes()); }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionTunnelFallbackTest,
    ::testing::Values(FallbackCase{"UnknownPlatform", "unknown|unknown", SessionTunnelBundledHelper::Artifact{"x", false, QString(64, u'a')}},
                      FallbackCase{"NoBuild", "Darwin|arm64", std::nullopt},
                      FallbackCase{"EmptyBuild", "Linux|x86_64", SessionTunnelBundledHelper::Artifact{{}, false, QString(64, u'a')}}),
    [](const ::testing::TestParamInfo<FallbackCase> &info) { return std::string(info.param.name); });

TEST_F(SessionTunnelBridgeTest, TheMissingPythonMarkerWithThisTagEndsTheTunnel)
{
    auto harness = started(options());
    harness->remoteFrame("platform", {}, "unknown|unknown");
    const QByteArray marker = SessionTunnelRemoteHelper::missingPythonMarker;
    // The echo of the typed loader (marker and tag as separate words) and another tunnel's tag
    // do not count; the marker split across chunks does, and the shell is back after its line.
    harness->remote("printf '\\n%s%s\\n' '" + marker + "' '" + BridgeHarness::tag.toLatin1() + "'\r\n");
    harness->remote("\r\n" + marker + "ffffffffffffffffffffffffffffffff\r\n");
    QTest::qWait(100);
    EXPECT_FALSE(harness->finished);
    harness->remote("\r\n" + marker.left(10));
    const QByteArray end = marker.mid(10) + BridgeHarness::tag.toLatin1() + "\r\n";
    harness->remote(end + "$ ");
    ASSERT_TRUE(harness->waitForEnd());
    EXPECT_EQ(*harness->finished, L10n::string(QStringLiteral("session_tunnel.error.helper_unavailable")));
    ASSERT_TRUE(harness->shellBackAt);
    EXPECT_EQ(*harness->shellBackAt, harness->outputGiven.size() - 2);
}

TEST_F(SessionTunnelBridgeTest, ConnectionsBecomeNumberedChannelsCarriedBothWays)
{
    auto harness = running();
    auto first = connectLocal(port);
    auto second = connectLocal(port);
    auto third = connectLocal(port);
    first->write("GET / HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return harness->typedPayload(1) == "GET / HTTP/1.0\r\n\r\n"; }));
    ASSERT_TRUE(harness->waitForTypedFrame("open", 3));
    // "open" goes out before the connection's first data, without waiting for "opened".
    const QList<SessionTunnelProtocolMessage> frames = harness->typedFrames();
    const auto firstOpen = std::find_if(frames.begin(), frames.end(), [](auto &f) { return f.type == u"open" && f.channel == 1u; });
    const auto firstData = std::find_if(frames.begin(), frames.end(), [](auto &f) { return f.type == u"data" && f.channel == 1u; });
    EXPECT_LT(firstOpen - frames.begin(), firstData - frames.begin());
    ASSERT_TRUE(waitFor([&] { return harness->status().clients.size() == 3; }));
    EXPECT_EQ(harness->status().clients.at(0).id, 1u);
    EXPECT_EQ(harness->status().clients.at(2).id, 3u);
    EXPECT_TRUE(harness->status().clients.at(0).endpoint.startsWith("127.0.0.1:"));

    harness->remoteFrame("opened", 1);
    harness->remoteFrame("data", 1, QString::fromLatin1(QByteArray("HTTP/1.0 200 OK\r\n").toBase64()));
    ASSERT_TRUE(waitFor([&] { return first->bytesAvailable() >= 17; }));
    EXPECT_EQ(first->readAll(), "HTTP/1.0 200 OK\r\n");
    // A remote close: the connection ends without a "close" going back.
    harness->remoteFrame("close", 1);
    ASSERT_TRUE(waitFor([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
    // The local end closes: "close" goes to the remote end, after the data sent before it.
    second->write("bye");
    second->disconnectFromHost();
    ASSERT_TRUE(harness->waitForTypedFrame("close", 2));
    EXPECT_EQ(harness->typedPayload(2), "bye");
    // A failed open closes the connection without a word back.
    harness->remoteFrame("open_failed", 3);
    ASSERT_TRUE(waitFor([&] { return third->state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_TRUE(waitFor([&] { return harness->status().clients.isEmpty(); }));
    EXPECT_EQ(harness->countTypedFrames("close", 1), 0);
    EXPECT_EQ(harness->countTypedFrames("close", 3), 0);
    EXPECT_EQ(harness->status().uploadedBytes, 21);
    EXPECT_EQ(harness->status().downloadedBytes, 17);
    // Frames for channels that are gone are dropped.
    harness->remoteFrame("data", 1, QString::fromLatin1(QByteArray("late").toBase64()));
    harness->remoteFrame("close", 7);
    auto fourth = connectLocal(port);
    ASSERT_TRUE(harness->waitForTypedFrame("open", 4));
}

TEST_F(SessionTunnelBridgeTest, ARemoteCloseWaitsForTheWritesBeforeIt)
{
    auto harness = running();
    auto client = connectLocal(port);
    ASSERT_TRUE(harness->waitForTypedFrame("open", 1));
    const QByteArray big(3 << 20, 'z');
    for (qsizetype at = 0; at < big.size(); at += 12288)
        harness->remoteFrame("data", 1, QString::fromLatin1(big.mid(at, 12288).toBase64()));
    harness->remoteFrame("close", 1);
    QByteArray received;
    ASSERT_TRUE(waitFor([&] {
        received += client->readAll();
        return client->state() == QAbstractSocket::UnconnectedState && client->bytesAvailable() == 0;
    }));
    received += client->readAll();
    EXPECT_EQ(received.size(), big.size());
    EXPECT_EQ(harness->countTypedFrames("close", 1), 0);
}

TEST_F(SessionTunnelBridgeTest, ADamagedPayloadOrLineEndsConnectionsWithNoticeInsteadOfLosingDataSilently)
{
    auto harness = running();
    auto first = connectLocal(port);
    auto second = connectLocal(port);
    auto third = connectLocal(port);
    ASSERT_TRUE(harness->waitForTypedFrame("open", 3));
    // A payload that does not decode: that channel ends, both sides are told.
    harness->remote("{\"v\":1,\"token\":\"" + BridgeHarness::token.toLatin1() + "\",\"type\":\"data\",\"channel\":1,\"data\":\"QQ=\"}\n");
    ASSERT_TRUE(harness->waitForTypedFrame("close", 1));
    ASSERT_TRUE(waitFor([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(second->state(), QAbstractSocket::ConnectedState);
    // A line of this tunnel that does not read: every open channel ends, with a notice.
    QByteArray damaged = BridgeHarness::frame("data", 2, QString::fromLatin1(QByteArray("abc").toBase64()));
    damaged.remove(damaged.size() - 3, 1);
    harness->remote(damaged);
    ASSERT_TRUE(harness->waitForTypedFrame("close", 2));
    ASSERT_TRUE(harness->waitForTypedFrame("close", 3));
    ASSERT_TRUE(waitFor([&] { return second->state() == QAbstractSocket::UnconnectedState && third->state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_TRUE(waitFor([&] { return harness->status().notice.has_value(); }));
    EXPECT_EQ(harness->status().phase, SessionTunnelPhase::running);
    // The tunnel goes on.
    auto fourth = connectLocal(port);
    ASSERT_TRUE(harness->waitForTypedFrame("open", 4));
}

TEST_F(SessionTunnelBridgeTest, LocalReadsPauseWhileMuchWaitsForTheTerminal)
{
    auto harness = running();
    harness->terminalTakesEverything = false;
    auto client = connectLocal(port);
    const QByteArray upload(6 << 20, 'u');
    client->write(upload);
    // Nobody reports the terminal taking anything: reading stops past the limit.
    ASSERT_TRUE(waitFor([&] { return harness->typedPayload(1).size() > SessionTunnelBridge::terminalBacklogLimit / 2; }));
    QTest::qWait(300);
    const qsizetype paused = harness->typedPayload(1).size();
    EXPECT_LT(paused, upload.size());
    EXPECT_LT(harness->typed.size(), SessionTunnelBridge::terminalBacklogLimit + 64 * 1024);
    // As the terminal takes what was typed, reading goes on to the end.
    qsizetype reported = 0;
    ASSERT_TRUE(waitFor([&] {
        harness->bridge().terminalAccepted(harness->typed.size() - reported);
        reported = harness->typed.size();
        return harness->typedPayload(1).size() == upload.size();
    }));
    EXPECT_EQ(harness->typedPayload(1), upload);
}

TEST_F(SessionTunnelBridgeTest, AStopClosesEverythingAndEndsOnTheScriptsStopped)
{
    auto harness = running();
    auto client = connectLocal(port);
    ASSERT_TRUE(harness->waitForTypedFrame("open", 1));
    harness->bridge().stop();
    ASSERT_TRUE(harness->waitForPhase(SessionTunnelPhase::stopping));
    ASSERT_TRUE(harness->waitForTypedFrame("shutdown"));
    EXPECT_EQ(harness->countTypedFrames("close", 1), 1);
    ASSERT_TRUE(waitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(isListening(port));
    EXPECT_FALSE(harness->finished);
    harness->remoteFrame("stopped");
    ASSERT_TRUE(harness->waitForEnd());
    EXPECT_EQ(*harness->finished, std::nullopt);
}

TEST_F(SessionTunnelBridgeTest, AStopBeforeThePayloadTellsTheLoaderToEndInstead)
{
    for (const bool withBuild : {true, false}) {
        SCOPED_TRACE(withBuild ? "helper build" : "fallback script");
        auto harness = started(options(withBuild ? std::optional(build) : std::nullopt));
        harness->remoteFrame("platform", {}, "Linux|x86_64");
        ASSERT_TRUE(waitFor([&] { return harness->typed.contains("loader_ready"); }));
        harness->bridge().stop();
        ASSERT_TRUE(harness->waitForPhase(SessionTunnelPhase::stopping));
        // The loader reads the terminal from "loader_ready" on: it is told to end, and the
        // payload never goes out.
        harness->remoteFrame("loader_ready");
        ASSERT_TRUE(waitFor([&] { return harness->typed.endsWith(SessionTunnelRemoteHelper::loaderStopBytes()); }));
        EXPECT_FALSE(harness->typed.contains(withBuild ? SessionTunnelRemoteHelper::staticPayloadBytes(build.data)
                                                       : SessionTunnelRemoteHelper::pythonPayloadBytes()));
        EXPECT_FALSE(harness->finished);
        if (withBuild)
            harness->remoteFrame("shell_ready", {}, QStringLiteral("0"));
        else
            harness->remoteFrame("stopped");
        ASSERT_TRUE(harness->waitForEnd());
        EXPECT_EQ(*harness->finished, std::nullopt);
    }
}

struct UploadEndCase {
    const char *name;
    bool timeOut;  // else a stop
    friend void PrintTo(const UploadEndCase &value, std::ostream *out) { *out << value.name; }
};

class SessionTunnelUploadEndTest : public SessionTunnelBridgeTest, public ::testing::WithParamInterface<UploadEndCase> {};

TEST_P(SessionTunnelUploadEndTest, SendsShutdownRightBehindTheScriptOnce)
{
    SessionTunnelBridge::Options ending = options();
    if (GetParam().timeOut)
        ending.startTimeout = 2s;
    auto harness = started(ending);
    harness->remoteFrame("platform", {}, "unknown|unknown");
    harness->remoteFrame("loader_ready");
    ASSERT_TRUE(waitFor([&] { return harness->typed.endsWith(SessionTunnelRemoteHelper::pythonPayloadBytes()); }));
    if (!GetParam().timeOut)
        harness->bridge().stop();
    ASSERT_TRUE(harness->waitForPhase(SessionTunnelPhase::stopping));
    // The script reads it as its first frame, whenever it comes to read.
    ASSERT_TRUE(harness->waitForTypedFrame("shutdown"));
    EXPECT_TRUE(harness->typed.endsWith(SessionTunnelRemoteHelper::pythonPayloadBytes() + BridgeHarness::frame("shutdown")));
    // Its "ready" asks for nothing more: a second word could reach the shell after the script.
    harness->remoteFrame("ready");
    QTest::qWait(100);
    EXPECT_EQ(harness->countTypedFrames("shutdown"), 1);
    EXPECT_EQ(harness->status().phase, SessionTunnelPhase::stopping);
    harness->remoteFrame("stopped");
    ASSERT_TRUE(harness->waitForEnd());
    // A time-out names the step that did not move: the script never said it was ready.
    if (GetParam().timeOut)
        EXPECT_EQ(*harness->finished, L10n::format(QStringLiteral("session_tunnel.error.start_timeout.helper"),
                                                   L10n::format(QStringLiteral("session_tunnel.duration.seconds"), 2)));
    else
        EXPECT_EQ(*harness->finished, std::nullopt);
}

// A build sent over a slow link: ssh takes whatever the terminal is given at once, so the
// next block goes out only once the loader said it took the last. The start limit counts from
// the last block taken, so an upload that keeps moving outlasts it. An end while it goes out
// types no more of it, and the loader is interrupted instead (behind one block at most), which
// then restores the terminal and says "shell_ready".
TEST_P(SessionTunnelUploadEndTest, TypesNoMoreOfTheBuildAndInterruptsItsLoader)
{
    const SessionTunnelBundledHelper::Artifact large{QByteArray(600 * 1024, 'b'), true, QString(64, u'c')};
    const QByteArray payload = SessionTunnelRemoteHelper::staticPayloadBytes(large.data);
    SessionTunnelBridge::Options slow = options(large);
    if (GetParam().timeOut)
        slow.startTimeout = 2s;
    auto harness = started(slow);
    harness->remoteFrame("platform", {}, "Linux|x86_64");
    harness->remoteFrame("loader_ready");
    const auto typedOfPayload = [&] {
        const qsizetype start = harness->typed.indexOf(payload.left(16));
        return start < 0 ? QByteArray() : harness->typed.mid(start - 5);
    };
    // Each block with its length, the next once the loader said how much is still to come.
    ASSERT_TRUE(waitFor([&] { return typedOfPayload() == SessionTunnelRemoteHelper::staticUploadBlock(payload.left(4096)); }));
    qsizetype sent = 4096;
    for (int block = 0; block < 3; ++block) {
        // A slow link: each block takes over a second, so the next is no larger.
        QTest::qWait(1100);
        const QByteArray before = harness->typed;
        EXPECT_TRUE(harness->typed.endsWith(payload.mid(sent - 16, 16))) << "nothing more before the loader's word";
        harness->remoteFrame("loader_ack", {}, QString::number(payload.size() - sent));
        ASSERT_TRUE(waitFor([&] { return harness->typed.size() > before.size(); }));
        const QByteArray next = harness->typed.mid(before.size());
        const qsizetype size = next.left(next.indexOf('\n')).toLongLong();
        EXPECT_EQ(next, SessionTunnelRemoteHelper::staticUploadBlock(payload.mid(sent, size)));
        EXPECT_EQ(size, 4096);
        sent += size;
    }
    // Over the limit in all, but never without progress for as long: still starting.
    EXPECT_FALSE(harness->finished);
    EXPECT_EQ(harness->status().phase, SessionTunnelPhase::starting);

    if (!GetParam().timeOut)
        harness->bridge().stop();
    ASSERT_TRUE(harness->waitForPhase(SessionTunnelPhase::stopping));
    ASSERT_TRUE(waitFor([&] { return harness->typed.endsWith('\x03'); }));
    const QByteArray typedAtEnd = harness->typed;
    EXPECT_TRUE(typedAtEnd.chopped(1).endsWith(payload.mid(sent - 16, 16)));
    // The loader's word for the block on its way asks for nothing more, nor does the build
    // that came up before the interrupt got there.
    harness->remoteFrame("loader_ack", {}, QString::number(payload.size() - sent));
    harness->remoteFrame("ready");
    // Past the grace the remote end is still busy: the tunnel keeps the terminal and says so.
    QTest::qWait(4 * 500);
    EXPECT_FALSE(harness->finished);
    EXPECT_EQ(harness->status().notice, L10n::string(QStringLiteral("session_tunnel.notice.remote_busy")));
    EXPECT_EQ(harness->typed, typedAtEnd);
    harness->remote("\r\n" + BridgeHarness::frame("shell_ready", {}, "130").chopped(1) + "\r\n");
    ASSERT_TRUE(harness->waitForEnd());
    // The limit's text says what did not move: the upload, which the remote host took block
    // by block until then.
    if (GetParam().timeOut)
        EXPECT_EQ(*harness->finished, L10n::format(QStringLiteral("session_tunnel.error.start_timeout.upload"),
                                                   L10n::format(QStringLiteral("session_tunnel.duration.seconds"), 2)));
    else
        EXPECT_EQ(*harness->finished, std::nullopt);
    EXPECT_EQ(harness->typed, typedAtEnd);
    EXPECT_EQ(harness->shellBackAt, harness->outputGiven.size());
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionTunnelUploadEndTest,
                         ::testing::Values(UploadEndCase{"Stop", false}, UploadEndCase{"StartTimeOut", true}),
                         [](const ::testing::TestParamInfo<UploadEndCase> &info) { return std::string(info.param.name); });

// A link that takes the first block of the build at once (a buffer on the way, a shaped link's
// allowance) and then carries 64 KB a second, against a start limit of two seconds: no block
// is more than twice the one before it, none takes the link as long as the limit, and the start
// goes on block by block until the helper is up.
TEST_F(SessionTunnelBridgeTest, AnUploadWhoseFirstBlockCrossesInABurstStartsWithinTheLimit)
{
    const SessionTunnelBundledHelper::Artifact large{QByteArray(200 * 1024, 'b'), true, QString(64, u'c')};
    const QByteArray payload = SessionTunnelRemoteHelper::staticPayloadBytes(large.data);
    SessionTunnelBridge::Options limited = options(large);
    limited.startTimeout = 2s;
    auto harness = started(limited);
    harness->remoteFrame("platform", {}, "Linux|x86_64");
    harness->remoteFrame("loader_ready");
    ASSERT_TRUE(waitFor([&] { return harness->typed.contains(payload.left(16)); }));
    constexpr qint64 linkBytesPerSecond = 65536;
    qsizetype at = harness->typed.indexOf(payload.left(16)) - 5;
    qsizetype sent = 0;
    qsizetype previous = 0;
    while (sent < payload.size()) {
        ASSERT_TRUE(waitFor([&] { return harness->typed.indexOf('\n', at) > at; })) << "sent " << sent;
        const qsizetype size = harness->typed.mid(at, harness->typed.indexOf('\n', at) - at).toLongLong();
        ASSERT_GT(size, 0) << "sent " << sent;
        at = harness->typed.indexOf('\n', at) + 1 + size;
        ASSERT_TRUE(waitFor([&] { return harness->typed.size() >= at; }));
        if (previous > 0) {
            EXPECT_LE(size, 2 * previous) << "sent " << sent;
            // The link's pace, past the first block.
            QTest::qWait(int(size * 1000 / linkBytesPerSecond));
        }
        ASSERT_EQ(harness->status().phase, SessionTunnelPhase::starting) << "sent " << sent;
        sent += size;
        previous = size;
        harness->remoteFrame("loader_ack", {}, QString::number(payload.size() - sent));
    }
    harness->remoteFrame("ready");
    ASSERT_TRUE(harness->waitForPhase(SessionTunnelPhase::running));
    EXPECT_FALSE(harness->finished);
}

TEST_F(SessionTunnelBridgeTest, AStaticHelperEndsOnTheLoadersShellReady)
{
    auto harness = stoppingStaticHelper();
    ASSERT_TRUE(harness);
    // The helper's "stopped" is not the end: the loader has yet to restore the terminal.
    harness->remoteFrame("stopped");
    QTest::qWait(100);
    EXPECT_FALSE(harness->finished);
    harness->remote("\r\n" + BridgeHarness::frame("shell_ready", {}, "0").chopped(1) + "\r\n");
    ASSERT_TRUE(harness->waitForEnd());
    EXPECT_EQ(*harness->finished, std::nullopt);
}

// Given back before the remote end has ended, the terminal's input would go to the remote end
// and its frames would show: the tunnel waits, saying that the remote side is still busy.
TEST_F(SessionTunnelBridgeTest, ARemoteEndThatDoesNotConfirmKeepsTheTerminalAndIsSaidToBeBusy)
{
    auto harness = running();
    harness->bridge().stop();
    ASSERT_TRUE(waitFor([&] { return harness->status().notice.has_value(); }));
    EXPECT_EQ(harness->status().notice, L10n::string(QStringLiteral("session_tunnel.notice.remote_busy")));
    EXPECT_EQ(harness->status().phase, SessionTunnelPhase::stopping);
    EXPECT_FALSE(harness->finished);
    harness->remoteFrame("stopped");
    ASSERT_TRUE(harness->waitForEnd());
    EXPECT_EQ(*harness->finished, std::nullopt);
}

struct ShellReadyCase {
    const char *name;
    std::optional<QString> data;
    bool afterReady;
    QString expected;  // empty: a normal end
    friend void PrintTo(const ShellReadyCase &value, std::ostream *out) { *out << value.name; }
};

class SessionTunnelShellReadyTest : public SessionTunnelBridgeTest, public ::testing::WithParamInterface<ShellReadyCase> {};

TEST_P(SessionTunnelShellReadyTest, EndsTheTunnelWithTheHelpersOutcome)
{
    auto harness = started(options(build));
    harness->remoteFrame("platform", {}, "Linux|x86_64");
    harness->remoteFrame("loader_ready");
    if (GetParam().afterReady) {
        harness->remoteFrame("ready");
        ASSERT_TRUE(harness->waitForPhase(SessionTunnelPhase::running));
    }
    harness->remoteFrame("shell_ready", {}, GetParam().data);
    ASSERT_TRUE(harness->waitForEnd());
    EXPECT_EQ(harness->finished->value_or(QString()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionTunnelShellReadyTest,
    ::testing::Values(ShellReadyCase{"Zero", QStringLiteral("0"), true, {}},
                      ShellReadyCase{"Failed", QStringLiteral("1"), true, L10n::string("session_tunnel.error.remote_helper")},
                      ShellReadyCase{"NoStatus", std::nullopt, true, L10n::string("session_tunnel.error.remote_helper")},
                      ShellReadyCase{"HangUp", QStringLiteral("129"), true,
                                     L10n::string("session_tunnel.error.process_terminated")},
                      ShellReadyCase{"Checksum", QStringLiteral("76"), false, L10n::string("session_tunnel.error.helper_checksum")},
                      ShellReadyCase{"TemporaryFile", QStringLiteral("72"), false,
                                     L10n::string("session_tunnel.error.loader.temporary_file")},
                      ShellReadyCase{"Payload", QStringLiteral("74"), false, L10n::string("session_tunnel.error.loader.payload")},
                      ShellReadyCase{"OtherStep", QStringLiteral("2"), false,
                                     L10n::format("session_tunnel.error.loader_failed", 2)}),
    [](const ::testing::TestParamInfo<ShellReadyCase> &info) { return std::string(info.param.name); });

TEST_F(SessionTunnelBridgeTest, AStartThatNeverCompletesTimesOut)
{
    SessionTunnelBridge::Options quick = options();
    quick.startTimeout = 300ms;
    const QString limit = L10n::format(QStringLiteral("session_tunnel.duration.seconds"), 1);
    auto harness = started(quick);
    ASSERT_TRUE(harness->waitForEnd());
    EXPECT_EQ(*harness->finished, L10n::format(QStringLiteral("session_tunnel.error.start_timeout.probe"), limit));
    // Nothing tells that the shell has the terminal: what was typed meanwhile is not for it.
    EXPECT_FALSE(harness->shellBackAt);

    // Once a loader was typed, it may still come to read the terminal: the tunnel keeps it, says
    // that the remote side is busy, and tells the loader to end when it comes.
    auto loaded = started(quick);
    loaded->remoteFrame("platform", {}, "unknown|unknown");
    ASSERT_TRUE(waitFor([&] { return !loaded->statuses.isEmpty() && loaded->status().notice.has_value(); }));
    EXPECT_FALSE(loaded->finished);
    loaded->remoteFrame("loader_ready");
    ASSERT_TRUE(waitFor([&] {
        return loaded->typed.endsWith(SessionTunnelRemoteHelper::tokenLine(BridgeHarness::token)
                                      + SessionTunnelRemoteHelper::loaderStopBytes());
    }));
    loaded->remoteFrame("stopped");
    ASSERT_TRUE(loaded->waitForEnd());
    EXPECT_EQ(*loaded->finished, L10n::format(QStringLiteral("session_tunnel.error.start_timeout.loader"), limit));
}

TEST_F(SessionTunnelBridgeTest, EndsExactlyOnceAndReleasingItClosesEverythingAtOnce)
{
    auto harness = running();
    auto client = connectLocal(port);
    ASSERT_TRUE(harness->waitForTypedFrame("open", 1));
    harness->bridge().terminate(QStringLiteral("first"));
    harness->bridge().terminate(QStringLiteral("second"));
    harness->bridge().stop();
    ASSERT_TRUE(harness->waitForEnd());
    QTest::qWait(100);
    EXPECT_EQ(harness->finishCount, 1);
    EXPECT_EQ(*harness->finished, QStringLiteral("first"));
    ASSERT_TRUE(waitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }));

    auto other = running();
    auto held = connectLocal(port);
    ASSERT_TRUE(other->waitForTypedFrame("open", 1));
    other->release();
    // Gone before release returned: the port is free again and the connection is reset.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(waitFor([&] { return held->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(other->finished);
}

// A remote end that never answers the stop leaves the terminal locked, saying so; a second stop
// gives it back at once, typing nothing more, and says that the remote side may still hold it.
TEST_F(SessionTunnelBridgeTest, ASecondStopGivesTheTerminalBackWithoutTheRemoteEndsWord)
{
    auto harness = running();
    harness->bridge().stop();
    ASSERT_TRUE(waitFor([&] { return harness->status().notice.has_value(); }));
    const QByteArray typedBefore = harness->typed;
    harness->bridge().stop();
    ASSERT_TRUE(harness->waitForEnd());
    EXPECT_EQ(*harness->finished, L10n::string(QStringLiteral("session_tunnel.error.remote_unconfirmed")));
    EXPECT_FALSE(harness->shellBackAt);
    QTest::qWait(100);
    EXPECT_EQ(harness->typed, typedBefore);
    EXPECT_FALSE(isListening(port));
}

// The build's loader keeps the interrupt key: a helper that does not answer "shutdown" within
// the grace is interrupted, and the loader's "shell_ready" then ends the stop normally.
TEST_F(SessionTunnelBridgeTest, AHelperThatDoesNotAnswerTheStopIsInterrupted)
{
    auto harness = stoppingStaticHelper();
    ASSERT_TRUE(harness);
    EXPECT_FALSE(harness->typed.endsWith('\x03'));
    ASSERT_TRUE(waitFor([&] { return harness->typed.endsWith('\x03'); }));
    EXPECT_FALSE(harness->finished);
    harness->remote("\r\n" + BridgeHarness::frame("shell_ready", {}, "130").chopped(1) + "\r\n$ ");
    ASSERT_TRUE(harness->waitForEnd());
    EXPECT_EQ(*harness->finished, std::nullopt);
    EXPECT_EQ(harness->shellBackAt, harness->outputGiven.size() - 2);
}

// Where the shell reports its prompt, the loader goes in only at the prompt after the probe,
// and a prompt after the loader means it ended without a word (here: it never ran), which ends
// the start with that reason, the shell's output from its report on being its own again.
TEST_F(SessionTunnelBridgeTest, AtAReportedPromptTheLoaderIsTypedAndTheNextReportEndsAStartThatCannotRun)
{
    const QByteArray mark = "\x1b]777;Tidewell;0123;context=";
    auto harness = std::make_unique<BridgeHarness>(configuration, options(build));
    harness->bridge().watchForShellPrompt(mark);
    harness->bridge().start();
    ASSERT_TRUE(waitFor([&] { return harness->typed.contains(SessionTunnelRemoteHelper::platformProbeBytes(BridgeHarness::tag)); }));
    // A prompt before the probe's answer is the one the probe was typed at.
    harness->remote(mark + "2f\x07$ ");
    harness->remote("\r\n" + BridgeHarness::frame("platform", {}, "Linux|x86_64"));
    QTest::qWait(100);
    EXPECT_FALSE(harness->typed.contains("umask"));
    // The report is split between two chunks.
    harness->remote(mark.left(9));
    harness->remote(mark.mid(9) + "2f\x07$ ");
    ASSERT_TRUE(waitFor([&] { return harness->typed.contains("umask"); }));
    EXPECT_EQ(harness->status().phase, SessionTunnelPhase::starting);
    const qint64 promptAt = harness->outputGiven.size() + 40;
    harness->remote("sh: 1: /bin/sh: Permission denied\r\n" + QByteArray(5, ' ') + mark.left(3));
    ASSERT_EQ(harness->outputGiven.size(), promptAt + 3);
    harness->remote(mark.mid(3) + "2f\x07$ ");
    ASSERT_TRUE(harness->waitForEnd());
    EXPECT_EQ(*harness->finished, L10n::string(QStringLiteral("session_tunnel.error.loader_ended")));
    EXPECT_EQ(harness->shellBackAt, promptAt);
}

// The probe and the loader print their first frames with the tag; once the token went out to
// the loader, only frames with the token are the tunnel's.
TEST_F(SessionTunnelBridgeTest, FramesWithTheTagAreTakenOnlyBeforeTheTokenWentOut)
{
    auto harness = started(options(build));
    const auto tagged = [](const QString &type, const QString &data) {
        SessionTunnelProtocolMessage message;
        message.token = BridgeHarness::tag;
        message.type = type;
        message.data = data;
        return "\r\n" + SessionTunnelFrameCodec::encode(message);
    };
    harness->remote(tagged("error", "x"));
    harness->remoteFrame("platform", {}, "Linux|x86_64");
    harness->remoteFrame("loader_ready");
    ASSERT_TRUE(waitFor([&] { return harness->typed.contains(SessionTunnelRemoteHelper::tokenLine(BridgeHarness::token)); }));
    harness->remote(tagged("shell_ready", "0") + tagged("error", "x") + tagged("loader_ready", {}));
    harness->remoteFrame("ready");
    ASSERT_TRUE(harness->waitForPhase(SessionTunnelPhase::running));
    harness->remote(tagged("shell_ready", "0"));
    QTest::qWait(100);
    EXPECT_FALSE(harness->finished);
    EXPECT_EQ(harness->status().phase, SessionTunnelPhase::running);
}

TEST_F(SessionTunnelBridgeTest, ConnectionsWhileStartingAreRefusedWithoutUsingAChannel)
{
    auto harness = started(options());
    auto early = connectLocal(port);
    ASSERT_TRUE(waitFor([&] { return early->state() == QAbstractSocket::UnconnectedState; }));
    harness->bootToRunning();
    auto first = connectLocal(port);
    ASSERT_TRUE(harness->waitForTypedFrame("open", 1));
}

}  // namespace
