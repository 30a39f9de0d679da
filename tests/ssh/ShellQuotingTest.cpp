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
        {"nu", ShellSyntax::unknown},       {"python3", ShellSyntax::unknown},       {"", ShellSyntax::unknown},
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
                                                                  {"fish", ShellSyntax::fish}};
    return list;
}

QString run(const char *shell, const QString &line, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QStringList arguments{QStringLiteral("-c"), line};
    if (QLatin1String(shell) == QLatin1String("fish"))
        arguments.prepend(QStringLiteral("--no-config"));
    process.start(QStandardPaths::findExecutable(QString::fromLatin1(shell)), arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << shell;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One quoted word, read by every shell, whichever shell it was meant for.
TEST(SingleQuotedShellWord, EveryShellReadsTheTextBack)
{
    const QStringList texts{"x\\';touch PWNED;#", "it's", "a\\\\b\\", "'\\'", "$(touch PWNED) `touch PWNED` $HOME",
                            "a;touch PWNED;b", "", "caf\u00e9 \u2713 *", "''\\''"};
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
    for (const auto &[shell, syntax] : shells()) {
        for (const ShellSyntax typedFor : {syntax, ShellSyntax::unknown})
            EXPECT_EQ(run(shell, posixScriptLine(script, typedFor), folder.path()), "<" + name + ">\n")
                << shell << ": " << posixScriptLine(script, typedFor).toStdString();
    }
    EXPECT_EQ(posixScriptLine(script, ShellSyntax::posix), script);
    EXPECT_TRUE(posixScriptLine(script, ShellSyntax::fish).startsWith(QStringLiteral("sh -c '")));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

}  // namespace
