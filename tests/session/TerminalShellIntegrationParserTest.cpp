/*
 * Feeds hand-built escape sequences to a TerminalShellIntegrationParser and compares the events
 * that come out. One helper wraps a payload in the introducer and the shared nonce, and another
 * cuts a stream into pieces and gives them to a fresh parser. The payload table and several single
 * tests use both, so what the parser carries from one feed to the next is tested along with the
 * decoding. The other tests keep one parser alive to look at end offsets and at its buffer.
 */
#include "session/TerminalShellIntegrationParser.h"

#include "SessionTestPrinters.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace TerminalShellIntegrationParserTestCases {

using Event = TerminalShellIntegrationEvent;

const QByteArray nonce = "0123456789abcdef0123456789abcdef";

// A report ends with BEL by default, or with ESC and a backslash when the caller passes that.
// report("end=0") is the introducer, the 32 nonce characters, ";end=0" and BEL.
QByteArray report(const QByteArray &payload, const QByteArray &terminator = "\a")
{
    return "\x1b]777;Tidewell;" + nonce + ";" + payload + terminator;
}

// Feeds `stream` cut at the given offsets and collects every event.
QList<Event> feedInPieces(const QByteArray &stream, const QList<qsizetype> &cuts)
{
    TerminalShellIntegrationParser parser(nonce);
    QList<Event> events;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        // Cuts are absolute offsets in ascending order, so each piece runs from the last cut to
        // this one: cuts 2 and 5 in an 8-byte stream give pieces of 2, 3 and 3 bytes.
        events += parser.feed(QByteArrayView(stream).sliced(from, cut - from));
        from = cut;
    }
    events += parser.feed(QByteArrayView(stream).sliced(from));
    return events;
}

// A stream gives the same events however it is cut: whole, at every single split point,
// byte by byte, and at random points.
void expectSameEventsAtAnySplit(const QByteArray &stream, const QList<Event> &expected)
{
    EXPECT_EQ(feedInPieces(stream, {}), expected) << "whole";
    // The cut stays inside the stream, so neither piece is empty; empty runs have a test of their
    // own.
    for (qsizetype cut = 1; cut < stream.size(); ++cut)
        EXPECT_EQ(feedInPieces(stream, {cut}), expected) << "split at " << cut;
    QList<qsizetype> everyByte;
    for (qsizetype cut = 1; cut < stream.size(); ++cut)
        everyByte << cut;
    EXPECT_EQ(feedInPieces(stream, everyByte), expected) << "byte by byte";
    // The fixed seed gives the same cuts on every run, so a failing round can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 20 && stream.size() > 2; ++round) {
        QList<qsizetype> cuts;
        // bounded() excludes its limit, so a stream of 40 bytes or more is cut every 1 to 40
        // bytes. The added 1 keeps the offsets rising, which feedInPieces() needs, and without it
        // the loop could stand still.
        for (qsizetype at = 1; at < stream.size(); at += 1 + random.bounded(int(qMin<qsizetype>(stream.size(), 40))))
            cuts << at;
        EXPECT_EQ(feedInPieces(stream, cuts), expected) << "random round " << round;
    }
}

// The order is that of the five comma-separated fields in a context payload; {} stands for a field
// that was empty or unreadable.
TerminalShellReportedContext contextOf(std::optional<QString> directory, std::optional<QString> user,
                                       std::optional<qint64> uid, std::optional<QString> host,
                                       std::optional<QString> shell)
{
    return {directory, user, uid, host, shell};
}

struct PayloadCase {
    const char *name;
    QByteArray payload;
    // Empty when the payload must be dropped without an event.
    std::optional<Event> expected;
};

void PrintTo(const PayloadCase &row, std::ostream *out) { *out << row.name; }

class ShellIntegrationPayload : public ::testing::TestWithParam<PayloadCase>
{
};

TEST_P(ShellIntegrationPayload, DecodesAtEverySplitPoint)
{
    const PayloadCase &row = GetParam();
    const QList<Event> expected = row.expected ? QList<Event>{*row.expected} : QList<Event>{};
    // Ordinary output around the report never yields anything on its own.
    expectSameEventsAtAnySplit("prompt$ " + report(row.payload) + "after\r\n", expected);
}

