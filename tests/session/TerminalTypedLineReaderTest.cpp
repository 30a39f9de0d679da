/*
 * Types key bytes into a TerminalTypedLineReader, plays back the shell's output, and checks which
 * command lines the reader reports. Keys go in through feed() and output through observeOutput(),
 * and either call can return finished steps, because a line is reported only when both Enter and
 * its echo have been seen. The key table echoes each run faithfully and tries every cut; the echo
 * tests hold back, mask or redraw the output instead.
 */
#include "session/TerminalTypedLineReader.h"

#include "SessionTestPrinters.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

namespace {

using Step = TerminalTypedLineReader::Step;

// What a row expects: a submitted line with its reliability, or an interrupt.
struct Expected {
    QByteArray line;
    bool reliable = true;
    bool interrupt = false;
    bool operator==(const Expected &) const = default;
};

// An interrupt step is expected to carry an empty line and to be marked reliable, since collect()
// copies both values whatever the kind.
Expected interrupted() { return {{}, true, true}; }

void PrintTo(const Expected &expected, std::ostream *out)
{
    if (expected.interrupt)
        *out << "interrupt";
    else
        *out << '"' << expected.line.toStdString() << '"' << (expected.reliable ? "" : " (unreliable)");
}

QList<Expected> collect(const QList<Step> &steps)
{
    QList<Expected> result;
    for (const Step &step : steps)
        result.append({step.line, step.reliable, step.kind == Step::Kind::interrupted});
    return result;
}

// Types `input` in two runs cut at `cut`, with the shell echoing each run right after it.
QList<Expected> typeWithEcho(const QByteArray &input, qsizetype cut)
{
    TerminalTypedLineReader reader;
    // The decoder keeps its state between runs, so a cut between the two bytes of an accented
    // letter still shows the letter once its second byte arrives.
    QStringDecoder echo(QStringDecoder::Utf8);
    QList<Expected> steps;
    for (const QByteArray &run : {input.first(cut), input.sliced(cut)}) {
        // Keys come before their echo, as in a terminal. If a run holds both text and Enter, the
        // line is still waiting here and comes out of observeOutput() below.
        steps += collect(reader.feed(run).steps);
        const QString shown = echo.decode(run);
        steps += collect(reader.observeOutput(shown));
    }
    return steps;
}

struct LineCase {
    const char *name;
    QByteArray input;
    QList<Expected> expected;
};

void PrintTo(const LineCase &row, std::ostream *out) { *out << row.name; }

class TypedLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(TypedLine, ReadsTheLineTheShellRunsAtAnySplit)
{
    const LineCase &row = GetParam();
    // Both ends are included, so the input also arrives uncut, with an empty run before or after
    // it.
    for (qsizetype cut = 0; cut <= row.input.size(); ++cut)
        EXPECT_EQ(typeWithEcho(row.input, cut), row.expected) << "cut at " << cut;
}

// A line is unreliable when a key changed it in a way the typed bytes don't show. After "ls", left
// arrow and "x" a shell would hold "lxs", but the reader gives "lsx" and says so. Line breaks
// inside a bracketed paste become "\n" and submit nothing, whether they came as CR, LF or both.
// Some literals are split in two because a hex escape would otherwise take in the letter after it,
// as in "\x08" "e".
INSTANTIATE_TEST_SUITE_P(
    Keys, TypedLine,
    ::testing::Values(
        LineCase{"PlainLine", "ls -la\r", {{"ls -la"}}},
        LineCase{"Backspace", "lx\x7fs\r", {{"ls"}}},
        LineCase{"BackspaceRemovesAWholeCharacter", "caf\xc3\xa9\x08" "e\r", {{"cafe"}}},
        LineCase{"UpArrowRecall", "\x1b[A\r", {{"", false}}},
        LineCase{"UpArrowInApplicationMode", "\x1bOA\x1bOA\r", {{"", false}}},
        LineCase{"TabCompletion", "cat uniq\t\r", {{"cat uniq", false}}},
        LineCase{"CursorMovedLeft", "ls\x1b[Dx\r", {{"lsx", false}}},
        LineCase{"LineEditingControl", "ls\x01x\r", {{"lsx", false}}},
        LineCase{"AltKey", "ls\x1b" "b\r", {{"ls", false}}},
        LineCase{"BracketedPaste", "\x1b[200~echo pasted text\x1b[201~\r", {{"echo pasted text"}}},
        LineCase{"PastedLineBreaksDoNotSubmit", "\x1b[200~echo a\r\necho b\recho c\x1b[201~\r",
                 {{"echo a\necho b\necho c"}}},
        LineCase{"InterruptEmptiesTheLine", "sleep 30\x03true\r", {interrupted(), {"true"}}},
        LineCase{"KillLine", "abc\x15ls\r", {{"ls"}}},
        LineCase{"FocusReportsAreNotTyping", "l\x1b[Is\x1b[O\r", {{"ls"}}},
        LineCase{"MouseReportsAreNotTyping", "l\x1b[M !!s\x1b[<0;3;4Mx\r", {{"lsx"}}},
        LineCase{"KeypadEnter", "ls\x1bOM", {{"ls"}}},
        LineCase{"ProtocolEnter", "ls\x1b[13u", {{"ls"}}},
        LineCase{"ProtocolInterrupt", "sleep 9\x1b[99;5u", {interrupted()}},
        LineCase{"LinesTypedAheadOfTheirEcho", "true\rfalse\r", {{"true"}, {"false"}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TypedLine, KeepsTheLastBytesOfAnOverlongLine)
{
    TerminalTypedLineReader reader;
    reader.feed(QByteArray(9000, 'a') + "bc");
    // Of the 9002 bytes the oldest are given up, so the end of the line survives.
    EXPECT_EQ(reader.pendingBytes().size(), TerminalTypedLineReader::maxPendingBytes);
    EXPECT_TRUE(reader.pendingBytes().endsWith("abc"));
}

TEST(TypedLine, TerminalReportsAreNoKeystrokes)
{
    TerminalTypedLineReader reader;
    EXPECT_FALSE(reader.feed("\x1b[I").keystroke);
    EXPECT_FALSE(reader.feed("\x1b[<0;10;5M\x1b[<0;10;5m").keystroke);
    // An arrow key starts with ESC [ just like the reports above, so the prefix alone cannot
    // decide what is a keystroke.
    EXPECT_TRUE(reader.feed("\x1b[A").keystroke);
    EXPECT_TRUE(reader.feed("x").keystroke);
}

// The echo rule: a line counts only once its visible characters came back in the output.
TEST(TypedLineEcho, ALineWhoseEchoNeverCameIsDropped)
{
    TerminalTypedLineReader reader;
    EXPECT_TRUE(reader.feed("hunter2\r").steps.isEmpty());
    // The line break arrives without the typed characters before it, which ends the wait for them.
    EXPECT_TRUE(reader.observeOutput(u"\r\n").isEmpty());
    // Masked echo is no echo either.
    reader.feed("s3cret");
    reader.observeOutput(u"******");
    EXPECT_TRUE(reader.feed("\r").steps.isEmpty());
    // This text would not match anyway: s, 3, c and r occur in order, but no "e" follows them, and
    // those in "Welcome" come too early.
    EXPECT_TRUE(reader.observeOutput(u"\r\nWelcome s3cr3t\r\n").isEmpty());
    // The next line is read as usual.
    reader.feed("ls");
    reader.observeOutput(u"ls");
    EXPECT_EQ(collect(reader.feed("\r").steps), QList<Expected>{{"ls"}});
}

TEST(TypedLineEcho, ALineTypedAheadOfItsEchoWaitsForIt)
{
    TerminalTypedLineReader reader;
    EXPECT_TRUE(reader.feed("cd /tmp\r").steps.isEmpty());
    // Highlighting redraws and cursor moves leave extra characters between the echoed ones.
    EXPECT_TRUE(reader.observeOutput(u"\rc").isEmpty());
    // The "c" was matched in the output before. Here "d /t" is found in the first redraw and "mp"
    // in the second, so the characters need only come in order, not side by side.
    EXPECT_EQ(collect(reader.observeOutput(u"\bcd /t\rcd /tmp\r\n")), QList<Expected>{{"cd /tmp"}});
}

TEST(TypedLineEcho, ErasedCharactersStillHadToBeShown)
{
    TerminalTypedLineReader reader;
    reader.feed("lx");
    reader.observeOutput(u"lx");
    reader.feed("\x7fs");
    // The echo of a backspace steps back, overwrites with a blank and steps back again. The erased
    // "x" was shown earlier, so only the "s" was still awaited.
    reader.observeOutput(u"\b \bs");
    EXPECT_EQ(collect(reader.feed("\r").steps), QList<Expected>{{"ls"}});
}

TEST(TypedLineEcho, ClearForgetsTheLineAndAWaitingOne)
{
    TerminalTypedLineReader reader;
    reader.feed("first\r");
    reader.feed("sec");
    reader.clear();
    EXPECT_TRUE(reader.pendingBytes().isEmpty());
    // This output would have released the waiting first line if clear() had kept it.
    EXPECT_TRUE(reader.observeOutput(u"first\r\n").isEmpty());
}

}  // namespace
