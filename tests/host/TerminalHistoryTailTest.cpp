#include "host/views/TerminalHistoryTail.h"

#include "emulator/TerminalEmulator.h"
#include "text/RunbookSensitiveRedactor.h"

#include <gtest/gtest.h>

namespace {

struct TailCase {
    const char *name;
    std::string output;
};

void PrintTo(const TailCase &row, std::ostream *out) { *out << row.name; }

class HistoryTails : public ::testing::TestWithParam<TailCase>
{
};

// Any length asked for gives the end of the whole buffer's text, starting with a whole line.
TEST_P(HistoryTails, AreTheEndOfTheWholeTextFromALineStart)
{
    terminal::TerminalEmulator emulator(terminal::Size{20, 5}, 50);
    emulator.feed(GetParam().output);
    const QString whole = QString::fromStdString(emulator.screen().exportText());
    EXPECT_EQ(TerminalHistoryTail::capture(emulator.screen(), 100000).toStdString(), whole.toStdString());
    for (const qsizetype limit : {1, 7, 25, 60, 200}) {
        SCOPED_TRACE(limit);
        const QString tail = TerminalHistoryTail::capture(emulator.screen(), limit);
        EXPECT_LE(tail.size(), limit);
        EXPECT_TRUE(whole.endsWith(tail));
        const qsizetype from = whole.size() - tail.size();
        EXPECT_TRUE(from == 0 || whole.at(from - 1) == QLatin1Char('\n') || tail.size() == limit)
            << tail.toStdString();
    }
}

std::string numberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, HistoryTails,
    ::testing::Values(TailCase{"short", "one\r\ntwo\r\n"},
                      TailCase{"scrolled_past_the_scrollback", numberedLines(120)},
                      TailCase{"wrapped_lines", numberedLines(10) + std::string(47, 'w') + "\r\n" + std::string(23, 'x') + "\r\nend"},
                      TailCase{"wide_characters", numberedLines(8) + "\xe6\xbc\xa2\xe5\xad\x97\xe6\xbc\xa2\xe5\xad\x97\r\ncaf\xc3\xa9\r\n"},
                      TailCase{"alternate_screen", numberedLines(30) + "\x1b[?1049h\x1b[Hfull screen\r\nprogram"}),
    [](const auto &info) { return std::string(info.param.name); });

// A last line longer than the tail asked for is cut where no secret spans the cut: wherever the
// end falls in "DB_PASSWORD=pwCUTSECRET " (every offset of the unit is tried), the masked tail
// holds only whole masked pairs, never "ASSWORD=pwCUTSECRET" or "SECRET".
TEST(HistoryTail, ALongLineIsCutWhereNoSecretSpansTheCut)
{
    terminal::TerminalEmulator emulator(terminal::Size{82, 24}, 2000);
    const std::string unit = "DB_PASSWORD=pwCUTSECRET ";
    std::string line;
    for (int i = 0; i < 2000; ++i)
        line += unit;
    emulator.feed(line + "\r\n");
    const qsizetype limit = 24000;
    for (qsizetype offset = 0; offset < qsizetype(unit.size()); ++offset) {
        SCOPED_TRACE(offset);
        const QString tail = TerminalHistoryTail::capture(emulator.screen(), limit + offset);
        EXPECT_LE(tail.size(), limit + offset);
        EXPECT_GE(tail.size(), limit + offset - qsizetype(unit.size()));
        QString rest = RunbookSensitiveRedactor::redact(tail);
        rest.remove(QStringLiteral("DB_PASSWORD=[REDACTED]")).remove(QLatin1Char(' '));
        EXPECT_EQ(rest.toStdString(), "") << tail.left(40).toStdString();
    }
}

}  // namespace