// Command text is hex of UTF-8 and is trimmed after decoding: 6c73202d6c61 is "ls -la", and 2020
// is two blanks that leave an empty command, which still counts as started, while no digits at all
// give no event. Exit codes must fit 32 signed bits, so 2147483648 is refused rather than wrapped.
// A context needs exactly five fields; a bad uid loses only the uid, but a context with nothing in
// it gives no event. Blanks around an exit code are accepted, a blank before a uid is not.
INSTANTIATE_TEST_SUITE_P(
    Payloads, ShellIntegrationPayload,
    ::testing::Values(
        PayloadCase{"StartLsDashLa", "start=6c73202d6c61", Event::commandStarted("ls -la")},
        PayloadCase{"StartEmpty", "start=", std::nullopt},
        PayloadCase{"StartOddLength", "start=6c7", std::nullopt},
        PayloadCase{"StartNotHex", "start=zz", std::nullopt},
        PayloadCase{"StartOnlyBlanks", "start=2020", Event::commandStarted("")},
        PayloadCase{"StartUpperHexInBlanks", "start= 6C73 ", Event::commandStarted("ls")},
        PayloadCase{"StartInvalidUtf8", "start=ff41", std::nullopt},
        PayloadCase{"StartMultiByte", "start=6563686f20e29c93", Event::commandStarted(QStringLiteral("echo \u2713"))},
        PayloadCase{"End130", "end=130", Event::commandFinished(130)},
        PayloadCase{"EndMinusOne", "end=-1", Event::commandFinished(-1)},
        PayloadCase{"EndPlusSeven", "end=+7", Event::commandFinished(7)},
        PayloadCase{"EndInBlanks", "end= 2 ", Event::commandFinished(2)},
        PayloadCase{"EndSmallest", "end=-2147483648", Event::commandFinished(std::numeric_limits<qint32>::min())},
        PayloadCase{"EndEmpty", "end=", std::nullopt},
        PayloadCase{"EndLetters", "end=abc", std::nullopt},
        PayloadCase{"EndFraction", "end=1.0", std::nullopt},
        PayloadCase{"EndOverflow", "end=4294967296", std::nullopt},
        PayloadCase{"EndJustOver", "end=2147483648", std::nullopt},
        PayloadCase{"EndSignOnly", "end=-", std::nullopt},
        PayloadCase{"ShellPath", "shell=/bin/zsh", Event::shellDetected("/bin/zsh")},
        PayloadCase{"ShellInBlanks", "shell= fish ", Event::shellDetected("fish")},
        PayloadCase{"ShellBlank", "shell=  ", std::nullopt},
        PayloadCase{"ContextFull", "context=2f746d70,646576,501,6d6163,2f62696e2f7a7368",
                    Event::executionContext(contextOf("/tmp", "dev", 501, "mac", "/bin/zsh"))},
        PayloadCase{"ContextAllEmpty", "context=,,,,", std::nullopt},
        PayloadCase{"ContextUidOnly", "context=,,501,,", Event::executionContext(contextOf({}, {}, 501, {}, {}))},
        PayloadCase{"ContextBadUid", "context=2f746d70,,x,,", Event::executionContext(contextOf("/tmp", {}, {}, {}, {}))},
        PayloadCase{"ContextBlankBeforeUid", "context=,, 5,6d6163,", Event::executionContext(contextOf({}, {}, {}, "mac", {}))},
        PayloadCase{"ContextFourFields", "context=2f746d70,,501,", std::nullopt},
        PayloadCase{"ContextSixFields", "context=2f746d70,,501,,,", std::nullopt},
        PayloadCase{"LeadingBlankBeforeKeyword", " end=0", std::nullopt},
        PayloadCase{"KeywordCase", "START=6c73", std::nullopt},
        PayloadCase{"UnknownKeyword", "title=6c73", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ShellIntegrationParser, ReportsComeOutInOrderWithTheirEndOffsets)
{
    const QByteArray first = report("start=6c73");
    const QByteArray second = report("end=0", "\x1b\\");
    const QByteArray stream = "a" + first + "output\r\n" + second + "tail";
    TerminalShellIntegrationParser parser(nonce);
    QList<qsizetype> offsets;
    EXPECT_EQ(parser.feed(stream, &offsets), (QList<Event>{Event::commandStarted("ls"), Event::commandFinished(0)}));
    // Each offset lies just past a report's terminator. The first report has 59 bytes after the
    // "a", giving 60; 8 bytes of output and the second report's 55 bytes give 123.
    EXPECT_EQ(offsets, (QList<qsizetype>{1 + first.size(), 1 + first.size() + 8 + second.size()}));
}

TEST(ShellIntegrationParser, TheEarlierOfTheTwoTerminatorsEndsAReport)
{
    // report() adds a BEL after end=2, so a parser that searched for BEL first would take both
    // texts as one payload. What follows the first terminator is ordinary output.
    expectSameEventsAtAnySplit(report("end=1\x1b\\end=2"), {Event::commandFinished(1)});
    expectSameEventsAtAnySplit(report("end=3\aend=4\x1b\\"), {Event::commandFinished(3)});
}

TEST(ShellIntegrationParser, ReportsWithoutThisLaunchesNonceAreDropped)
{
    // One report has no nonce, one has another nonce, and one has the right nonce with an "x"
    // behind it, which a comparison of the beginning alone would accept. Dropping them must not
    // swallow the valid report that follows.
    const QByteArray forged = "\x1b]777;Tidewell;start=6c73\a"
                              "\x1b]777;Tidewell;00000000000000000000000000000000;end=9\a"
                              "\x1b]777;Tidewell;" + nonce + "x;end=8\a";
    expectSameEventsAtAnySplit(forged + report("end=0"), {Event::commandFinished(0)});
    // A parser without a nonce trusts nothing.
    TerminalShellIntegrationParser unarmed;
    EXPECT_TRUE(unarmed.feed(report("end=0")).isEmpty());
}

// A report cut short by another escape sequence is abandoned there, as the terminal itself
// does, so the complete report behind it is still read.
TEST(ShellIntegrationParser, AnEscapeInsideAReportCancelsIt)
{
    // Taken as finished, this would give a command "l", since 6c is valid hex; the expected lists
    // hold no such event.
    const QByteArray truncated = "\x1b]777;Tidewell;" + nonce + ";start=6c";
    expectSameEventsAtAnySplit(truncated + report("end=5"), {Event::commandFinished(5)});
    expectSameEventsAtAnySplit(truncated + "\x1b[0m" + report("end=6"), {Event::commandFinished(6)});
}

TEST(ShellIntegrationParser, AnEmptyRunChangesNothing)
{
    TerminalShellIntegrationParser parser(nonce);
    parser.feed(QByteArray("\x1b]777;Tidewell;" + nonce + ";end="));
    const QByteArray before = parser.buffer();
    EXPECT_TRUE(parser.feed(QByteArrayView()).isEmpty());
    EXPECT_EQ(parser.buffer(), before);
    // The value completes the report begun before the empty run, which works only if the buffered
    // part was kept.
    EXPECT_EQ(parser.feed(QByteArrayView("0\a")), QList<Event>{Event::commandFinished(0)});
}

TEST(ShellIntegrationParser, KeepsOnlyASmallTailOfOrdinaryOutput)
{
    TerminalShellIntegrationParser parser(nonce);
    for (int i = 0; i < 100; ++i) {
        // Each run ends in what could be the start of a report, so those bytes must be kept, until
        // the next run's "x" shows that they were not.
        parser.feed(QByteArray(1000, 'x') + "\x1b]77");
        EXPECT_LE(parser.buffer().size(), TerminalShellIntegrationParser::maxIntroducerTail);
    }
}

TEST(ShellIntegrationParser, AnOverlongUnterminatedReportIsAbandoned)
{
    TerminalShellIntegrationParser parser(nonce);
    EXPECT_TRUE(parser.feed("\x1b]777;Tidewell;" + nonce + ";start=" + QByteArray(9000, 'a')).isEmpty());
    EXPECT_LE(parser.buffer().size(), TerminalShellIntegrationParser::maxPendingSequence);
    // The terminator of the abandoned report yields nothing; the next report is read.
    EXPECT_EQ(parser.feed("aa\a" + report("end=0")), QList<Event>{Event::commandFinished(0)});

    // Fed in small pieces, the pending report stays bounded too.
    TerminalShellIntegrationParser pieces(nonce);
    pieces.feed("\x1b]777;Tidewell;" + nonce + ";start=");
    // These 10000 bytes arrive 100 at a time, so the limit has to hold for what has piled up and
    // not just for a single run.
    for (int i = 0; i < 100; ++i)
        pieces.feed(QByteArray(100, 'b'));
    EXPECT_LE(pieces.buffer().size(), TerminalShellIntegrationParser::maxPendingSequence);
    EXPECT_EQ(pieces.feed("\a" + report("end=1")), QList<Event>{Event::commandFinished(1)});
}

}  // namespace TerminalShellIntegrationParserTestCases
