#include "session/TerminalShellArgumentEscaper.h"

#include "SessionTestPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

TEST(ShellArgumentEscaper, QuoteWrapsAndEscapesSingleQuotes)
{
    EXPECT_EQ(TerminalShellArgumentEscaper::quote("it's"), QStringLiteral("'it'\\''s'"));
    EXPECT_EQ(TerminalShellArgumentEscaper::quote(""), QStringLiteral("''"));
    EXPECT_EQ(TerminalShellArgumentEscaper::quote(" a b "), QStringLiteral("' a b '"));
}

struct PathCase {
    const char *name;
    std::optional<QString> path;
    std::optional<QString> escaped;
};

void PrintTo(const PathCase &row, std::ostream *out) { *out << row.name; }

class ShellEscapedPath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(ShellEscapedPath, GivesOneShellWordOrNothing)
{
    const PathCase &row = GetParam();
    EXPECT_EQ(TerminalShellArgumentEscaper::escapedPath(row.path), row.escaped);
    const auto spaced = TerminalShellArgumentEscaper::spacePrefixedPath(row.path);
    EXPECT_EQ(spaced, row.escaped ? std::optional<QString>(" " + *row.escaped) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ShellEscapedPath,
    ::testing::Values(
        PathCase{"PlainPathIsQuoted", "/usr/bin", "'/usr/bin'"},
        PathCase{"BackslashEscapeKept", "~/My\\ Documents", "~/My\\ Documents"},
        PathCase{"TildeStaysExpandable", "~/My Documents", "~/'My Documents'"},
        PathCase{"HomeAlone", "~", "~"},
        PathCase{"OtherUsersHome", "~deploy/app logs", "~deploy/'app logs'"},
        PathCase{"TildeInsideAName", "notes~old", "'notes~old'"},
        PathCase{"QuotedSegmentKept", "'a b'/c", "'a b'/c"},
        PathCase{"AnsiCQuotedSegmentKept", "$'a\\'b'", "$'a\\'b'"},
        PathCase{"UnclosedQuoteIsQuoted", "'a b", "''\\''a b'"},
        PathCase{"TrailingBackslashIsQuoted", "dir\\", "'dir\\'"},
        PathCase{"DollarIsQuoted", "$HOME/x", "'$HOME/x'"},
        PathCase{"DashNeverAnOption", "-rf", "./'-rf'"},
        PathCase{"TrimmedFirst", "  /tmp  ", "'/tmp'"},
        PathCase{"LineBreakInside", "a\nb", std::nullopt},
        PathCase{"LineSeparatorInside", QStringLiteral("a\u2028b"), std::nullopt},
        PathCase{"OnlyBlanks", "   ", std::nullopt},
        PathCase{"NoPath", std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// The point of the escaper: the shell must read back the very path the user meant.
TEST(ShellArgumentEscaper, RealShellsReadThePathBack)
{
    const QString home = QDir::homePath();
    const QList<std::pair<QString, QString>> paths{
        {"~/My Documents", home + "/My Documents"},
        {"~", home},
        {"/tmp/it's \"quoted\" $(touch pwned) `x` *", "/tmp/it's \"quoted\" $(touch pwned) `x` *"},
        {"-rf", "./-rf"},
        {QStringLiteral("/tmp/caf\u00e9 \u2713"), QStringLiteral("/tmp/caf\u00e9 \u2713")},
        {"~/My\\ Documents", home + "/My Documents"},
        {"'a b'/c", "a b/c"},
    };
    for (const char *shell : {"sh", "bash", "zsh"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(shell));
        if (program.isEmpty())
            continue;
        for (const auto &[path, expected] : paths) {
            const QString word = *TerminalShellArgumentEscaper::escapedPath(path);
            QProcess process;
            process.setWorkingDirectory(home);
            process.start(program, {"-c", "printf '%s' " + word});
            ASSERT_TRUE(process.waitForFinished(30000));
            EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), expected) << shell << ": " << word.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(home + "/pwned"));
}

}  // namespace
