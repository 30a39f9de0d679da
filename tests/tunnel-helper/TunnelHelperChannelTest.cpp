#include "HelperProcess.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <chrono>
#include <memory>
#include <sys/socket.h>
#include <thread>

namespace {

// A helper whose target is a loopback server with the given handler.
class TunnelHelperChannelTest : public ::testing::Test {
protected:
    void startWith(LoopbackServer::Handler handler, const std::string &address = "127.0.0.1", int receiveBuffer = 0)
    {
        server = std::make_unique<LoopbackServer>(std::move(handler), address, receiveBuffer);
        ASSERT_TRUE(server->listening());
        helper = std::make_unique<HelperProcess>(QString::fromStdString(address), server->port());
        ASSERT_EQ(helper->nextFrame().value("type"), "ready");
    }

    void openChannel(std::uint32_t channel)
    {
        helper->write(HelperProcess::frame("open", channel));
        ASSERT_FALSE(helper->waitForFrame("opened", channel).isEmpty());
    }

    // Ends the helper through "shutdown" and checks it stopped cleanly.
    void shutDown()
    {
        helper->write(HelperProcess::frame("shutdown"));
        helper->readUntilStopped();
        EXPECT_EQ(helper->frames().back().value("type"), "stopped");
        EXPECT_FALSE(helper->nextLine()) << "\"stopped\" must be the last frame";
        ASSERT_TRUE(helper->waitForExit());
        EXPECT_EQ(helper->exitCode(), 0);
    }

    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<HelperProcess> helper;
};

class TunnelHelperEchoTest : public TunnelHelperChannelTest, public ::testing::WithParamInterface<qsizetype> {};

TEST_P(TunnelHelperEchoTest, CarriesRandomPayloadsByteExactBothWays)
{
    startWith(LoopbackServer::echo);
    openChannel(3);
    const QByteArray payload = randomBytes(GetParam(), static_cast<std::uint32_t>(GetParam()));
    helper->write(HelperProcess::dataFrames(3, payload));
    EXPECT_EQ(helper->receive(3, payload.size()), payload);
    shutDown();
}

INSTANTIATE_TEST_SUITE_P(Sizes, TunnelHelperEchoTest, ::testing::Values(1, 2, 3, 12287, 12288, 12289, 1 << 20, 5 << 20));

TEST_F(TunnelHelperChannelTest, ClosedPortAnswersOpenFailedWithoutMessage)
{
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    HelperProcess closedHelper("127.0.0.1", closed.port());
    closedHelper.write(HelperProcess::frame("open", 4294967295u) + HelperProcess::frame("open", 0));
    const QJsonObject failedHigh = closedHelper.waitForFrame("open_failed", 4294967295u);
    EXPECT_EQ(failedHigh.keys(), (QStringList{"channel", "token", "type", "v"}));
    EXPECT_FALSE(closedHelper.waitForFrame("open_failed", 0).isEmpty());
    EXPECT_FALSE(closedHelper.sawFrame("opened", {}));
    closedHelper.closeInput();
    closedHelper.readUntilStopped();
    ASSERT_TRUE(closedHelper.waitForExit());
    EXPECT_EQ(closedHelper.exitCode(), 0);
}

// The application sends data right after "open"; none of it may be lost or reordered across
// the moment the connection is stored, and it reaches the target only after "opened".
TEST_F(TunnelHelperChannelTest, KeepsTheOrderOfPayloadsSentBeforeAndAfterOpened)
{
    auto received = std::make_shared<ReceivedBytes>();
    startWith([received](int fd) { received->readAll(fd); });
    QByteArray payload;
    QByteArray input = HelperProcess::frame("open", 5);
    for (int i = 0; i < 3000; ++i) {
        const QByteArray piece = QByteArray::number(i) + ',';
        payload += piece;
        input += HelperProcess::frame("data", 5, piece);
    }
    helper->write(input);
    EXPECT_EQ(received->waitFor(payload.size()), payload);
    EXPECT_FALSE(helper->waitForFrame("opened", 5).isEmpty());
    shutDown();
}

TEST_F(TunnelHelperChannelTest, HoldsDataForAChannelUntilItIsOpened)
{
    startWith(LoopbackServer::echo);
    helper->write(HelperProcess::frame("data", 9, "early ") + HelperProcess::frame("data", 9, "bytes"));
    helper->write(HelperProcess::frame("ping"));
    ASSERT_FALSE(helper->waitForFrame("pong").isEmpty());
    EXPECT_EQ(server->accepted(), 0);
    openChannel(9);
    EXPECT_EQ(helper->receive(9, 11), "early bytes");
    shutDown();
}

TEST_F(TunnelHelperChannelTest, EmptyDataWritesNothingAndKeepsTheChannelOpen)
{
    startWith(LoopbackServer::echo);
    openChannel(1);
    helper->write(HelperProcess::frame("data", 1) + HelperProcess::frame("data", 1, "after"));
    EXPECT_EQ(helper->receive(1, 5), "after");
    EXPECT_FALSE(helper->sawFrame("close", 1));
    shutDown();
}

TEST_F(TunnelHelperChannelTest, CloseFromTheApplicationClosesTheConnectionWithoutReply)
{
    startWith(LoopbackServer::echo);
    openChannel(2);
    openChannel(3);
    helper->write(HelperProcess::frame("close", 2));
    // The echo handler returns only when it sees the end of its connection.
    ASSERT_TRUE(server->waitForFinished(1));
    helper->write(HelperProcess::dataFrames(3, "still open"));
    EXPECT_EQ(helper->receive(3, 10), "still open");
    shutDown();
    EXPECT_FALSE(helper->sawFrame("close", 2));
}

// The target ends the connection: whatever it sent first is forwarded, then "close".
struct TargetCloseCase {
    const char *name;
    qsizetype bytesBeforeClose;
    friend void PrintTo(const TargetCloseCase &value, std::ostream *out) { *out << value.name; }
};

class TunnelHelperTargetCloseTest : public TunnelHelperChannelTest,
                                    public ::testing::WithParamInterface<TargetCloseCase> {};

TEST_P(TunnelHelperTargetCloseTest, ForwardsWhatWasSentThenWritesClose)
{
    const QByteArray sent = randomBytes(GetParam().bytesBeforeClose, 11);
    startWith([sent](int fd) { writeAll(fd, sent.constData(), static_cast<std::size_t>(sent.size())); });
    helper->write(HelperProcess::frame("open", 6));
    EXPECT_FALSE(helper->waitForFrame("close", 6).isEmpty());
    EXPECT_TRUE(helper->sawFrame("opened", 6));
    EXPECT_EQ(helper->received(6), sent);
    shutDown();
}

INSTANTIATE_TEST_SUITE_P(Cases, TunnelHelperTargetCloseTest,
                         ::testing::Values(TargetCloseCase{"AtOnce", 0}, TargetCloseCase{"AfterData", 300000}),
                         [](const ::testing::TestParamInfo<TargetCloseCase> &info) { return std::string(info.param.name); });

// A payload that is not strict base64 closes the channel with notice.
class TunnelHelperBadPayloadTest : public TunnelHelperChannelTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(TunnelHelperBadPayloadTest, ClosesTheChannelWithNotice)
{
    startWith(LoopbackServer::echo);
    openChannel(4);
    helper->write("{\"v\":1,\"token\":\"" + QByteArray(HelperProcess::kToken) + "\",\"type\":\"data\",\"channel\":4,\"data\":\""
                  + GetParam() + "\"}\n");
    EXPECT_FALSE(helper->waitForFrame("close", 4).isEmpty());
    EXPECT_TRUE(server->waitForFinished(1));
    EXPECT_TRUE(helper->received(4).isEmpty());
    shutDown();
}

INSTANTIATE_TEST_SUITE_P(Cases, TunnelHelperBadPayloadTest,
                         ::testing::Values("QQ", "QUI", "QR==", "QUJ=", "Q===", "QQ==QQ==", "QUJD====",
                                           "QU JD", "QUJD\\u0000", "QUJ-", "QUJ_"));

TEST_F(TunnelHelperChannelTest, SkipsLineBreaksInsideBase64)
{
    startWith(LoopbackServer::echo);
    openChannel(4);
    helper->write("{\"v\":1,\"token\":\"" + QByteArray(HelperProcess::kToken)
                  + "\",\"type\":\"data\",\"channel\":4,\"data\":\"QU\\r\\nJD\\nRA=\\n=\"}\n");
    EXPECT_EQ(helper->receive(4, 4), "ABCD");
    shutDown();
}

TEST_F(TunnelHelperChannelTest, SecondOpenForAStoredChannelIsClosedAndTheFirstGoesOn)
{
    startWith(LoopbackServer::echo);
    openChannel(8);
    helper->write(HelperProcess::frame("open", 8));
    // The second connection is made, then closed by the helper without a word.
    ASSERT_TRUE(server->waitForFinished(1));
    helper->write(HelperProcess::dataFrames(8, "first"));
    EXPECT_EQ(helper->receive(8, 5), "first");
    shutDown();
    int opened = 0;
    for (const QJsonObject &frame : helper->frames())
        opened += frame.value("type") == QLatin1String("opened") ? 1 : 0;
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(helper->sawFrame("close", 8));
}

TEST_F(TunnelHelperChannelTest, ShutdownClosesOpenChannelsWithoutNoticesAndEndsWithStopped)
{
    startWith(LoopbackServer::echo);
    for (std::uint32_t channel = 1; channel <= 3; ++channel)
        openChannel(channel);
    shutDown();
    EXPECT_TRUE(server->waitForFinished(3));
    EXPECT_FALSE(helper->sawFrame("close", {}));
    EXPECT_TRUE(helper->standardError().isEmpty());
}

TEST_F(TunnelHelperChannelTest, EndOfInputClosesOpenChannelsLikeShutdown)
{
    startWith(LoopbackServer::echo);
    openChannel(1);
    helper->closeInput();
    helper->readUntilStopped();
    ASSERT_TRUE(helper->waitForExit());
    EXPECT_EQ(helper->exitCode(), 0);
    EXPECT_TRUE(server->waitForFinished(1));
    EXPECT_FALSE(helper->sawFrame("close", {}));
}

TEST_F(TunnelHelperChannelTest, CarriesManyChannelsAtOnce)
{
    constexpr std::uint32_t kChannels = 64;
    startWith(LoopbackServer::echo);
    std::vector<QByteArray> payloads;
    QByteArray input;
    for (std::uint32_t channel = 1; channel <= kChannels; ++channel) {
        payloads.push_back(randomBytes(20000 + channel * 1000, channel));
        input += HelperProcess::frame("open", channel);
    }
    // Interleave the channels' chunks, the way several local connections arrive at once.
    for (qsizetype offset = 0; offset < payloads.back().size(); offset += 4096) {
        for (std::uint32_t channel = 1; channel <= kChannels; ++channel) {
            if (offset < payloads[channel - 1].size())
                input += HelperProcess::frame("data", channel, payloads[channel - 1].mid(offset, 4096));
        }
    }
    helper->write(input);
    for (std::uint32_t channel = 1; channel <= kChannels; ++channel)
        EXPECT_EQ(helper->receive(channel, payloads[channel - 1].size()), payloads[channel - 1]) << "channel " << channel;
    shutDown();
}

TEST_F(TunnelHelperChannelTest, DialsIpv6Loopback)
{
    if (!LoopbackServer(LoopbackServer::echo, "::1").listening())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    startWith(LoopbackServer::echo, "::1");
    openChannel(1);
    const QByteArray payload = randomBytes(50000, 6);
    helper->write(HelperProcess::dataFrames(1, payload));
    EXPECT_EQ(helper->receive(1, payload.size()), payload);
    shutDown();
}

// A target that does not read holds up only its own channel; its payloads wait, in order.
TEST_F(TunnelHelperChannelTest, SlowTargetDoesNotStallOtherChannels)
{
    Gate gate;
    auto slowReceived = std::make_shared<ReceivedBytes>();
    std::atomic<int> connections{0};
    // The first connection is the slow one; the others echo.
    startWith(
        [&gate, &connections, slowReceived](int fd) {
            if (connections++ == 0) {
                gate.wait();
                slowReceived->readAll(fd);
            } else {
                LoopbackServer::echo(fd);
            }
        },
        "127.0.0.1", 4096);
    openChannel(1);
    // More than the socket buffers take, less than the queue bound.
    const QByteArray slowPayload = randomBytes(6 << 20, 1);
    helper->write(HelperProcess::dataFrames(1, slowPayload));
    openChannel(2);
    helper->write(HelperProcess::dataFrames(2, "not stalled"));
    EXPECT_EQ(helper->receive(2, 11), "not stalled");
    gate.open();
    EXPECT_EQ(slowReceived->waitFor(slowPayload.size()), slowPayload);
    EXPECT_FALSE(helper->sawFrame("close", 1));
    shutDown();
}

// A target that pauses while more than the queue bound waits for it loses nothing: the helper
// stops reading its input until the target catches up (the application's writes wait in turn),
// and the channel stays open.
TEST_F(TunnelHelperChannelTest, PausedTargetHoldsTheInputBackAndLosesNothing)
{
    auto received = std::make_shared<ReceivedBytes>();
    Gate gate;
    startWith(
        [&gate, received](int fd) {
            gate.wait();
            received->readAll(fd);
        },
        "127.0.0.1", 4096);
    openChannel(1);
    // The target's pause: it reads nothing for a second, long after the payload has been
    // handed over (the helper takes input at well over 100 MB/s).
    std::thread resume([&gate] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        gate.open();
    });
    const QByteArray payload = randomBytes(24 << 20, 2);
    helper->write(HelperProcess::dataFrames(1, payload));
    resume.join();
    EXPECT_EQ(received->waitFor(payload.size()).size(), payload.size());
    EXPECT_TRUE(received->waitFor(payload.size()) == payload);
    EXPECT_FALSE(helper->sawFrame("close", 1));
    helper->write(HelperProcess::frame("ping"));
    ASSERT_FALSE(helper->waitForFrame("pong").isEmpty());
    EXPECT_FALSE(helper->sawFrame("close", 1));
    shutDown();
}

