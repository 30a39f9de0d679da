#include "session/TerminalShellArgumentEscaper.h"

#include "SessionTestPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

TEST(ShellArgumentEscaper, QuoteWrapsAndEscapesSingleQuotes)
{
    EXPECT_EQ(TerminalShellArgumentEscaper::quote("it's"), QStringLiteral("'it'\\''s'"));
    EXPECT_EQ(TerminalShellArgumentEscaper::quote(""), QStringLiteral("''"));
    EXPECT_EQ(TerminalShellArgumentEscaper::quote(" a b "), QStringLiteral("' a b '"));
    // A backslash stands outside the quotes, where fish reads it as the POSIX shells do.
    EXPECT_EQ(TerminalShellArgumentEscaper::quote("a\\b"), QStringLiteral("'a'\\\\'b'"));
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

// For bash, the shell of most tabs.
TEST_P(ShellEscapedPath, GivesOneShellWordOrNothing)
{
    const PathCase &row = GetParam();
    EXPECT_EQ(TerminalShellArgumentEscaper::escapedPath(row.path, ShellSyntax::posixAnsiC), row.escaped);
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
        PathCase{"TrailingBackslashIsQuoted", "dir\\", "'dir'\\\\''"},
        PathCase{"DollarIsQuoted", "$HOME/x", "'$HOME/x'"},
        PathCase{"DashNeverAnOption", "-rf", "./'-rf'"},
        PathCase{"TrimmedFirst", "  /tmp  ", "'/tmp'"},
        PathCase{"LineBreakInside", "a\nb", std::nullopt},
        PathCase{"LineSeparatorInside", QStringLiteral("a\u2028b"), std::nullopt},
        PathCase{"OnlyBlanks", "   ", std::nullopt},
        PathCase{"NoPath", std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// A path written in POSIX syntax is kept only for a shell that reads it so: fish, and a
// shell not identified, get the text it stands for quoted anew; $'…' is kept for bash and
// zsh only; a shell not identified gets none of them.
TEST(ShellArgumentEscaper, WrittenPathsAreKeptOnlyForShellsThatReadThemSo)
{
    const struct {
        const char *path;
        const char *posix;
        const char *other;  // fish and a shell not identified
    } rows[] = {
        {"~/My\\ Documents", "~/My\\ Documents", "~/'My Documents'"},
        {"'a b'/c", "'a b'/c", "'a b/c'"},
        {"'~'/x", "'~'/x", "'~/x'"},
        {"\\-rf", "\\-rf", "./'-rf'"},
        {"'a\\'';touch X;#'", "'a\\'';touch X;#'", "'a'\\\\';touch X;#'"},
        {"$'a\\'b'", "'$'\\''a'\\\\''\\''b'\\'''", "'$'\\''a'\\\\''\\''b'\\'''"},
    };
    for (const auto &row : rows) {
        const QString path = QString::fromUtf8(row.path);
        EXPECT_EQ(TerminalShellArgumentEscaper::escapedPath(path, ShellSyntax::posix), QString::fromUtf8(row.posix)) << row.path;
        EXPECT_EQ(TerminalShellArgumentEscaper::escapedPath(path, ShellSyntax::fish), QString::fromUtf8(row.other)) << row.path;
        EXPECT_EQ(TerminalShellArgumentEscaper::escapedPath(path, ShellSyntax::csh), QString::fromUtf8(row.other)) << row.path;
        // A shell not identified might read any quoting its own way: such a path is not typed.
        EXPECT_EQ(TerminalShellArgumentEscaper::escapedPath(path, ShellSyntax::unknown), std::nullopt) << row.path;
    }
}

// A path that names a file as it stands is never read as shell syntax.
TEST(ShellArgumentEscaper, QuotedPathTakesTheTextAsItStands)
{
    const auto quoted = [](const QString &path) { return TerminalShellArgumentEscaper::quotedPath(path, ShellSyntax::posixAnsiC); };
    EXPECT_EQ(quoted("'a b'/c"), QStringLiteral("''\\''a b'\\''/c'"));
    EXPECT_EQ(quoted("~/My\\ Documents"), QStringLiteral("~/'My'\\\\' Documents'"));
    EXPECT_EQ(quoted("-rf"), QStringLiteral("./'-rf'"));
    EXPECT_EQ(quoted("a\nb"), std::nullopt);
    // For a shell not identified a plain name stands as it is, and any other is not typed.
    EXPECT_EQ(TerminalShellArgumentEscaper::quotedPath("/srv/app-1.0", ShellSyntax::unknown), QStringLiteral("/srv/app-1.0"));
    EXPECT_EQ(TerminalShellArgumentEscaper::quotedPath("/srv/it's", ShellSyntax::unknown), std::nullopt);
}

// The point of the escaper: the shell must read back the very path the user meant, and no
// byte of it may end the quoting, in each shell and in the form for a shell not identified.
TEST(ShellArgumentEscaper, RealShellsReadThePathBack)
{
    const QString home = QDir::homePath();
    struct Row {
        QString path;
        QString read;                 // as the path stands for in POSIX syntax
        std::optional<QString> ansiC = std::nullopt;  // what bash and zsh read where that differs
    };
    const QList<Row> rows{
        {"~/My Documents", home + "/My Documents"},
        {"~", home},
        {"/tmp/it's \"quoted\" $(touch pwned) `touch pwned` *", "/tmp/it's \"quoted\" $(touch pwned) `touch pwned` *"},
        {"x\\';touch pwned;#", "x\\';touch pwned;#"},
        {"a\\\\b\\", "a\\\\b\\"},
        {"-rf", "./-rf"},
        {QStringLiteral("/tmp/caf\u00e9 \u2713"), QStringLiteral("/tmp/caf\u00e9 \u2713")},
        {"~/My\\ Documents", home + "/My Documents"},
        {"'a b'/c", "a b/c"},
        {"'a\\'';touch pwned;#'", "a\\;touch pwned;#"},
        {"$'a\\'; touch pwned; #'", "$'a\\'; touch pwned; #'", "a'; touch pwned; #"},
        {"/srv/app-1.0_x+y,z:w@h%p=q", "/srv/app-1.0_x+y,z:w@h%p=q"},
    };
    const QList<std::pair<const char *, ShellSyntax>> shells{
        {"sh", ShellSyntax::posix},       {"dash", ShellSyntax::posix}, {"bash", ShellSyntax::posixAnsiC},
        {"zsh", ShellSyntax::posixAnsiC}, {"fish", ShellSyntax::fish},  {"tcsh", ShellSyntax::csh},
        {"rc", ShellSyntax::unknown},     {"elvish", ShellSyntax::unknown}};
    QTemporaryDir work;
    int ran = 0;
    for (const auto &[shell, syntax] : shells) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(shell));
        if (program.isEmpty())
            continue;
        ++ran;
        for (const Row &row : rows) {
            for (const ShellSyntax quotedFor : {syntax, ShellSyntax::unknown}) {
                const std::optional<QString> typed = TerminalShellArgumentEscaper::escapedPath(row.path, quotedFor);
                // Only a plain name goes to a shell not identified.
                EXPECT_EQ(typed.has_value(), quotedFor != ShellSyntax::unknown || isPlainShellName(row.path)) << row.path.toStdString();
                if (!typed)
                    continue;
                const QString word = *typed;
                QProcess process;
                process.setWorkingDirectory(work.path());
                QStringList arguments{"-c", "printf '%s' " + word};
                if (QLatin1String(shell) == QLatin1String("fish"))
                    arguments.prepend("--no-config");
                else if (QLatin1String(shell) == QLatin1String("elvish"))
                    arguments.prepend("-norc");
                process.start(program, arguments);
                ASSERT_TRUE(process.waitForFinished(30000));
                const QString expected = quotedFor == ShellSyntax::posixAnsiC ? row.ansiC.value_or(row.read) : row.read;
                EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), expected)
                    << shell << ": " << word.toStdString();
            }
        }
    }
    EXPECT_EQ(ran, shells.size());
    EXPECT_TRUE(QDir(work.path()).isEmpty());
    EXPECT_FALSE(QFile::exists(home + "/pwned"));
}

}  // namespace
