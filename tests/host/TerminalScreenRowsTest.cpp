#include "host/views/TerminalScreenRows.h"

#include "emulator/TerminalEmulator.h"

#include <gtest/gtest.h>

namespace {

struct WrapCase {
    const char *name;
    std::string output;
    // The screen's rows as published, masked.
    QString masked;
};

void PrintTo(const WrapCase &row, std::ostream *out) { *out << row.name; }

class WrappedSecrets : public ::testing::TestWithParam<WrapCase>
{
};

// A secret the terminal wrapped onto the next row, or whose line began above the screen, is
// masked as the whole line reads; every row stays where the terminal put it.
TEST_P(WrappedSecrets, AreMaskedAsTheirLineReads)
{
    terminal::TerminalEmulator emulator(terminal::Size{20, 4}, 50);
    emulator.feed(GetParam().output);
    const SoftWrappedRows rows = TerminalScreenRows::visible(emulator.screen());
    EXPECT_EQ(rows.maskedText().toStdString(), GetParam().masked.toStdString());
    // Unmasked, the rows are the screen's as the engine reads them.
    EXPECT_EQ(rows.text().toStdString(), emulator.screen().visibleText());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WrappedSecrets,
    ::testing::Values(
        WrapCase{"secret_name_cut_by_the_edge", std::string(13, '.') + "DB_PASSWORD=abc123 and password=def456",
                 QStringLiteral(".............DB_PASS\nWORD=[REDACTED] and\npassword=[REDACTED]\n")},
        WrapCase{"value_cut_by_the_edge", std::string(8, '.') + "api_key=abcdefgh12345678 tail\r\nnext",
                 QStringLiteral("........api_key=[RED\nACTED] tail\nnext\n")},
        // The line of the top row began in the scroll-back: the part above is read, not shown.
        WrapCase{"line_begun_above_the_screen",
                 std::string(13, '.') + "DB_PASSWORD=abc123\r\none\r\ntwo\r\nthree",
                 QStringLiteral("WORD=[REDACTED]\none\ntwo\nthree")},
        // The text after a secret keeps the rows it had.
        WrapCase{"cloud_key_cut_by_the_edge", "id " + std::string("AKIA") + std::string(16, 'Q') + std::string(20, '.') + " end",
                 QStringLiteral("id [REDACTED]\n.................\n... end\n")},
        WrapCase{"nothing_secret_keeps_its_rows", std::string(25, 'x') + " done",
                 QStringLiteral("xxxxxxxxxxxxxxxxxxxx\nxxxxx done\n\n")},
        WrapCase{"alternate_screen", "before\r\n\x1b[?1049h\x1b[H" + std::string(17, '.') + "pwd=secret",
                 QStringLiteral(".................pwd\n=[REDACTED]\n\n")}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