// A channel that is still dialling cannot hold the input back (its dial may take 10 s): past the
// bound its payload is lost, and the channel is closed with notice rather than opened later
// with data missing.
TEST(TunnelHelperDialTest, FloodWhileDiallingClosesTheChannelWithNotice)
{
    UnansweredListener target;
    HelperProcess helper("127.0.0.1", target.port());
    helper.write(HelperProcess::frame("open", 1) + HelperProcess::dataFrames(1, randomBytes(12 << 20, 3)));
    EXPECT_FALSE(helper.waitForFrame("close", 1).isEmpty());
    helper.write(HelperProcess::frame("shutdown"));
    helper.readUntilStopped();
    ASSERT_TRUE(helper.waitForExit());
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_FALSE(helper.sawFrame("opened", 1));
}

// Each dial that fails gives back what it took: hundreds of failed dials under a low descriptor
// limit leave the helper able to open channels once the target is back.
TEST(TunnelHelperDialTest, FailedDialsLeaveNothingBehind)
{
    constexpr std::uint32_t kFailedDials = 300;
    ClosedPort target;
    ASSERT_NE(target.port(), 0);
    HelperProcess helper("127.0.0.1", target.port(), 32);
    ASSERT_EQ(helper.nextFrame().value("type"), "ready");
    for (std::uint32_t channel = 1; channel <= kFailedDials; ++channel) {
        // One at a time, so the channels' tasks never hold more descriptors at once than the
        // limit allows; what counts is what each leaves behind.
        helper.write(HelperProcess::frame("open", channel) + HelperProcess::frame("data", channel, "lost"));
        ASSERT_FALSE(helper.waitForFrame("open_failed", channel).isEmpty()) << "channel " << channel;
    }
    ASSERT_TRUE(target.open());
    helper.write(HelperProcess::frame("open", kFailedDials + 1));
    const QJsonObject answer = helper.nextFrame();
    EXPECT_EQ(answer.value("type"), "opened");
    EXPECT_EQ(answer.value("channel").toInteger(), kFailedDials + 1);
    helper.write(HelperProcess::frame("shutdown"));
    helper.readUntilStopped();
    ASSERT_TRUE(helper.waitForExit());
    EXPECT_EQ(helper.exitCode(), 0);
}

