#include "host/SSHStartupTyper.h"

#include "host/TerminalShellIntegrationFiles.h"
#include "pty/PseudoTerminal.h"
#include "session/TerminalSession.h"
#include "ssh/RemoteShellIntegration.h"

#include "LoopbackSSHServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 60000); }

constexpr char passphrase[] = "open sesame";

// One loopback sshd letting the current user in with a plain key or a key that asks for its
// passphrase.
class LoopbackSshd
{
public:
    LoopbackSshd()
    {
        QProcess keygen;
        keygen.start(QStringLiteral("ssh-keygen"), {"-q", "-t", "ed25519", "-N", QString::fromLatin1(passphrase), "-C", "",
                                                    "-f", m_servers.folder() + "/locked_key"});
        keygen.waitForFinished(60000);
        QFile locked(m_servers.folder() + "/locked_key.pub");
        QFile authorized(m_servers.folder() + "/authorized_keys");
        if (locked.open(QIODevice::ReadOnly) && authorized.open(QIODevice::Append))
            authorized.write(locked.readAll());
        m_port = m_servers.start();
    }
    QString problem() const { return m_servers.problem(); }
    QStringList clientArguments(bool withPassphraseKey) const
    {
        return {"-tt", "-F", "none", "-o", "IdentitiesOnly=yes", "-o", "StrictHostKeyChecking=yes",
                "-o", "UserKnownHostsFile=" + m_servers.knownHosts(), "-o", "GlobalKnownHostsFile=/dev/null",
                "-i", withPassphraseKey ? m_servers.folder() + "/locked_key" : m_servers.clientKey(),
                "-p", QString::number(m_port), LoopbackSSHServers::userName() + "@127.0.0.1",
                RemoteShellIntegration::launcherCommand()};
    }

private:
    LoopbackSSHServers m_servers;
    quint16 m_port = 0;
};

// A real ssh client with the launcher on a pseudo-terminal, talking to the loopback sshd, with
// the typer watching its output and writing through its own sender.
class SSHTab
{
public:
    SSHTab(const LoopbackSshd &sshd, const QStringList &startupCommands, bool withPassphraseKey)
        : typer(
              [this]() -> std::optional<SSHStartupTyper::TerminalMode> {
                  const auto modes = terminal.terminalModes();
                  if (!modes)
                      return std::nullopt;
                  return SSHStartupTyper::TerminalMode{!modes->canonical, modes->echo};
              },
              [this](const QByteArray &bytes) {
                  typed.append(bytes);
                  terminal.write(bytes);
                  holding = holding || (holdAfterSetup && bytes.contains(nonce));
              })
    {
        nonce = session.prepareLaunch();
        QObject::connect(&terminal, &terminal::PseudoTerminal::dataReceived, &session, [this](const QByteArray &bytes) {
            if (holding)
                held += bytes;
            else
                receive(bytes);
        });
        QObject::connect(&typer, &SSHStartupTyper::finished, &session, [this] { finished = true; });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("SSH_AUTH_SOCK"));
        environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
        terminal::ProcessLaunch launch;
        launch.executable = QStandardPaths::findExecutable(QStringLiteral("ssh"));
        launch.arguments = sshd.clientArguments(withPassphraseKey);
        launch.environment = environment.toStringList();
        started = terminal.start(launch, {});
        typer.start(startupCommands, TerminalShellIntegrationFiles::remoteSetupText(nonce), nonce);
    }

    void receive(const QByteArray &bytes)
    {
        output += bytes;
        typer.noteOutput(bytes);
        session.receiveOutput(bytes);
    }
    // Hands on what a slow link held back.
    void release()
    {
        holding = false;
        receive(std::exchange(held, {}));
    }

    // The screen's unfinished last line, as the user sees it.
    QByteArray lastLine() const { return output.mid(output.lastIndexOf('\n') + 1); }

    TerminalSession session{1, TerminalLaunchConfiguration()};
    terminal::PseudoTerminal terminal;
    SSHStartupTyper typer;
    QByteArray nonce;
    QByteArray output;
    QByteArray typed;
    bool started = false;
    bool finished = false;
    // A slow link: once the setup text is written, the output is held back until release().
    bool holdAfterSetup = false;
    bool holding = false;
    QByteArray held;
};

