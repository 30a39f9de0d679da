// Words and lines typed into shells: each shell reads them back as the text they were made
// from, and none can run a command of the text's own.
#include "ssh/ShellQuoting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

TEST(ShellSyntax, IsKnownByTheShellsName)
{
    const std::pair<const char *, ShellSyntax> rows[] = {
        {"bash", ShellSyntax::posixAnsiC}, {"/usr/bin/zsh", ShellSyntax::posixAnsiC}, {"-bash", ShellSyntax::posixAnsiC},
        {"sh", ShellSyntax::posix},         {"/bin/dash", ShellSyntax::posix},       {"ksh", ShellSyntax::posix},
        {"fish", ShellSyntax::fish},        {"/usr/local/bin/fish", ShellSyntax::fish},
        {"tcsh", ShellSyntax::csh},         {"/bin/csh", ShellSyntax::csh},
        {"nu", ShellSyntax::unknown},       {"python3", ShellSyntax::unknown},       {"", ShellSyntax::unknown},
        {"rc", ShellSyntax::unknown},       {"elvish", ShellSyntax::unknown},
    };
    for (const auto &[name, syntax] : rows)
        EXPECT_EQ(shellSyntaxOf(QString::fromLatin1(name)), syntax) << name;
}

TEST(ShellWordValue, ReadsQuotedSegmentsAndEscapes)
{
    EXPECT_EQ(shellWordValue("'My Folder'/file.txt"), QStringLiteral("My Folder/file.txt"));
    EXPECT_EQ(shellWordValue("My\\ Folder"), QStringLiteral("My Folder"));
    EXPECT_EQ(shellWordValue("'a\\'\\''b'"), QStringLiteral("a\\'b"));
    EXPECT_EQ(shellWordValue("'unclosed"), std::nullopt);
    EXPECT_EQ(shellWordValue("trailing\\"), std::nullopt);
    EXPECT_EQ(shellWordValue("$'a\\nb'"), std::nullopt);
}

const QList<std::pair<const char *, ShellSyntax>> &shells()
{
    static const QList<std::pair<const char *, ShellSyntax>> list{{"dash", ShellSyntax::posix},
                                                                  {"bash", ShellSyntax::posixAnsiC},
                                                                  {"zsh", ShellSyntax::posixAnsiC},
                                                                  {"fish", ShellSyntax::fish},
                                                                  {"tcsh", ShellSyntax::csh}};
    return list;
}

// Shells the application does not name; they read quotes their own way ('' inside single
// quotes is a quote to both).
const char *const unnamedShells[] = {"rc", "elvish"};

// What `line` prints, typed as a line into `shell`. tcsh reads it as typed at its prompt, where
// it recalls history even inside single quotes (with -c it would not).
QString run(const char *shell, const QString &line, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    const bool csh = QLatin1String(shell) == QLatin1String("tcsh");
    QStringList arguments{QStringLiteral("-c"), line};
    if (csh)
        arguments = {QStringLiteral("-f"), QStringLiteral("-i")};
    else if (QLatin1String(shell) == QLatin1String("fish"))
        arguments.prepend(QStringLiteral("--no-config"));
    else if (QLatin1String(shell) == QLatin1String("elvish"))
        arguments.prepend(QStringLiteral("-norc"));
    process.start(QStandardPaths::findExecutable(QString::fromLatin1(shell)), arguments);
    if (csh) {
        process.write("set prompt=''\necho __line__\n" + line.toUtf8() + "\nexit\n");
        process.closeWriteChannel();
    }
    EXPECT_TRUE(process.waitForFinished(30000)) << shell;
    QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (csh) {
        // Around what the line printed: the shell's notes on job control, its first prompt and
        // its farewell.
        const QString start = QStringLiteral("__line__\n");
        const qsizetype first = output.indexOf(start);
        output = first < 0 || !output.endsWith(QStringLiteral("exit\n")) ? QString()
                                                                          : output.mid(first + start.size()).chopped(5);
    }
    return output;
}

// One quoted word, read by every shell, whichever shell it was meant for.
TEST(SingleQuotedShellWord, EveryShellReadsTheTextBack)
{
    const QStringList texts{"x\\';touch PWNED;#", "it's", "a\\\\b\\", "'\\'", "$(touch PWNED) `touch PWNED` $HOME",
                            "a;touch PWNED;b", "", "caf\u00e9 \u2713 *", "''\\''", "x!#:p", "a\\!b!!"};
    QTemporaryDir folder;
    for (const auto &[shell, syntax] : shells()) {
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(shell)).isEmpty()) << shell;
        for (const QString &text : texts)
            EXPECT_EQ(run(shell, "printf '[%s]' " + singleQuotedShellWord(text), folder.path()), "[" + text + "]")
                << shell << ": " << singleQuotedShellWord(text).toStdString();
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// A POSIX line typed into each shell, as written for it and as written for a shell not
// identified, runs as sh would run it.
TEST(PosixScriptLine, RunsInEveryShell)
{
    const QString name = QStringLiteral("x\\';touch PWNED;#");
    const QString script = QStringLiteral("if command -v printf >/dev/null 2>&1; then printf '<%s>\\n' ")
                           + singleQuotedShellWord(name) + QStringLiteral("; else echo none; fi");
    QTemporaryDir folder;
    for (const auto &[shell, syntax] : shells())
        EXPECT_EQ(run(shell, *posixScriptLine(script, syntax), folder.path()), "<" + name + ">\n")
            << shell << ": " << posixScriptLine(script, syntax)->toStdString();
    EXPECT_EQ(posixScriptLine(script, ShellSyntax::posix), script);
    EXPECT_TRUE(posixScriptLine(script, ShellSyntax::fish)->startsWith(QStringLiteral("sh -c '")));
    // A shell not identified may read quotes its own way: a script holding one is not typed.
    EXPECT_EQ(posixScriptLine(script, ShellSyntax::unknown), std::nullopt);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// A shell the application cannot name gets only what every shell reads alike, named or not:
// plain names as they are, and scripts free of quotes, backslashes and "!" inside sh -c.
// Anything else is refused, never typed.
TEST(TypedShellWord, AShellNotIdentifiedGetsPlainNamesOrNothing)
{
    const QString plain = QStringLiteral("build-2.0_x+y,z:w@h%p=q/r");
    const QString script = QStringLiteral("if command -v printf >/dev/null 2>&1; then echo; echo ") + plain
                           + QStringLiteral("; else echo none; fi");
    QTemporaryDir folder;
    QList<const char *> everyShell{std::begin(unnamedShells), std::end(unnamedShells)};
    for (const auto &[shell, syntax] : shells())
        everyShell.append(shell);
    for (const char *shell : everyShell) {
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(shell)).isEmpty()) << shell;
        EXPECT_EQ(run(shell, "printf '[%s]' " + *typedShellWord(plain, ShellSyntax::unknown), folder.path()),
                  "[" + plain + "]")
            << shell;
        const std::optional<QString> line = posixScriptLine(script, ShellSyntax::unknown);
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(run(shell, *line, folder.path()), "\n" + plain + "\n") << shell << ": " << line->toStdString();
    }
    // What rc and elvish read otherwise than the shells named above.
    for (const char *name : {"x';touch PWNED;'", "it's", "a\\b", "~root", "$HOME", "a b", "(touch PWNED)", "a!b", ""})
        EXPECT_EQ(typedShellWord(QString::fromUtf8(name), ShellSyntax::unknown), std::nullopt) << name;
    EXPECT_EQ(typedShellWord(QStringLiteral("it's"), ShellSyntax::fish), singleQuotedShellWord(QStringLiteral("it's")));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

}  // namespace
