#include "session/TerminalOutputTextFilter.h"

#include "SessionTestPrinters.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct FilterCase {
    const char *name;
    QByteArray output;
    QString text;
};

void PrintTo(const FilterCase &row, std::ostream *out) { *out << row.name; }

class OutputTextFilter : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(OutputTextFilter, KeepsOnlyTheTextAtAnySplit)
{
    const FilterCase &row = GetParam();
    for (qsizetype cut = 0; cut <= row.output.size(); ++cut) {
        TerminalOutputTextFilter filter;
        QString text = filter.filter(row.output.first(cut));
        text += filter.filter(row.output.sliced(cut));
        EXPECT_EQ(text, row.text) << "cut at " << cut;
    }
    TerminalOutputTextFilter bytewise;
    QString text;
    for (const char c : row.output)
        text += bytewise.filter(QByteArrayView(&c, 1));
    EXPECT_EQ(text, row.text) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, OutputTextFilter,
    ::testing::Values(
        FilterCase{"Colours", "\x1b[1;31merror\x1b[0m: no\r\n", "error: no\r\n"},
        FilterCase{"PrivateModes", "\x1b[?2004h\x1b[?1h\x1b=$ ", "$ "},
        FilterCase{"TitleWithBell", "\x1b]0;user@host: ~\x07prompt", "prompt"},
        FilterCase{"TitleWithStringTerminator", "\x1b]2;title\x1b\\after", "after"},
        FilterCase{"DeviceControlString", "a\x1bPq#0;2;0;0;0#0~~\x1b\\b", "ab"},
        FilterCase{"CharacterSetDesignation", "\x1b(Bplain\x1b(0x", "plainx"},
        FilterCase{"StringCancelledByAnotherSequence", "\x1b]0;cut\x1b[31mred", "red"},
        FilterCase{"CancelAbandonsASequence", "\x1b[12\x18ok", "ok"},
        FilterCase{"OtherControlsDropped", "a\x07" "b\x0e" "c\x7f", "abc"},
        FilterCase{"EditingControlsKept", "tab\there\b\r\n", "tab\there\b\r\n"},
        FilterCase{"Utf8AcrossRuns", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80", QStringLiteral("caf\u00e9 \u2713 \U0001F600")},
        FilterCase{"InvalidUtf8Replaced", "a\xff" "b", QStringLiteral("a\uFFFD" "b")},
        FilterCase{"CutOffCharacterBeforeText", "x\xc3" "Ay", QStringLiteral("x\uFFFD" "Ay")},
        FilterCase{"CutOffLongCharacterBeforeText", "x\xf0\x9f" "Ay\xe2\x9c", QStringLiteral("x\uFFFD\uFFFD" "Ay")},
        FilterCase{"CutOffCharacterBeforeASequence", "x\xc3\x1b[0mAy", QStringLiteral("x\uFFFD" "Ay")}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// What a full-screen program writes on the alternate screen is drawn by cursor moves (vim
// writes the letter at a wrapped line's end twice): the main screen's text leaves it out,
// whichever way the output was cut.
TEST(OutputTextFilterScreens, TheMainScreensTextLeavesOutTheAlternateScreen)
{
    const QByteArray output = "before\r\n\x1b[?1049h\x1b[H\x1b[2J\x1b[1;76HDB_PASSS\x1b[2;1HWORD=x\x1b[?25l\x1b[?1049l"
                              "after\x1b[?47hdrawn\x1b[?47l\r\n";
    for (qsizetype cut = 0; cut <= output.size(); ++cut) {
        SCOPED_TRACE(cut);
        TerminalOutputTextFilter filter;
        QString first;
        QString second;
        QString text = filter.filter(output.first(cut), &first);
        const bool alternateAtCut = filter.isOnAlternateScreen();
        text += filter.filter(output.sliced(cut), &second);
        EXPECT_EQ(text, "before\r\nDB_PASSSWORD=xafterdrawn\r\n");
        EXPECT_EQ(first + second, "before\r\nafter\r\n");
        EXPECT_EQ(alternateAtCut, output.first(cut).lastIndexOf("\x1b[?1049h") > output.first(cut).lastIndexOf("\x1b[?1049l")
                                      || output.first(cut).lastIndexOf("\x1b[?47h") > output.first(cut).lastIndexOf("\x1b[?47l"));
        EXPECT_FALSE(filter.isOnAlternateScreen());
    }
}

// Long runs of text go over several bytes at a time: any byte that is dropped or starts a
// sequence must stop the run wherever it falls in them.
TEST(OutputTextFilterRuns, LongTextReadsAsItDoesByteByByte)
{
    // Broken UTF-8 too: a character cut off or never finished reads the same at any cut.
    const QList<QByteArray> pieces = {"a", "Z", " ", ".", "0", "\t", "\n", "\r", "\b", "\x07", "\x0e", "\x1b",
                                      "\x7f", "\x18", "[", "]", "m", ";", "\\", "\xc3\xa9", "\xe2\x9c\x93",
                                      "\xc3", "\xe2\x9c", "\xf0\x9f\x98", "\x80", "\xff", "\xf5"};
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        QByteArray output;
        const int length = int(random() % 200);
        for (int i = 0; i < length; ++i) {
            // Mostly plain text, so that whole runs of eight and more occur.
            output += random() % 4 ? QByteArray(1, char('a' + random() % 26)) : pieces.at(random() % pieces.size());
        }
        TerminalOutputTextFilter whole;
        const QString text = whole.filter(output);
        TerminalOutputTextFilter bytewise;
        QString expected;
        for (const char c : output)
            expected += bytewise.filter(QByteArrayView(&c, 1));
        ASSERT_EQ(text, expected) << output.toHex().toStdString();
    }
}

}  // namespace