// A startup command that asks a question (after `before`), then one that shows the answer it
// got: typed too early, the second becomes the first one's answer.
QStringList commandsWithAQuestion(const QString &before = {})
{
    return {before + QStringLiteral("printf 'Password: '; read -r answer"), QStringLiteral("echo \"after-$answer\"")};
}

TEST(SSHStartupTyper, WaitsForThePassphraseThenStartsTheShellWithItsIntegration)
{
    LoopbackSshd sshd;
    ASSERT_TRUE(sshd.problem().isEmpty()) << sshd.problem().toStdString();
    SSHTab tab(sshd, {QStringLiteral("echo started-$((6*7))")}, true);
    ASSERT_TRUE(tab.started);

    ASSERT_TRUE(waitFor([&] { return tab.lastLine().contains("Enter passphrase"); })) << tab.output.toStdString();
    // Long enough for the typer to have written if it were going to: it must not.
    QTest::qWait(1500);
    EXPECT_TRUE(tab.typed.isEmpty()) << tab.typed.toStdString();

    tab.terminal.write(QByteArray(passphrase) + '\r');
    ASSERT_TRUE(waitFor([&] { return tab.finished && tab.output.contains("started-42"); })) << tab.output.toStdString();
    // The shell named itself and reported where it is.
    ASSERT_TRUE(waitFor([&] { return tab.session.currentDirectory().has_value(); })) << tab.output.toStdString();
    EXPECT_EQ(tab.session.shellName(), QStringLiteral("bash"));
    EXPECT_FALSE(tab.typed.contains(passphrase));
    // The setup text went once, before the startup command, which comes after the prompt the
    // shell reported, with a blank first (shells that ignore such lines keep it out of history).
    EXPECT_EQ(tab.typed.count(tab.nonce), 1);
    EXPECT_TRUE(tab.typed.endsWith("\n echo started-$((6*7))\n")) << tab.typed.toStdString();
    const qsizetype prompt = tab.output.indexOf(";end=");
    ASSERT_GT(prompt, 0) << tab.output.toStdString();
    EXPECT_LT(prompt, tab.output.indexOf("echo started")) << tab.output.toStdString();
}

TEST(SSHStartupTyper, HoldsTheRestWhileAStartupCommandAsksAQuestion)
{
    LoopbackSshd sshd;
    ASSERT_TRUE(sshd.problem().isEmpty()) << sshd.problem().toStdString();
    SSHTab tab(sshd, commandsWithAQuestion(), false);
    ASSERT_TRUE(tab.started);

    ASSERT_TRUE(waitFor([&] { return tab.lastLine().endsWith("Password: "); })) << tab.output.toStdString();
    QTest::qWait(1500);
    EXPECT_FALSE(tab.typed.contains("after-")) << tab.typed.toStdString();
    EXPECT_FALSE(tab.finished);

    tab.terminal.write("xyz\r");
    ASSERT_TRUE(waitFor([&] { return tab.finished && tab.output.contains("after-xyz"); })) << tab.output.toStdString();
}

// A slow host: the quiet after a command is typed does not mean it has started. The next
// command waits until the remote shell has run it and reported its prompt, so it is not
// taken as the first command's answer.
TEST(SSHStartupTyper, TypesTheNextCommandOnlyOnceTheSlowOneBeforeItHasRun)
{
    LoopbackSshd sshd;
    ASSERT_TRUE(sshd.problem().isEmpty()) << sshd.problem().toStdString();
    SSHTab tab(sshd, commandsWithAQuestion(QStringLiteral("sleep 1; ")), false);
    ASSERT_TRUE(tab.started);

    ASSERT_TRUE(waitFor([&] { return tab.lastLine().endsWith("Password: "); })) << tab.output.toStdString();
    EXPECT_FALSE(tab.typed.contains("after-")) << tab.typed.toStdString();
    tab.terminal.write("xyz\r");
    ASSERT_TRUE(waitFor([&] { return tab.finished && tab.output.contains("after-xyz"); })) << tab.output.toStdString();
}