// A "close" while the channel is still dialling ends it for good: nothing is reported for it,
// not even when the dial gives up later.
TEST(TunnelHelperDialTest, CloseWhileDiallingReportsNothing)
{
    UnansweredListener target;
    HelperProcess helper("127.0.0.1", target.port());
    helper.write(HelperProcess::frame("open", 1) + HelperProcess::frame("close", 1) + HelperProcess::frame("shutdown"));
    helper.readUntilStopped();
    ASSERT_TRUE(helper.waitForExit());
    EXPECT_EQ(helper.exitCode(), 0);
    for (const char *type : {"opened", "open_failed", "close"})
        EXPECT_FALSE(helper.sawFrame(type, 1)) << type;
}

// An unanswered dial fails within its time-out while the frame loop goes on.
TEST(TunnelHelperDialTest, UnansweredTargetGivesOpenFailedWhileOtherFramesAreServed)
{
    UnansweredListener target;
    HelperProcess helper("127.0.0.1", target.port());
    helper.write(HelperProcess::frame("open", 1) + HelperProcess::frame("ping"));
    ASSERT_FALSE(helper.waitForFrame("pong").isEmpty());
    EXPECT_FALSE(helper.sawFrame("open_failed", 1));
    EXPECT_FALSE(helper.waitForFrame("open_failed", 1).isEmpty());
    helper.closeInput();
    helper.readUntilStopped();
    ASSERT_TRUE(helper.waitForExit());
    EXPECT_EQ(helper.exitCode(), 0);
}

}  // namespace
