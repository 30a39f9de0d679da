/*
 * Checks how the helper splits its input into frames and what it answers. Each test gets a fixture
 * with its own helper, feeds it bytes and compares the output line by line: ready first, a pong
 * for each valid ping, then stopped and status 0. Frames with another version or token get no
 * reply, while input that can't be decoded ends the run with status 1. Pings serve as markers,
 * since the output keeps the order of the input: an unwanted reply would show up in place of the
 * expected pong.
 */
#include "HelperProcess.h"

#include <gtest/gtest.h>

namespace TunnelHelperFramingTestCases {

// Must stay ahead of the constants below, which are built from it at start-up in the order of
// their definition.
const QByteArray kToken = HelperProcess::kToken;
const QByteArray kPing = HelperProcess::frame("ping");
// This and the next two are compared byte for byte, so they also fix the order of the keys and the
// absence of spaces.
const QByteArray kPong = "{\"v\":1,\"token\":\"" + kToken + "\",\"type\":\"pong\"}";
const QByteArray kReady = "{\"v\":1,\"token\":\"" + kToken + "\",\"type\":\"ready\"}";
const QByteArray kStopped = "{\"v\":1,\"token\":\"" + kToken + "\",\"type\":\"stopped\"}";

// No target is dialled in these tests; port 9 on loopback is never used.
class TunnelHelperFramingTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so no decoder state passes from one test to the
    // next.
    HelperProcess helper{"127.0.0.1", 9};

    // Call this last, and only after the input was closed or a shutdown was sent, because
    // otherwise the helper keeps running. A failed ASSERT_TRUE leaves only this function, not the
    // test that called it.
    void expectNormalEnd()
    {
        ASSERT_TRUE(helper.waitForExit());
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(helper.exitCode(), 0);
        EXPECT_TRUE(helper.standardError().isEmpty());
    }
};

TEST_F(TunnelHelperFramingTest, WritesReadyFirstAndStoppedLastWhenTheInputEnds)
{
    // Read before the input is closed, which shows that ready doesn't wait for any input.
    EXPECT_EQ(helper.nextLine().value_or(""), kReady);
    helper.closeInput();
    EXPECT_EQ(helper.nextLine().value_or(""), kStopped);
    // An empty optional here means that the output ended without a further line.
    EXPECT_FALSE(helper.nextLine());
    expectNormalEnd();
}

TEST_F(TunnelHelperFramingTest, AnswersPingWithAPongOfOnlyVersionTokenAndType)
{
    EXPECT_EQ(helper.nextLine().value_or(""), kReady);
    helper.write(kPing);
    EXPECT_EQ(helper.nextLine().value_or(""), kPong);
    // A channel on a ping changes nothing in the answer.
    helper.write(HelperProcess::frame("ping", 7));
    EXPECT_EQ(helper.nextLine().value_or(""), kPong);
}

TEST_F(TunnelHelperFramingTest, ShutdownEndsWithStoppedAndStatusZero)
{
    // Both frames go out in one write, so the ping directly follows the shutdown in the stream.
    helper.write(HelperProcess::frame("shutdown") + kPing);
    EXPECT_EQ(helper.nextLine().value_or(""), kReady);
    // The loop ends at "shutdown": the ping after it is never answered.
    EXPECT_EQ(helper.nextLine().value_or(""), kStopped);
    EXPECT_FALSE(helper.nextLine());
    expectNormalEnd();
}

// Input is a stream of JSON values, not of lines: each case must yield exactly two pongs.
struct StreamCase {
    const char *name;
    QByteArray input;
    friend void PrintTo(const StreamCase &value, std::ostream *out) { *out << value.name; }
};

// Adds the parameter through WithParamInterface, because TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class TunnelHelperStreamTest : public TunnelHelperFramingTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(TunnelHelperStreamTest, DecodesEveryFrameOfTheStream)
{
    helper.write(GetParam().input);
    // The input ends before any output is read, so both pings must still be answered ahead of
    // stopped.
    helper.closeInput();
    EXPECT_EQ(helper.nextLine().value_or(""), kReady);
    EXPECT_EQ(helper.nextLine().value_or(""), kPong);
    EXPECT_EQ(helper.nextLine().value_or(""), kPong);
    EXPECT_EQ(helper.nextLine().value_or(""), kStopped);
    expectNormalEnd();
}