// A host slow to answer after the setup text: however quiet the session, no command is typed
// before the shell reports its first prompt.
TEST(SSHStartupTyper, TypesNoCommandBeforeTheShellReportsItsPrompt)
{
    LoopbackSshd sshd;
    ASSERT_TRUE(sshd.problem().isEmpty()) << sshd.problem().toStdString();
    SSHTab tab(sshd, commandsWithAQuestion(), false);
    tab.holdAfterSetup = true;
    ASSERT_TRUE(tab.started);

    ASSERT_TRUE(waitFor([&] { return tab.holding; })) << tab.output.toStdString();
    // Long enough for a typer going by the quiet alone to type both commands.
    EXPECT_FALSE(QTest::qWaitFor([&] { return tab.typed.contains("read -r answer"); }, 3000)) << tab.typed.toStdString();
    tab.release();

    ASSERT_TRUE(waitFor([&] { return tab.lastLine().endsWith("Password: "); })) << tab.output.toStdString();
    EXPECT_FALSE(tab.typed.contains("after-")) << tab.typed.toStdString();
    tab.terminal.write("xyz\r");
    ASSERT_TRUE(waitFor([&] { return tab.finished && tab.output.contains("after-xyz"); })) << tab.output.toStdString();
}

// What the remote side writes and the user does, one step after the other, and what the typer
// writes (the setup text, keys it held, startup commands) and says.
struct Step {
    enum Kind { output, keys, quiet } kind;
    const char *bytes = "";
};

struct LaunchCase {
    const char *description;
    bool launcher;  // the launcher is on ssh's command line
    std::vector<Step> steps;
    std::vector<const char *> written;  // "setup", "keys", "uptime", in order
    std::vector<const char *> told;  // "up", "shell:<path>", "plain:<path>", "refused", "left out", "finished"
};

void PrintTo(const LaunchCase &row, std::ostream *out) { *out << row.description; }

class SSHStartupTyperLaunches : public ::testing::TestWithParam<LaunchCase>
{
};

constexpr char nonce[] = "0123456789abcdef0123456789abcdef";

TEST_P(SSHStartupTyperLaunches, WritesTheSetupOnceTheLauncherReadsAndTheCommandsAtPrompts)
{
    const LaunchCase &row = GetParam();
    const QByteArray setup = "SETUP-TEXT\n";
    QByteArray written;
    QStringList said;
    SSHStartupTyper typer([] { return std::optional(SSHStartupTyper::TerminalMode{true, false}); }, [&](const QByteArray &bytes) { written += bytes; });
    QObject::connect(&typer, &SSHStartupTyper::sessionUp, [&] { said << QStringLiteral("up"); });
    QObject::connect(&typer, &SSHStartupTyper::shellStarting, [&](bool integrated, const QString &shell) {
        said << (integrated ? QStringLiteral("shell:") : QStringLiteral("plain:")) + shell;
    });
    QObject::connect(&typer, &SSHStartupTyper::launcherRefused, [&] { said << QStringLiteral("refused"); });
    QObject::connect(&typer, &SSHStartupTyper::commandsLeftOut, [&] { said << QStringLiteral("left out"); });
    QObject::connect(&typer, &SSHStartupTyper::finished, [&] { said << QStringLiteral("finished"); });
    typer.start({QStringLiteral("uptime")}, row.launcher ? setup : QByteArray(), nonce);
    for (const Step &step : row.steps) {
        switch (step.kind) {
        case Step::output: typer.noteOutput(QByteArray(step.bytes).replace("NONCE", nonce)); break;
        case Step::keys:
            if (!typer.holdUserInput(step.bytes))
                written += "[" + QByteArray(step.bytes) + "]";
            break;
        case Step::quiet: QTest::qWait(QByteArray(step.bytes).toInt()); break;
        }
        QCoreApplication::processEvents();
    }
    const QMap<QString, QByteArray> pieces{{QStringLiteral("setup"), setup},
                                           {QStringLiteral("keys"), "ls\r"},
                                           {QStringLiteral("passed keys"), "[2\r]"},
                                           {QStringLiteral("gi"), "[gi]"},
                                           {QStringLiteral("uptime"), " uptime\n"}};
    QByteArray expected;
    for (const char *piece : row.written)
        expected += pieces.value(QString::fromLatin1(piece));
    QStringList expectedSaid;
    for (const char *signal : row.told)
        expectedSaid << QString::fromLatin1(signal);
    // Long enough for the next piece or signal of each kind.
    (void)QTest::qWaitFor([&] { return written.size() > expected.size() || said.size() > expectedSaid.size(); }, 1500);
    EXPECT_EQ(written, expected) << written.toStdString();
    EXPECT_EQ(said, expectedSaid) << said.join(QLatin1Char(',')).toStdString();
}

