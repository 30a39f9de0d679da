// The input confirmations with real shells: a `git` shell function records whether it ran,
// so a cancelled question must leave it unrun and an accepted one must run it.
#include "HostedTab.h"

#include "LoopbackSSHServer.h"
#include "host/views/SafetyConfirmationDialog.h"
#include "preferences/L10n.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Answers every safety question that opens while it lives, recording what was asked.
class QuestionAnswerer
{
public:
    QuestionAnswerer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<SafetyConfirmationDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            messages.append(dialog->findChild<QLabel *>(QStringLiteral("safetyMessage"))->text());
            styles.append(dialog->style());
            const char *button = accept ? "safetyAccept" : "safetyCancel";
            dialog->findChild<QAbstractButton *>(QString::fromLatin1(button))->click();
        });
        m_timer.start();
    }

    bool accept = false;
    QStringList messages;
    QList<SafetyConfirmationDialog::Style> styles;

private:
    QTimer m_timer;
};

QString calls(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A `git` that only writes down its arguments.
QString gitFunction(const QString &record)
{
    return QStringLiteral("git() { printf '%s\\n' \"$*\" >> '%1'; }").arg(record);
}

class SafetyShellTest : public ::testing::TestWithParam<const char *>
{
};

TEST_P(SafetyShellTest, DangerousCommandsAndMultiLinePastesRunOnlyWhenConfirmed)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("git-calls"));
    HostedTab tab(localShell(QString::fromLatin1(GetParam())));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(gitFunction(record)));
    QuestionAnswerer answers;

    // Cancelled: the Return does not reach the shell; the line stays typed.
    tab.type(QStringLiteral("git reset --hard"));
    tab.press(Qt::Key_Return);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages.first().contains(L10n::string(QStringLiteral("safety.rule.git_reset"))));
    // The place reads right for a local tab too.
    EXPECT_EQ(answers.messages.first(),
              QStringLiteral("This command matches the rule “%1” (environment: This Computer). Check it before it runs.")
                  .arg(L10n::string(QStringLiteral("safety.rule.git_reset"))));
    EXPECT_EQ(answers.styles.first(), SafetyConfirmationDialog::Style::warning);
    EXPECT_TRUE(tab.atPrompt());
    EXPECT_TRUE(calls(record).isEmpty());
    // Asked again at the next Return; confirmed, it runs once.
    answers.accept = true;
    const int before = tab.completed;
    tab.press(Qt::Key_Return);
    EXPECT_EQ(answers.messages.size(), 2);
    ASSERT_TRUE(waitFor([&] { return tab.completed > before && tab.atPrompt(); }));
    EXPECT_EQ(calls(record), QStringLiteral("reset --hard\n"));

    // A line recalled from history is read from the screen: the typed bytes are only an
    // Up arrow.
    tab.press(Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().count(QStringLiteral("git reset --hard")) >= 2; }));
    tab.press(Qt::Key_Return);
    EXPECT_EQ(answers.messages.size(), 3);
    ASSERT_TRUE(waitFor([&] { return calls(record) == QStringLiteral("reset --hard\nreset --hard\n"); }));
    ASSERT_TRUE(tab.waitForPrompt());
    answers.accept = false;

    // Typed at a password prompt: never a question, and the function does not run.
    tab.type(QStringLiteral("read -s -r secret; echo got-${#secret}"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        const auto modes = tab.pty().terminalModes();
        return modes && modes->canonical && !modes->echo;
    })) << tab.view()->visibleText().toStdString() << answers.messages.join(QLatin1Char('|')).toStdString();
    tab.type(QStringLiteral("git reset --hard"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.view()->visibleText().contains(QStringLiteral("got-16")); }));
    EXPECT_EQ(answers.messages.size(), 3);
    ASSERT_TRUE(tab.waitForPrompt());

    // A paste of two lines asks first; cancelled, nothing reaches the shell.
    tab.view()->pasteText(QStringLiteral("git status\ngit log\n"));
    ASSERT_EQ(answers.messages.size(), 4);
    EXPECT_TRUE(answers.messages.last().contains(L10n::format(QStringLiteral("safety.multiline.message"), 2)));
    // The Return finds an empty line. The shell is back at its prompt before the next paste:
    // text pasted while it handles a Return is typed ahead, where nothing asks.
    const int promptsBefore = tab.prompts();
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.prompts() > promptsBefore && tab.atPrompt(); }));
    // Pastes, runs what was pasted and waits for the next prompt. Sent bracketed (the shell
    // asked for that), the lines wait for Return; otherwise their own line breaks submit them.
    // A second Return would reach the shell after the lines and keep it busy at the next paste.
    const auto pasteAndRun = [&](const QString &text, const QString &recorded) {
        const int prompted = tab.prompts();
        const bool held = tab.view()->emulator().modes().bracketedPaste;
        tab.view()->pasteText(text);
        if (held)
            tab.press(Qt::Key_Return);
        if (waitFor([&] { return calls(record).contains(recorded) && tab.prompts() > prompted && tab.atPrompt(); }))
            return ::testing::AssertionSuccess();
        const auto modes = tab.pty().terminalModes();
        return ::testing::AssertionFailure()
            << "calls: " << calls(record).toStdString() << "prompts " << prompted << " -> " << tab.prompts()
            << ", held " << held << ", canonical " << (modes && modes->canonical) << ", foreground "
            << tab.pty().foregroundProcessGroup() << " shell " << tab.pty().processId() << "\nscreen:\n"
            << tab.view()->visibleText().toStdString();
    };
    // A single line with its line break is no multi-line paste.
    answers.accept = true;
    ASSERT_TRUE(pasteAndRun(QStringLiteral("git one\n"), QStringLiteral("one\n")));
    EXPECT_EQ(answers.messages.size(), 4);
    EXPECT_FALSE(calls(record).contains(QStringLiteral("status")));
    ASSERT_TRUE(pasteAndRun(QStringLiteral("git status\ngit log\n"), QStringLiteral("status\nlog\n")));
    EXPECT_EQ(answers.messages.size(), 5);

    // With the settings off nothing asks.
    tab.settings.preferences.setConfirmDangerousCommands(false);
    tab.settings.preferences.setConfirmMultilinePaste(false);
    tab.type(QStringLiteral("git reset --hard HEAD~1"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return calls(record).contains(QStringLiteral("reset --hard HEAD~1\n")); }));
    EXPECT_EQ(answers.messages.size(), 5) << answers.messages.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shells, SafetyShellTest, ::testing::Values("bash", "zsh"));