// A ping object without its braces, so that a row can put further keys before or after it.
const QByteArray kPingBody = "\"v\":1,\"token\":\"" + kToken + "\",\"type\":\"ping\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, TunnelHelperStreamTest,
    ::testing::Values(
        StreamCase{"TwoOnOneLine", "{" + kPingBody + "}{" + kPingBody + "}\n"},
        StreamCase{"SpreadOverThreeLines", "{\"v\":1,\n\"token\":\"" + kToken + "\",\n\"type\":\"ping\"}\n" + kPing},
        StreamCase{"CarriageReturnsTabsAndBlankLines", "\r\n\t {" + kPingBody + "}\r\n\r\n  {" + kPingBody + "} \t"},
        StreamCase{"NoFinalLineFeed", "{" + kPingBody + "}\n{" + kPingBody + "}"},
        // Keys match without regard to letter case, the Kelvin sign included; unknown keys,
        // whatever their value, are skipped; escapes decode.
        StreamCase{"KeysInOtherCase", "{\"V\":1,\"TOKEN\":\"" + kToken + "\",\"Type\":\"ping\"}" +
                                          "{\"v\":1,\"to\\u212aen\":\"" + kToken + "\",\"tYPE\":\"ping\"}"},
        StreamCase{"UnknownKeys", "{\"x\":{\"a\":[1,-2.5e3,true,false,null,\"}\"]},\"v\":1,\"token\":\"" + kToken +
                                      "\",\"type\":\"ping\",\"extra\":[]}{" + kPingBody + ",\"\":{}}"},
        StreamCase{"EscapedText", "{\"v\":1,\"token\":\"" + kToken + "\",\"type\":\"p\\u0069ng\"}" +
                                      "{\"v\":1,\"token\":\"\\u0030123456789abcdef0123456789abcdef\",\"type\":\"pi\\u006eg\"}"},
        // A later key wins over an earlier one, also through case folding.
        StreamCase{"RepeatedKeys", "{\"v\":2,\"V\":1,\"token\":\"x\",\"token\":\"" + kToken + "\",\"type\":\"ping\"}{" + kPingBody + "}"},
        // Null fields and a top-level null are accepted and decode as absent.
        StreamCase{"Nulls", "null {" + kPingBody + ",\"channel\":null,\"data\":null} null\n{" + kPingBody + "}"}),
    [](const ::testing::TestParamInfo<StreamCase> &info) { return std::string(info.param.name); });

TEST_F(TunnelHelperFramingTest, HandlesAFrameAsSoonAsItsClosingBraceArrives)
{
    EXPECT_EQ(helper.nextLine().value_or(""), kReady);
    // The write ends inside the second frame. The first must be answered at once, and the start of
    // the second must be kept until the following write completes it.
    helper.write("{" + kPingBody + "}{\"v\":1,");
    EXPECT_EQ(helper.nextLine().value_or(""), kPong);
    helper.write("\"token\":\"" + kToken + "\",\"type\":\"ping\"}");
    EXPECT_EQ(helper.nextLine().value_or(""), kPong);
}

// Frames that are not this tunnel's are skipped without a reply: the ping after each must be
// answered first.
TEST_F(TunnelHelperFramingTest, IgnoresFramesWithAnotherVersionOrToken)
{
    // Version, token and type must match exactly, unlike the keys, whose letter case is free. The
    // token rows differ by letter case, by a lost last character (31 of 32) and by an added one
    // (33). A shutdown that was wrongly obeyed would end the helper, and the pong after it would
    // be missing.
    const QByteArray ignored[] = {
        "{\"v\":2,\"token\":\"" + kToken + "\",\"type\":\"ping\"}",
        "{\"v\":0,\"token\":\"" + kToken + "\",\"type\":\"ping\"}",
        "{\"token\":\"" + kToken + "\",\"type\":\"ping\"}",
        "{\"v\":1,\"token\":\"" + kToken.toUpper() + "\",\"type\":\"ping\"}",
        "{\"v\":1,\"token\":\"" + kToken.left(31) + "\",\"type\":\"ping\"}",
        "{\"v\":1,\"token\":\"" + kToken + "0\",\"type\":\"ping\"}",
        "{\"v\":1,\"type\":\"ping\"}",
        "{\"v\":1,\"token\":\"" + kToken + "\",\"type\":\"PING\"}",
        "{\"v\":1,\"token\":\"" + kToken + "\",\"type\":\"hello\",\"channel\":1}",
        "{\"v\":1,\"token\":\"wrong\",\"type\":\"shutdown\"}",
        "{\"v\":2,\"token\":\"" + kToken + "\",\"type\":\"shutdown\"}",
        "{\"v\":1,\"token\":\"" + kToken + "\",\"type\":\"Shutdown\"}",
        // Channel frames without a channel.
        "{\"v\":1,\"token\":\"" + kToken + "\",\"type\":\"open\"}",
        "{\"v\":1,\"token\":\"" + kToken + "\",\"type\":\"close\"}",
        "{\"v\":1,\"token\":\"" + kToken + "\",\"type\":\"data\",\"data\":\"QUJD\"}",
        "{}",
    };
    EXPECT_EQ(helper.nextLine().value_or(""), kReady);
    for (const QByteArray &frame : ignored) {
        // All these frames go to the same helper, so each pong also shows that the skipped frame
        // left the decoder ready for the next one.
        helper.write(frame + "\n" + kPing);
        EXPECT_EQ(helper.nextLine().value_or(""), kPong) << frame.toStdString();
    }
    helper.closeInput();
    EXPECT_EQ(helper.nextLine().value_or(""), kStopped);
    expectNormalEnd();
}

// Undecodable input ends the helper at once with status 1 and without "stopped".
struct MalformedCase {
    const char *name;
    // Sent directly after a valid ping, so a row contains only the faulty part.
    QByteArray input;
    friend void PrintTo(const MalformedCase &value, std::ostream *out) { *out << value.name; }
};