// Longer than the quiet after which a program of the host's counts as answering in the
// launcher's place.
constexpr char quietLong[] = "3300";
static_assert(SSHStartupTyper::launcherAnswerQuietMilliseconds < 3300);

INSTANTIATE_TEST_SUITE_P(
    Logins, SSHStartupTyperLaunches,
    ::testing::Values(
        LaunchCase{"integrated bash",
                   true,
                   {{Step::output, "\x1b]777;Tidewell;launch\x07"},
                    {Step::output, "\x1b]777;Tidewell;login=/bin/bash\x07"},
                    {Step::output, "\x1b]777;Tidewell;NONCE;end=0\x07\x1b]777;Tidewell;NONCE;context=2f,,0,,\x07"},
                    {Step::output, "host$ "}},
                   {"setup", "uptime"},
                   {"up", "shell:/bin/bash", "finished"}},
        LaunchCase{"nothing before the shell's prompt report",
                   true,
                   {{Step::output, "\x1b]777;Tidewell;launch\x07"},
                    {Step::output, "\x1b]777;Tidewell;login=/bin/zsh\x07"},
                    {Step::output, "\x1b]777;Tidewell;other;end=0\x07host% "},
                    {Step::quiet, "500"}},
                   {"setup"},
                   {"up", "shell:/bin/zsh"}},
        LaunchCase{"a line of the user's at the prompt",
                   true,
                   {{Step::output, "\x1b]777;Tidewell;launch\x07"},
                    {Step::output, "\x1b]777;Tidewell;login=/bin/bash\x07"},
                    {Step::keys, "gi"},
                    {Step::output, "\x1b]777;Tidewell;NONCE;end=0\x07host$ gi"}},
                   {"setup", "gi"},
                   {"up", "shell:/bin/bash"}},
        LaunchCase{"a shell the files are not written for",
                   true,
                   {{Step::output, "\x1b]777;Tidewell;launch\x07"}, {Step::output, "\x1b]777;Tidewell;plain=/bin/tcsh\x07"},
                    {Step::output, "host:~> "}},
                   {"setup", "uptime"},
                   {"up", "plain:/bin/tcsh", "finished"}},
        LaunchCase{"keys before the shell starts",
                   true,
                   {{Step::keys, "ls\r"},
                    {Step::output, "\x1b]777;Tidewell;launch\x07"},
                    {Step::output, "\x1b]777;Tidewell;login=/bin/bash\x07"},
                    {Step::output, "\x1b]777;Tidewell;NONCE;end=0\x07host$ "}},
                   {"setup", "keys"},
                   {"up", "shell:/bin/bash", "left out", "finished"}},
        LaunchCase{"a forced command's menu",
                   true,
                   {{Step::output, "1) dev 2) prod\r\nSelect (1-2): "}, {Step::quiet, quietLong}},
                   {},
                   {"refused"}},
        LaunchCase{"a host's question the user answers",
                   true,
                   {{Step::output, "Project> "}, {Step::keys, "2\r"}, {Step::quiet, quietLong}},
                   {"passed keys"},
                   {}},
        LaunchCase{"a plain session",
                   false,
                   {{Step::output, "Last login: today\r\n$ "}},
                   {"uptime"},
                   {"up", "finished"}},
        LaunchCase{"a plain session the user typed into first",
                   false,
                   {{Step::keys, "2\r"}, {Step::output, "$ "}},
                   {"passed keys"},
                   {"up", "finished"}}),
    [](const auto &info) {
        std::string name = info.param.description;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(SSHStartupTyper, FinishesOnceUpWithNothingToTypeAndStopsWhenCancelled)
{
    int sent = 0;
    bool finished = false;
    SSHStartupTyper typer([] { return std::optional(SSHStartupTyper::TerminalMode{true, false}); }, [&](const QByteArray &) { ++sent; });
    QObject::connect(&typer, &SSHStartupTyper::finished, [&] { finished = true; });
    typer.start({});
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_FALSE(typer.isActive());

    finished = false;
    typer.start({QStringLiteral("true")});
    typer.cancel();
    QTest::qWait(2 * SSHStartupTyper::pieceSpacingMilliseconds);
    EXPECT_EQ(sent, 0);
    EXPECT_FALSE(finished);
}

}  // namespace
