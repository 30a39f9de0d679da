/*
 * Starts the helper executable with many command lines and checks what it makes of them. Rejected
 * arguments must give exit status 2, one exact line on standard error and nothing on standard
 * output; accepted ones must lead to a ready frame and a connection to a loopback server. The
 * parameterised tests take their rows from the tables that follow them, with a process for each
 * row. Two further tests use QProcess directly, because they control the environment or the
 * standard descriptors of the process.
 */
#include "HelperProcess.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

namespace TunnelHelperCommandLineTestCases {

// One row of the rejection table. The name becomes the last part of the test's name, where gtest
// accepts only letters, digits and underscores and wants no duplicates; the message is the
// expected error line without its line feed.
struct RejectedArguments {
    const char *name;
    QStringList arguments;
    const char *message;
    // gtest finds this by argument-dependent lookup; without it a failing row would be printed as
    // raw bytes.
    friend void PrintTo(const RejectedArguments &value, std::ostream *out) { *out << value.name; }
};

class TunnelHelperRejectedArgumentsTest : public ::testing::TestWithParam<RejectedArguments> {};

TEST_P(TunnelHelperRejectedArgumentsTest, ExitsWithStatusTwoAndTheMessageAndWritesNoFrame)
{
    HelperProcess helper(GetParam().arguments);
    ASSERT_TRUE(helper.waitForExit());
    // Checked before the code, because QProcess gives a meaningful exit code only after a normal
    // exit.
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 2);
    // Compares the whole of standard error, so an additional warning or a second message fails as
    // well.
    EXPECT_EQ(helper.standardError(), QByteArray(GetParam().message) + '\n');
    EXPECT_FALSE(helper.nextLine()) << "nothing may be written on standard output";
}

const QString kToken = QString::fromLatin1(HelperProcess::kToken);
// Two arguments count as too few here. The environment test further down also passes two, but
// supplies the token in a variable.
const char *const kCount = "expected target host, target port, and session token";
const char *const kHost = "target host is empty";
const char *const kPort = "target port is invalid";
const char *const kTokenMessage = "session token is invalid";

// The checks run in the order count, host, port, token, and the first failure decides the message:
// " " with port "0" has two faults and reports the host. Several rows sit just past a limit: 65536
// is one above the largest port, and 129 characters are one more than the longest token in the
// accepted table. U+00A0 and U+3000 are spaces outside ASCII, so a host made of them counts as
// empty too.
INSTANTIATE_TEST_SUITE_P(
    Cases, TunnelHelperRejectedArgumentsTest,
    ::testing::Values(
        RejectedArguments{"None", {}, kCount},
        RejectedArguments{"Two", {"localhost", "80"}, kCount},
        RejectedArguments{"Four", {"localhost", "80", kToken, "extra"}, kCount},
        RejectedArguments{"HostEmpty", {"", "80", kToken}, kHost},
        RejectedArguments{"HostOnlySpaces", {"   ", "80", kToken}, kHost},
        RejectedArguments{"HostOnlyTabsAndNewlines", {"\t\n", "80", kToken}, kHost},
        RejectedArguments{"HostOnlyNoBreakSpace", {QString::fromUtf8("\u00a0\u3000"), "80", kToken}, kHost},
        // The host is checked before the port.
        RejectedArguments{"HostBeforePort", {" ", "0", kToken}, kHost},
        RejectedArguments{"PortZero", {"localhost", "0", kToken}, kPort},
        RejectedArguments{"PortTooLarge", {"localhost", "65536", kToken}, kPort},
        RejectedArguments{"PortHuge", {"localhost", "99999999999999999999999", kToken}, kPort},
        RejectedArguments{"PortNegative", {"localhost", "-80", kToken}, kPort},
        RejectedArguments{"PortWithLetters", {"localhost", "8o", kToken}, kPort},
        RejectedArguments{"PortLeadingSpace", {"localhost", " 80", kToken}, kPort},
        RejectedArguments{"PortTrailingSpace", {"localhost", "80 ", kToken}, kPort},
        RejectedArguments{"PortEmpty", {"localhost", "", kToken}, kPort},
        RejectedArguments{"PortOnlySign", {"localhost", "+", kToken}, kPort},
        RejectedArguments{"PortTwoSigns", {"localhost", "++80", kToken}, kPort},
        RejectedArguments{"PortFraction", {"localhost", "80.0", kToken}, kPort},
        // The port is checked before the token.
        RejectedArguments{"PortBeforeToken", {"localhost", "0", ""}, kPort},
        RejectedArguments{"TokenEmpty", {"localhost", "80", ""}, kTokenMessage},
        RejectedArguments{"TokenTooLong", {"localhost", "80", QString(129, 'a')}, kTokenMessage},
        RejectedArguments{"TokenWithHyphen", {"localhost", "80", "abc-def"}, kTokenMessage},
        RejectedArguments{"TokenWithNonAsciiLetter", {"localhost", "80", QString::fromUtf8("abc\u00e9")}, kTokenMessage},
        RejectedArguments{"TokenWithSpaces", {"localhost", "80", " abc "}, kTokenMessage}),
    [](const ::testing::TestParamInfo<RejectedArguments> &info) { return std::string(info.param.name); });

