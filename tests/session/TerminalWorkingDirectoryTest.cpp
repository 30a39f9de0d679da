/*
 * Checks how typed or reported folder names become usable directories. existingDirectory() is run
 * over a table of real files, folders and links in a temporary place, and expandingTilde() is
 * checked by itself against the user's home and the password database.
 */
#include "records/TerminalWorkingDirectory.h"

#include "SessionTestPrinters.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace {

TEST(TerminalWorkingDirectory, GivesExistingDirectoriesAsWritten)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("My Folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The link leads to a real folder, so it is accepted, but the path given back must be the
    // link's own and not its target.
    ASSERT_TRUE(QFile::link(folder, dir.filePath(QStringLiteral("link"))));
    const QString home = TestEnvironment::home();
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/src")));

    struct Case {
        std::optional<QString> input;
        std::optional<QString> expected;
    };
    // Only blanks at the ends are removed and a leading tilde expanded. The doubled slash and the
    // final "/." come back unchanged, which a cleaned or canonical path would not keep. Empty
    // input, a plain file, a missing path and an unknown user give nothing.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral(" \t\n"), std::nullopt},
        {QStringLiteral("  ") + folder + QStringLiteral("\n"), folder},
        {dir.path() + QStringLiteral("//My Folder/."), dir.path() + QStringLiteral("//My Folder/.")},
        {dir.filePath(QStringLiteral("link")), dir.filePath(QStringLiteral("link"))},
        {dir.filePath(QStringLiteral("notes.txt")), std::nullopt},
        {dir.filePath(QStringLiteral("missing")), std::nullopt},
        {QStringLiteral("~"), home},
        {QStringLiteral(" ~/src "), home + QStringLiteral("/src")},
        {QStringLiteral("~/missing"), std::nullopt},
        {QStringLiteral("~no-such-user-here/src"), std::nullopt},
    };
    for (const Case &row : cases)
        EXPECT_EQ(TerminalWorkingDirectory::existingDirectory(row.input), row.expected) << row.input.value_or("(none)").toStdString();
}

TEST(TerminalWorkingDirectory, ExpandsAUsersOwnTildeAndNamedOnes)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(TerminalWorkingDirectory::expandingTilde(QStringLiteral("~")), home);
    EXPECT_EQ(TerminalWorkingDirectory::expandingTilde(QStringLiteral("~/a/b")), home + QStringLiteral("/a/b"));
    // A tilde counts only at the start of the path.
    EXPECT_EQ(TerminalWorkingDirectory::expandingTilde(QStringLiteral("a/~")), QStringLiteral("a/~"));
    EXPECT_EQ(TerminalWorkingDirectory::expandingTilde(QStringLiteral("~no-such-user-here/x")),
              QStringLiteral("~no-such-user-here/x"));
    // The expected folder for a named user comes from the password entry. QDir::homePath() follows
    // the HOME variable on Unix and may name another folder.
    const passwd *self = ::getpwuid(::getuid());
    ASSERT_NE(self, nullptr);
    const QString name = QString::fromLocal8Bit(self->pw_name);
    EXPECT_EQ(TerminalWorkingDirectory::expandingTilde(QLatin1Char('~') + name + QStringLiteral("/x")),
              QString::fromLocal8Bit(self->pw_dir) + QStringLiteral("/x"));
}

}  // namespace
