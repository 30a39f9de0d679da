// The line checked at Return is the command the shell will run, wherever the line editor drew
// it: after Ctrl+L, below a completion listing, typed again after a cancelled question, and
// joined from lines the shell continues. The question shows the command, never the prompt in
// front of it. `rm` and `git` are shell functions that only write down their arguments.
#include "HostedTab.h"
#include "LoopbackSSHServer.h"
#include "SafetyQuestionAnswerer.h"
#include "TestFiles.h"

#include "platform/L10n.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace SafetyMovedLineTestCases {

// The title of the question (read once the texts are loaded).
QString dangerous() { return L10n::string(QStringLiteral("safety.dangerous.title")); }

// Keys as the user presses them: "<Tab>", "<C-l>", "<C-u>" and "<Return>" are keys, anything
// else is typed. Before a Return the test waits for what it submits to show, as a person sees
// the line before pressing it.
struct MovedLine {
    const char *label;
    QStringList keys;
    // The previews of the questions asked, in order.
    QStringList previews;
};

void PrintTo(const MovedLine &row, std::ostream *out) { *out << row.label; }

QString recordingFunctions(const QString &record)
{
    return QStringLiteral("rm() { printf 'rm %s\\n' \"$*\" >> '%1'; }; git() { printf 'git %s\\n' \"$*\" >> '%1'; }")
        .arg(record);
}

// Presses the keys; returns what failed to show before a Return, if anything.
::testing::AssertionResult press(HostedTab &tab, const QStringList &keys)
{
    QString typed;
    for (const QString &key : keys) {
        if (key == QLatin1String("<Tab>")) {
            tab.press(Qt::Key_Tab);
        } else if (key == QLatin1String("<C-l>")) {
            tab.press(Qt::Key_L, Qt::ControlModifier);
        } else if (key == QLatin1String("<C-u>")) {
            tab.press(Qt::Key_U, Qt::ControlModifier);
            typed.clear();
        } else if (key == QLatin1String("<Return>")) {
            const QString line = typed.section(QLatin1Char('\n'), -1);
            if (!waitFor([&] { return tab.view()->visibleText().trimmed().endsWith(line.trimmed()); }))
                return ::testing::AssertionFailure() << "never shown: " << line.toStdString() << "\n"
                                                     << tab.view()->visibleText().toStdString();
            tab.press(Qt::Key_Return);
            typed += QLatin1Char('\n');
        } else {
            tab.type(key);
            typed += key;
        }
    }
    return ::testing::AssertionSuccess();
}

// Ctrl+C drops the line being edited; what is typed before the shell reported its next prompt
// could be dropped with it.
::testing::AssertionResult interrupt(HostedTab &tab)
{
    const int before = tab.prompts();
    tab.press(Qt::Key_C, Qt::ControlModifier);
    if (!waitFor([&] { return tab.prompts() > before && tab.atPrompt(); }))
        return ::testing::AssertionFailure() << "no prompt after Ctrl+C\n" << tab.view()->visibleText().toStdString();
    return ::testing::AssertionSuccess();
}

class SafetyMovedLine : public ::testing::TestWithParam<MovedLine>
{
};

TEST_P(SafetyMovedLine, IsCheckedAsTheShellWillRunIt)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("calls"));
    HostedTab tab(localShell(QStringLiteral("bash")), QSize(1000, 480));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(recordingFunctions(record)));
    SafetyQuestionAnswerer answers;
    ASSERT_TRUE(press(tab, GetParam().keys));
    EXPECT_EQ(answers.previews, GetParam().previews) << tab.view()->visibleText().toStdString();
    EXPECT_EQ(answers.count(dangerous()), GetParam().previews.size());
    // All were cancelled: the line never reached the shell.
    ASSERT_TRUE(interrupt(tab));
    ASSERT_TRUE(tab.run(QStringLiteral("echo checked")));
    EXPECT_EQ(TestFiles::read(record), QByteArray()) << tab.view()->visibleText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SafetyMovedLine,
    ::testing::Values(
        MovedLine{"clearedScreen", {"rm -r -f /x", "<C-l>", "<Return>"}, {"rm -r -f /x"}},
        MovedLine{"clearedScreenOfAWrapper", {"git -C . reset --hard", "<C-l>", "<Return>"}, {"git -C . reset --hard"}},
        MovedLine{"completionListing", {"rm -r -f /", "<Tab>", "<Tab>", "srv/", "<Return>"}, {"rm -r -f /srv/"}},
        MovedLine{"retypedAfterACancel",
                  {"rm -r -f /x", "<Return>", "<C-u>", "rm -r -f /y", "<C-l>", "<Return>"},
                  {"rm -r -f /x", "rm -r -f /y"}},
        MovedLine{"continuedLine", {"rm -rf \\", "<Return>", "/", "<Return>"}, {"rm -rf /"}}),
    [](const auto &info) { return std::string(info.param.label); });

// A production profile asks, gravely, for a line the screen moved as for one typed in place.
TEST(SafetyMovedLineSSH, AProductionTabAsksAfterTheScreenWasCleared)
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        GTEST_SKIP() << "sshd is not installed";
    LoopbackSSHServers servers;
    const quint16 port = servers.start();
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("calls"));
    SSHConnectionProfile profile = servers.profile(port);
    profile.environment = TerminalEnvironmentKind::production;
    profile.startupCommands = {QStringLiteral("cd ") + folder.path()};
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(1000, 480));
    ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == folder.path() && tab.atPrompt(); }));
    ASSERT_TRUE(tab.run(recordingFunctions(record)));
    SafetyQuestionAnswerer answers;
    ASSERT_TRUE(press(tab, {"rm -r -f /nonexistent", "<C-l>", "<Return>"}));
    ASSERT_EQ(answers.previews, QStringList{"rm -r -f /nonexistent"}) << tab.view()->visibleText().toStdString();
    EXPECT_EQ(answers.styles.first(), SafetyConfirmationDialog::Style::critical);
    ASSERT_TRUE(interrupt(tab));
    ASSERT_TRUE(tab.run(QStringLiteral("echo checked")));
    EXPECT_EQ(TestFiles::read(record), QByteArray());
}

}  // namespace SafetyMovedLineTestCases
