#include "session/TerminalSession.h"

#include "SessionTestPrinters.h"
#include "TestEnvironment.h"

#include "pty/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace TerminalSessionLiveShellTestCases {

QString startupFile(const QString &name)
{
    QFile file(TestEnvironment::sourcePath(QStringLiteral("tests/session/fixtures/") + name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void write(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// A real shell on a real pseudo-terminal, wired to a tab's session the way the terminal
// host wires it: output to receiveOutput, typed keys through trackInput with the terminal's
// echo state, the process end to finishActiveCommandBlock.
class LiveShell
{
public:
    explicit LiveShell(const QString &shell, const QString &extraStartup = {})
    {
        const QString program = QStandardPaths::findExecutable(shell);
        if (program.isEmpty())
            return;
        const QString home = m_home.path();
        terminal::ProcessLaunch launch;
        launch.executable = program;
        launch.workingDirectory = home;
        launch.environment = {"HOME=" + home, "TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/local/bin:/usr/bin:/bin",
                              "SHELL=" + program, "XDG_CONFIG_HOME=" + home + "/.config",
                              "XDG_DATA_HOME=" + home + "/.local/share",
                              "TIDEWELL_NONCE=" + QString::fromLatin1(session.prepareLaunch())};
        if (shell == QLatin1String("zsh")) {
            QDir(home).mkdir(QStringLiteral("zdotdir"));
            write(home + "/zdotdir/.zshrc", startupFile("integration.zsh") + extraStartup);
            launch.environment << "ZDOTDIR=" + home + "/zdotdir";
            launch.arguments = {"-l"};
        } else if (shell == QLatin1String("bash")) {
            write(home + "/tidewell.bashrc",
                  startupFile("integration.bash") + startupFile("integration-start.bash") + extraStartup);
            launch.arguments = {"--rcfile", home + "/tidewell.bashrc", "-i"};
        } else {
            write(home + "/tidewell.fish", startupFile("integration.fish") + extraStartup);
            launch.arguments = {"-l", "-C", "source " + home + "/tidewell.fish"};
        }
        QObject::connect(&m_terminal, &terminal::PseudoTerminal::dataReceived, &session,
                         [this](const QByteArray &bytes) {
                             output += bytes;
                             session.receiveOutput(bytes);
                         });
        QObject::connect(&m_terminal, &terminal::PseudoTerminal::finished, &session,
                         [this](const terminal::ProcessExitStatus &status) {
                             session.finishActiveCommandBlock(status.shellStatus(),
                                                              TerminalCommandCompletionSource::processExit);
                             exited = true;
                         });
        session.setCommandCompletionHandler([this](TerminalSession &, const TerminalCommandBlock &) { ++completed; });
        started = m_terminal.start(launch, {});
    }

    // Keys one at a time, each through the session's input tracking first.
    void type(const QByteArray &keys)
    {
        for (const char key : keys) {
            const auto modes = m_terminal.terminalModes();
            session.trackInput(QByteArrayView(&key, 1), !(modes && modes->canonical && !modes->echo));
            m_terminal.write(QByteArray(1, key));
        }
    }

    // Generous: a loaded machine may take its time, and the wait ends as soon as it holds.
    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 60000); }

    QString foregroundProgram() const { return m_terminal.foregroundProcessName(); }

    // The last window title the shell set (OSC 0 or 2), as the terminal would report it.
    QString lastTitle() const
    {
        static const QRegularExpression title(QStringLiteral("\x1b\\][02];([^\x07\x1b]*)(?:\x07|\x1b\\\\)"));
        QString last;
        for (const QRegularExpressionMatch &match : title.globalMatch(QString::fromUtf8(output)))
            last = match.captured(1);
        return last;
    }

    bool runCommand(const QByteArray &line)
    {
        const int before = completed;
        const int promptsBefore = prompts();
        type(line + "\r");
        return waitFor([&] { return completed > before && prompts() > promptsBefore; });
    }

    TerminalSession session{1};
    QByteArray output;
    bool started = false;
    bool exited = false;
    // Prompt reports so far. Each one counts, also one that reports the same place as the one
    // before it (the session's change signal stays quiet then).
    int prompts() const { return session.contextReportCount(); }
    int completed = 0;

private:
    QTemporaryDir m_home;
    terminal::PseudoTerminal m_terminal;
};

class LiveShellSession : public ::testing::TestWithParam<const char *>
{
};

TEST_P(LiveShellSession, TracksFailuresSuccessesAndAnInterrupt)
{
    const QString shell = QString::fromLatin1(GetParam());
    if (QStandardPaths::findExecutable(shell).isEmpty())
        GTEST_SKIP() << "no " << GetParam() << " here";
    LiveShell live(shell);
    ASSERT_TRUE(live.started);
    ASSERT_TRUE(live.waitFor([&] { return live.prompts() > 0; })) << "no first prompt";

    const QByteArray exit3 = shell == QLatin1String("fish") ? "sh -c 'exit 3'" : "(exit 3)";
    ASSERT_TRUE(live.runCommand("ls /nonexistent"));
    ASSERT_TRUE(live.runCommand("true"));
    ASSERT_TRUE(live.runCommand(exit3));

    // Ctrl-C once the shell has reported the sleep and the sleep is what the terminal runs.
    live.type("sleep 30\r");
    ASSERT_TRUE(live.waitFor([&] {
        const auto &blocks = live.session.commandBlocks();
        return blocks.size() == 4 && blocks.last().commandStartSource == TerminalCommandStartSource::shellIntegration
               && live.foregroundProgram() == QLatin1String("sleep");
    }));
    const int prompts = live.prompts();
    live.type("\x03");
    ASSERT_TRUE(live.waitFor([&] { return live.prompts() > prompts; })) << "no prompt after the interrupt";

    live.type("exit 0\r");
    ASSERT_TRUE(live.waitFor([&] { return live.exited; }));

    const QList<TerminalCommandBlock> &blocks = live.session.commandBlocks();
    ASSERT_EQ(blocks.size(), 5);
    const QList<std::tuple<QString, TerminalCommandLifecycleState, std::optional<qint32>>> expected{
        {"ls /nonexistent", TerminalCommandLifecycleState::failed, 2},
        {"true", TerminalCommandLifecycleState::succeeded, 0},
        {QString::fromLatin1(exit3), TerminalCommandLifecycleState::failed, 3},
        {"sleep 30", TerminalCommandLifecycleState::interrupted, 130},
        {"exit 0", TerminalCommandLifecycleState::succeeded, 0},
    };
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks.at(i).command, std::get<0>(expected.at(i)));
        EXPECT_EQ(blocks.at(i).lifecycleState(), std::get<1>(expected.at(i))) << blocks.at(i).command.toStdString();
        EXPECT_EQ(blocks.at(i).exitCode, std::get<2>(expected.at(i))) << blocks.at(i).command.toStdString();
        EXPECT_EQ(blocks.at(i).commandStartSource, TerminalCommandStartSource::shellIntegration);
    }
    EXPECT_TRUE(blocks.first().outputTail.contains(QLatin1String("No such file or directory")));
    EXPECT_EQ(live.session.shellName(), shell);
}