class TunnelHelperMalformedInputTest : public TunnelHelperFramingTest,
                                       public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(TunnelHelperMalformedInputTest, ExitsWithStatusOneAndNoStoppedFrame)
{
    // A valid ping first proves that frames before the fault were handled.
    helper.write(kPing + GetParam().input);
    // Needed for the rows that break off inside a frame: only the end of input turns an unfinished
    // value into an error.
    helper.closeInput();
    EXPECT_EQ(helper.nextLine().value_or(""), kReady);
    EXPECT_EQ(helper.nextLine().value_or(""), kPong);
    EXPECT_FALSE(helper.nextLine()) << "no frame may follow";
    ASSERT_TRUE(helper.waitForExit());
    EXPECT_EQ(helper.exitCode(), 1);
    const QByteArray error = helper.standardError();
    EXPECT_TRUE(error.startsWith("decode input frame: ")) << error.toStdString();
    EXPECT_TRUE(error.endsWith('\n'));
    // Together with the check above, this means that the message is a single line, whatever the
    // decoder reports.
    EXPECT_EQ(error.count('\n'), 1);
}

// A valid ping without its closing brace: adding ",}" gives a trailing comma, and adding nothing
// gives a frame cut short.
const QByteArray kHead = "{\"v\":1,\"token\":\"" + kToken + "\",\"type\":\"ping\"";

// Numbers are judged by spelling as well as value: 1.0 and 1e0 equal 1 and -0 equals 0, yet all
// are refused. 9223372036854775808 is one above the largest signed 64-bit integer, and 4294967296
// is one above the largest unsigned 32-bit one. The value of an unknown key is skipped but must
// still be valid JSON, as the rows with "x" show. NestedTooDeeply is balanced and well formed, so
// it is the depth of 20000 arrays that gets it refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TunnelHelperMalformedInputTest,
    ::testing::Values(
        MalformedCase{"PlainText", "hello world\n"},
        MalformedCase{"EndInsideAFrame", kHead},
        MalformedCase{"EndInsideAString", "{\"v\":1,\"token\":\"abc"},
        MalformedCase{"EndAfterAKey", "{\"v\""},
        MalformedCase{"TopLevelArray", "[" + kHead + "}]"},
        MalformedCase{"TopLevelNumber", "1\n"},
        MalformedCase{"TopLevelString", "\"ping\"\n"},
        MalformedCase{"TopLevelTrue", "true\n"},
        MalformedCase{"VersionAsText", "{\"v\":\"1\",\"token\":\"" + kToken + "\",\"type\":\"ping\"}"},
        MalformedCase{"VersionWithFraction", "{\"v\":1.0,\"token\":\"" + kToken + "\",\"type\":\"ping\"}"},
        MalformedCase{"VersionWithExponent", "{\"v\":1e0,\"token\":\"" + kToken + "\",\"type\":\"ping\"}"},
        MalformedCase{"VersionTooLarge", "{\"v\":9223372036854775808}"},
        MalformedCase{"VersionAsBoolean", "{\"v\":true}"},
        MalformedCase{"TokenAsNumber", "{\"v\":1,\"token\":5}"},
        MalformedCase{"TypeAsArray", "{\"v\":1,\"type\":[]}"},
        MalformedCase{"DataAsObject", "{\"v\":1,\"data\":{}}"},
        MalformedCase{"ChannelNegative", kHead + ",\"channel\":-1}"},
        MalformedCase{"ChannelMinusZero", kHead + ",\"channel\":-0}"},
        MalformedCase{"ChannelTooLarge", kHead + ",\"channel\":4294967296}"},
        MalformedCase{"ChannelAsText", kHead + ",\"channel\":\"1\"}"},
        MalformedCase{"ChannelWithFraction", kHead + ",\"channel\":1.5}"},
        MalformedCase{"LeadingZero", "{\"v\":01}"},
        MalformedCase{"TrailingComma", kHead + ",}"},
        MalformedCase{"MissingColon", "{\"v\" 1}"},
        MalformedCase{"SingleQuotes", "{'v':1}"},
        MalformedCase{"BadEscape", "{\"v\":1,\"type\":\"\\x41\"}"},
        MalformedCase{"ShortUnicodeEscape", "{\"v\":1,\"type\":\"\\u41\"}"},
        MalformedCase{"RawLineFeedInString", "{\"v\":1,\"type\":\"pi\nng\"}"},
        MalformedCase{"UnknownKeyWithBadValue", kHead + ",\"x\":[1,]}"},
        MalformedCase{"UnknownKeyWithBadLiteral", kHead + ",\"x\":nul}"},
        MalformedCase{"UnbalancedBrackets", kHead + ",\"x\":[}"},
        MalformedCase{"NestedTooDeeply", kHead + ",\"x\":" + QByteArray(20000, '[') + QByteArray(20000, ']') + "}"}),
    [](const ::testing::TestParamInfo<MalformedCase> &info) { return std::string(info.param.name); });

}  // namespace TunnelHelperFramingTestCases