// Input from automation passes the same questions as typing, and says when it was declined.
TEST(SafetyCheckedInput, AutomationInputIsAskedAboutAndADeclineIsReported)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("git-calls"));
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(gitFunction(record)));
    QuestionAnswerer answers;

    TerminalToolError error;
    EXPECT_FALSE(tab.controller()->sendInputChecked("git reset --hard\r", &error));
    EXPECT_EQ(error.kind, TerminalToolError::Kind::inputDeclined);
    EXPECT_EQ(error.localizedDescription(), L10n::string(QStringLiteral("tools.error.input_declined")));
    ASSERT_EQ(answers.messages.size(), 1);
    tab.press(Qt::Key_U, Qt::ControlModifier);

    answers.accept = true;
    const int before = tab.completed;
    EXPECT_TRUE(tab.controller()->sendInputChecked("git reset --hard\r", &error));
    ASSERT_TRUE(waitFor([&] { return tab.completed > before && tab.atPrompt(); }));
    EXPECT_EQ(calls(record), QStringLiteral("reset --hard\n"));
    EXPECT_EQ(answers.messages.size(), 2);
}

TEST(SafetySSHTab, ProductionAlwaysAsksInCriticalStyleAndAProfileMaySwitchQuestionsOff)
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        GTEST_SKIP() << "sshd is not installed";
    LoopbackSSHServers servers;
    const quint16 port = servers.start();
    ASSERT_NE(port, 0) << servers.problem().toStdString();
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("git-calls"));

    for (const TerminalEnvironmentKind environment : {TerminalEnvironmentKind::development, TerminalEnvironmentKind::production}) {
        SSHConnectionProfile profile = servers.profile(port);
        profile.environment = environment;
        profile.safetyPolicy = SSHSafetyConfirmationPolicy::disableConfirmations;
        profile.startupCommands = {QStringLiteral("cd /tmp")};
        HostedTab tab(TerminalLaunchConfiguration::ssh(profile));
        // Typed once the startup text is through: the shell reports the startup command's folder.
        ASSERT_TRUE(waitFor([&] { return tab.session->currentDirectory() == QStringLiteral("/tmp") && tab.atPrompt(); }));
        QuestionAnswerer answers;
        answers.accept = true;
        QFile::remove(record);
        ASSERT_TRUE(tab.run(gitFunction(record)));
        ASSERT_TRUE(tab.run(QStringLiteral("git reset --hard")));
        EXPECT_EQ(calls(record), QStringLiteral("reset --hard\n"));
        if (environment == TerminalEnvironmentKind::development) {
            EXPECT_TRUE(answers.messages.isEmpty());
            continue;
        }
        ASSERT_EQ(answers.styles.size(), 1);
        EXPECT_EQ(answers.styles.first(), SafetyConfirmationDialog::Style::critical);
        EXPECT_TRUE(answers.messages.first().contains(localizedName(TerminalEnvironmentKind::production)));
    }
}

}  // namespace