// A line typed while the shell still reads its startup files (slow ones, as with many plugins)
// runs at the first prompt: it is one command with its own status, never closed by the report
// the first prompt sends before the shell has read the line.
TEST_P(LiveShellSession, ALineTypedBeforeTheFirstPromptIsOneCommand)
{
    const QString shell = QString::fromLatin1(GetParam());
    if (QStandardPaths::findExecutable(shell).isEmpty())
        GTEST_SKIP() << "no " << GetParam() << " here";
    QTemporaryDir gate;
    const QString go = gate.filePath(QStringLiteral("go"));
    const QString wait = shell == QLatin1String("fish")
                             ? QStringLiteral("\nwhile not test -e '%1'; sleep 0.05; end\n").arg(go)
                             : QStringLiteral("\nwhile [ ! -e '%1' ]; do sleep 0.05; done\n").arg(go);
    LiveShell live(shell, wait);
    ASSERT_TRUE(live.started);
    // The startup files have reported once and now wait: the line goes ahead of the prompt.
    ASSERT_TRUE(live.waitFor([&] { return live.prompts() > 0; }));
    live.type("ls /nonexistent\r");
    write(go, {});
    ASSERT_TRUE(live.waitFor([&] {
        const QList<TerminalCommandBlock> &blocks = live.session.commandBlocks();
        return !blocks.isEmpty() && blocks.last().exitCode == 2;
    })) << live.session.commandBlocks().size() << " blocks";
    ASSERT_TRUE(live.runCommand("true"));

    const QList<TerminalCommandBlock> &blocks = live.session.commandBlocks();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks.at(0).command, QStringLiteral("ls /nonexistent"));
    EXPECT_EQ(blocks.at(0).lifecycleState(), TerminalCommandLifecycleState::failed);
    EXPECT_TRUE(blocks.at(0).outputTail.contains(QLatin1String("No such file or directory")));
    EXPECT_EQ(blocks.at(1).command, QStringLiteral("true"));
    EXPECT_EQ(blocks.at(1).exitCode, 0);
}

// A prompt that puts user, host and directory in the window title, as distributions' bash
// startup files do: the tab recognises this computer and shows the directory instead.
TEST(LiveShellTitle, ATitleNamingThisComputerShowsTheDirectory)
{
    if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
        GTEST_SKIP() << "no bash here";
    LiveShell live(QStringLiteral("bash"), QStringLiteral("PS1='\\[\\e]0;\\u@\\h: \\w\\a\\]\\W \\$ '\n"));
    ASSERT_TRUE(live.started);
    ASSERT_TRUE(live.waitFor([&] { return live.prompts() > 0; }));
    ASSERT_TRUE(live.runCommand("cd /usr"));
    ASSERT_TRUE(live.waitFor([&] { return live.lastTitle().endsWith(QLatin1String(": /usr")); })) << live.lastTitle().toStdString();
    live.session.setTitle(live.lastTitle());
    EXPECT_EQ(live.session.tabTitle(), QStringLiteral("usr"));
    EXPECT_EQ(live.session.tabSubtitle(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Shells, LiveShellSession, ::testing::Values("zsh", "bash", "fish"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace TerminalSessionLiveShellTestCases