// Accepted spellings: each must dial the real target, which an "opened" frame proves.
struct AcceptedArguments {
    const char *name;
    QString host;
    QString portPrefix;  // put before the server's port
    QString token;
    friend void PrintTo(const AcceptedArguments &value, std::ostream *out) { *out << value.name; }
};

class TunnelHelperAcceptedArgumentsTest : public ::testing::TestWithParam<AcceptedArguments> {};

TEST_P(TunnelHelperAcceptedArgumentsTest, DialsTheTarget)
{
    // Started before the helper, because its port goes into the helper's arguments.
    LoopbackServer server(LoopbackServer::echo);
    ASSERT_TRUE(server.listening());
    const AcceptedArguments &param = GetParam();
    // Prefix and port are joined as text: "000" and port 40123 give the argument "00040123", which
    // must still mean 40123.
    HelperProcess helper({param.host, param.portPrefix + QString::number(server.port()), param.token});
    // A missing line becomes an empty one, so silence fails the comparison instead of reading an
    // empty optional.
    const QByteArray ready = helper.nextLine().value_or("");
    EXPECT_EQ(ready, "{\"v\":1,\"token\":\"" + param.token.toLatin1() + "\",\"type\":\"ready\"}");

    // Carries the row's own token, such as "Z", since the helper skips frames with any other. The
    // compact JSON has no line feed, and needs none: a frame counts as complete at its closing
    // brace.
    QJsonObject open{{"v", 1}, {"token", param.token}, {"type", "open"}, {"channel", 1}};
    helper.write(QJsonDocument(open).toJson(QJsonDocument::Compact));
    EXPECT_FALSE(helper.waitForFrame("opened", 1).isEmpty());
    // The end of input is what makes the helper stop, so the steps below would wait in vain
    // without it.
    helper.closeInput();
    helper.readUntilStopped();
    ASSERT_TRUE(helper.waitForExit());
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_TRUE(helper.standardError().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TunnelHelperAcceptedArgumentsTest,
    ::testing::Values(
        AcceptedArguments{"Plain", "127.0.0.1", "", kToken},
        AcceptedArguments{"HostWithSpacesAround", "  127.0.0.1\t", "", kToken},
        AcceptedArguments{"HostName", "localhost", "", kToken},
        AcceptedArguments{"PortWithPlusSign", "127.0.0.1", "+", kToken},
        AcceptedArguments{"PortWithLeadingZeros", "127.0.0.1", "000", kToken},
        AcceptedArguments{"TokenOfOneCharacter", "127.0.0.1", "", "Z"},
        AcceptedArguments{"TokenOf128Characters", "127.0.0.1", "", QString(64, 'A') + QString(64, '9')}),
    [](const ::testing::TestParamInfo<AcceptedArguments> &info) { return std::string(info.param.name); });

// The loader hands the token over in the environment, so that it never shows in the remote
// host's process list: with two arguments, the token is taken from there and checked alike.
TEST(TunnelHelperCommandLine, TakesTheTokenFromTheEnvironmentWithTwoArguments)
{
    LoopbackServer server(LoopbackServer::echo);
    ASSERT_TRUE(server.listening());
    // The second token fails because of its hyphen, which shows that a token from the environment
    // passes the same check as one from the command line.
    for (const auto &[token, status] : {std::pair{kToken, 0}, std::pair{QStringLiteral("no-token"), 2}}) {
        QProcess helper;
        // setProcessEnvironment replaces the whole environment, so the inherited variables are
        // copied first and the token is added to them.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TIDEWELL_TUNNEL_TOKEN"), token);
        helper.setProcessEnvironment(environment);
        helper.start(HelperProcess::path(), {QStringLiteral("127.0.0.1"), QString::number(server.port())});
        ASSERT_TRUE(helper.waitForStarted(HelperProcess::kTimeoutMs));
        // With a valid token the helper runs until its input ends; left open, the wait below would
        // time out.
        helper.closeWriteChannel();
        ASSERT_TRUE(helper.waitForFinished(HelperProcess::kTimeoutMs));
        EXPECT_EQ(helper.exitCode(), status);
        if (status == 0) {
            const QByteArray prefix = "{\"v\":1,\"token\":\"" + token.toLatin1() + "\",\"type\":";
            // No channel is opened, so ready and stopped must be the entire output.
            EXPECT_EQ(helper.readAllStandardOutput(), prefix + "\"ready\"}\n" + prefix + "\"stopped\"}\n");
        } else {
            EXPECT_EQ(helper.readAllStandardError(), "session token is invalid\n");
        }
    }
}

TEST(TunnelHelperExitStatus, ClosedOutputFailsTheReadyFrameWithStatusOne)
{
    QProcess shell;
    // The shell closes its standard output and then becomes the helper through exec, so the helper
    // starts without that descriptor and its exit status is the one QProcess sees. The path
    // arrives as $0, which spares quoting it inside the script. All three arguments are valid, so
    // status 1 can't come from the argument checks.
    shell.start("/bin/sh", {"-c", "exec \"$0\" localhost 80 abc >&- </dev/null", HelperProcess::path()});
    ASSERT_TRUE(shell.waitForFinished(HelperProcess::kTimeoutMs));
    EXPECT_EQ(shell.exitCode(), 1);
    EXPECT_TRUE(shell.readAllStandardError().startsWith("emit ready frame: "));
}

}  // namespace TunnelHelperCommandLineTestCases
