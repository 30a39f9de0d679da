#include "host/SSHStartupTyper.h"

#include "session/TerminalSession.h"
#include "ssh/RemoteShellIntegration.h"
#include "pty/PseudoTerminal.h"

#include "LoopbackSSHServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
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
                "-p", QString::number(m_port), LoopbackSSHServers::userName() + "@127.0.0.1"};
    }

private:
    LoopbackSSHServers m_servers;
    quint16 m_port = 0;
};

// A real ssh client on a pseudo-terminal, talking to the loopback sshd, with the typer
// watching its output and typing through its own sender.
class SSHTab
{
public:
    SSHTab(const LoopbackSshd &sshd, const SSHConnectionProfile &profile, bool withPassphraseKey)
        : typer(
              [this]() -> std::optional<bool> {
                  const auto modes = terminal.terminalModes();
                  return modes ? std::optional<bool>(!modes->canonical) : std::nullopt;
              },
              [this](const QByteArray &bytes) {
                  typed.append(bytes);
                  terminal.write(bytes);
                  holding = holding || (holdAfterBootstrap && bytes.contains("_tidewell_remote_emit_context"));
              })
    {
        const QString nonce = QString::fromLatin1(session.prepareLaunch());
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
        typer.start(RemoteShellIntegration::typedPieces(profile, nonce), nonce.toLatin1(),
                    RemoteShellIntegration::bootstrapPieceIndex(profile, nonce),
                    RemoteShellIntegration::silentPieceCount(profile, nonce));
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
    QByteArray output;
    QByteArray typed;
    bool started = false;
    bool finished = false;
    // A slow link: once the bootstrap is typed, the output is held back until release().
    bool holdAfterBootstrap = false;
    bool holding = false;
    QByteArray held;
};

SSHConnectionProfile profileWithStartup(const QStringList &commands)
{
    SSHConnectionProfile profile;
    profile.host = QStringLiteral("127.0.0.1");
    profile.startupCommands = commands;
    return profile;
}

// A startup command that asks a question (after `before`), then one that shows the answer it
// got: typed too early, the second becomes the first one's answer.
SSHConnectionProfile profileWithAQuestion(const QString &before = {})
{
    return profileWithStartup({before + QStringLiteral("printf 'Password: '; read -r answer"),
                               QStringLiteral("echo \"after-$answer\"")});
}

TEST(SSHStartupTyper, WaitsForThePassphraseThenTypesTheStartupTextIntoTheRemoteShell)
{
    LoopbackSshd sshd;
    ASSERT_TRUE(sshd.problem().isEmpty()) << sshd.problem().toStdString();
    SSHTab tab(sshd, profileWithStartup({QStringLiteral("echo started-$((6*7))")}), true);
    ASSERT_TRUE(tab.started);

    ASSERT_TRUE(waitFor([&] { return tab.lastLine().contains("Enter passphrase"); })) << tab.output.toStdString();
    // Long enough for the typer to have typed if it were going to: it must not.
    QTest::qWait(1500);
    EXPECT_TRUE(tab.typed.isEmpty()) << tab.typed.toStdString();

    tab.terminal.write(QByteArray(passphrase) + '\r');
    ASSERT_TRUE(waitFor([&] { return tab.finished && tab.output.contains("started-42"); })) << tab.output.toStdString();
    // The announcement named the remote shell and the bootstrap reported where it is.
    ASSERT_TRUE(waitFor([&] { return tab.session.currentDirectory().has_value(); })) << tab.output.toStdString();
    EXPECT_EQ(tab.session.shellName(), QStringLiteral("bash"));
    EXPECT_FALSE(tab.typed.contains(passphrase));
    // Every line starts with a blank, so shells that ignore such lines keep them out of history.
    for (const QByteArray &line : tab.typed.split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_TRUE(line.startsWith(' ')) << line.toStdString();
        }
    }
}

TEST(SSHStartupTyper, HoldsTheRestWhileAStartupCommandAsksAQuestion)
{
    LoopbackSshd sshd;
    ASSERT_TRUE(sshd.problem().isEmpty()) << sshd.problem().toStdString();
    SSHTab tab(sshd, profileWithAQuestion(), false);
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
    SSHTab tab(sshd, profileWithAQuestion(QStringLiteral("sleep 1; ")), false);
    ASSERT_TRUE(tab.started);

    ASSERT_TRUE(waitFor([&] { return tab.lastLine().endsWith("Password: "); })) << tab.output.toStdString();
    EXPECT_FALSE(tab.typed.contains("after-")) << tab.typed.toStdString();
    tab.terminal.write("xyz\r");
    ASSERT_TRUE(waitFor([&] { return tab.finished && tab.output.contains("after-xyz"); })) << tab.output.toStdString();
}

// A host slow to answer after the bootstrap: the quiet does not mean the shell has run it.
// Commands typed meanwhile would wait in its input behind the bootstrap, and the next
// prompt report would not tell that the first of them had run: the second would become the
// first one's answer.
TEST(SSHStartupTyper, TypesNoCommandUntilTheShellHasRunTheBootstrap)
{
    LoopbackSshd sshd;
    ASSERT_TRUE(sshd.problem().isEmpty()) << sshd.problem().toStdString();
    SSHTab tab(sshd, profileWithAQuestion(), false);
    tab.holdAfterBootstrap = true;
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

// The announcement and the bootstrap go only to a reader that said the echo is off; a shell
// that never starts the reader gets, after a quiet while, only the line that would end a late
// one, and then the startup commands. The nonce is never typed where it would show.
TEST(SSHStartupTyper, TypesTheHiddenTextOnlyForTheReader)
{
    const QString nonce = QStringLiteral("0123456789abcdef0123456789abcdef");
    const SSHConnectionProfile profile = profileWithStartup({QStringLiteral("uptime")});
    for (const bool readerStarts : {true, false}) {
        SCOPED_TRACE(readerStarts);
        QByteArray typed;
        bool finished = false;
        SSHStartupTyper typer([] { return std::optional<bool>(true); }, [&](const QByteArray &bytes) { typed += bytes; });
        QObject::connect(&typer, &SSHStartupTyper::finished, [&] { finished = true; });
        typer.start(RemoteShellIntegration::typedPieces(profile, nonce), nonce.toLatin1(),
                    RemoteShellIntegration::bootstrapPieceIndex(profile, nonce),
                    RemoteShellIntegration::silentPieceCount(profile, nonce));
        // The remote shell shows its prompt (without it the first line waits for the quiet
        // fallback, half a minute).
        typer.noteOutput("user@host:~$ ");
        // First the probe, and the reader only once the shell said it reads it.
        const QByteArray probe = RemoteShellIntegration::shellProbeCommand().toUtf8() + '\n';
        ASSERT_TRUE(waitFor([&] { return !typed.isEmpty(); }));
        EXPECT_EQ(typed, probe);
        EXPECT_FALSE(QTest::qWaitFor([&] { return typed != probe; }, 1000)) << typed.toStdString();
        typer.noteOutput("\r\n\x1b]777;shell=/bin/bash\x07user@host:~$ ");
        const QByteArray reader = probe + RemoteShellIntegration::silentInputCommand().toUtf8() + '\n';
        ASSERT_TRUE(waitFor([&] { return typed != probe; }));
        EXPECT_EQ(typed, reader);
        EXPECT_FALSE(QTest::qWaitFor([&] { return typed != reader; }, 1500)) << typed.toStdString();
        const QByteArray end = QByteArray(" ") + RemoteShellIntegration::silentInputEnd + '\n';
        if (readerStarts) {
            typer.noteOutput("\x1b]777;\x07");
            // The shell ran what the reader took: its context, then its prompt.
            ASSERT_TRUE(waitFor([&] { return typed.endsWith(end); })) << typed.toStdString();
            const QByteArray report = "\x1b]777;Tidewell;" + nonce.toLatin1() + ';';
            typer.noteOutput(report + "context=2f,,0,,\x07" + report + "end=0\x07" + report + "context=2f,,0,,\x07");
        }
        ASSERT_TRUE(waitFor([&] { return finished; }));
        if (readerStarts) {
            EXPECT_TRUE(typed.contains(nonce.toLatin1()));
            EXPECT_TRUE(typed.contains("_tidewell_remote_emit_context\n" + end + " uptime\n")) << typed.toStdString();
        } else {
            EXPECT_EQ(typed, reader + end + " uptime\n");
        }
    }
}

// What the remote side shows and the user does before the reader line, and what the typer
// types then (each piece followed by a line feed) and says in the tab.
struct BeforeReaderCase {
    const char *description;
    const char *firstOutput;       // what the login shows first
    bool keysBeforeProbe;          // the user types once the terminal is raw
    const char *answer;            // the probe's answer, when the shell gives one
    bool keysBeforeReader;         // the user types after the answer
    std::vector<const char *> expected;  // "probe", "reader", "uptime"
    std::optional<SSHStartupTyper::Skip> skip;
    const char *skippedShell;
};

void PrintTo(const BeforeReaderCase &row, std::ostream *out) { *out << row.description; }

class SSHStartupTyperBeforeReader : public ::testing::TestWithParam<BeforeReaderCase>
{
};

TEST_P(SSHStartupTyperBeforeReader, TypesTheReaderOnlyIntoAShellThatReadsItAndThatNobodyTypedInto)
{
    const BeforeReaderCase &row = GetParam();
    const QString nonce = QStringLiteral("0123456789abcdef0123456789abcdef");
    const SSHConnectionProfile profile = profileWithStartup({QStringLiteral("uptime")});
    QByteArray typed;
    bool finished = false;
    std::optional<std::pair<SSHStartupTyper::Skip, QString>> skipped;
    SSHStartupTyper typer([] { return std::optional<bool>(true); }, [&](const QByteArray &bytes) { typed += bytes; });
    QObject::connect(&typer, &SSHStartupTyper::finished, [&] { finished = true; });
    QObject::connect(&typer, &SSHStartupTyper::integrationSkipped,
                     [&](SSHStartupTyper::Skip reason, const QString &shell) { skipped.emplace(reason, shell); });
    typer.start(RemoteShellIntegration::typedPieces(profile, nonce), nonce.toLatin1(),
                RemoteShellIntegration::bootstrapPieceIndex(profile, nonce),
                RemoteShellIntegration::silentPieceCount(profile, nonce));
    const QByteArray probe = RemoteShellIntegration::shellProbeCommand().toUtf8() + '\n';
    typer.noteOutput(row.firstOutput);
    if (row.keysBeforeProbe)
        typer.noteUserInput("cat > sink\r");
    // A focus report is the terminal's, not a key.
    typer.noteUserInput("\x1b[I");
    if (QTest::qWaitFor([&] { return !typed.isEmpty() || finished; }, 1500) && typed == probe) {
        if (row.keysBeforeReader)
            typer.noteUserInput("cat > sink\r");
        if (*row.answer)
            typer.noteOutput(QByteArray("\r\n\x1b]777;shell=") + row.answer + "\x07$ ");
    }
    const QMap<QString, QByteArray> pieces{
        {QStringLiteral("probe"), probe},
        {QStringLiteral("reader"), RemoteShellIntegration::silentInputCommand().toUtf8() + '\n'},
        {QStringLiteral("uptime"), " uptime\n"}};
    QByteArray expected;
    for (const char *piece : row.expected)
        expected += pieces.value(QString::fromLatin1(piece));
    // Long enough for the next piece of each kind.
    (void)QTest::qWaitFor([&] { return finished || (!expected.isEmpty() && typed.size() > expected.size()); }, 3000);
    EXPECT_EQ(typed, expected) << typed.toStdString();
    ASSERT_EQ(skipped.has_value(), row.skip.has_value());
    if (row.skip) {
        EXPECT_EQ(skipped->first, *row.skip);
        EXPECT_EQ(skipped->second, QString::fromLatin1(row.skippedShell));
        EXPECT_TRUE(finished);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logins, SSHStartupTyperBeforeReader,
    ::testing::Values(
        BeforeReaderCase{"bash", "user@host:~$ ", false, "/bin/bash", false, {"probe", "reader"}, std::nullopt, ""},
        BeforeReaderCase{"dash", "$ ", false, "/usr/bin/dash", false, {"probe", "reader"}, std::nullopt, ""},
        BeforeReaderCase{"fish", "user@host ~> ", false, "/usr/bin/fish", false, {"probe", "uptime"},
                         SSHStartupTyper::Skip::shellNotRead, "fish"},
        BeforeReaderCase{"tcsh", "host:~> ", false, "/bin/tcsh", false, {"probe", "uptime"},
                         SSHStartupTyper::Skip::shellNotRead, "tcsh"},
        BeforeReaderCase{"keys before the probe", "$ ", true, "", false, {}, SSHStartupTyper::Skip::inputFirst, ""},
        BeforeReaderCase{"keys between the probe and the reader", "$ ", false, "/bin/bash", true, {"probe"},
                         SSHStartupTyper::Skip::inputFirst, ""},
        BeforeReaderCase{"a startup file still writing its line", "Loading profile... ", false, "", false, {},
                         std::nullopt, ""}),
    [](const auto &info) {
        std::string name = info.param.description;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(SSHStartupTyper, FinishesAtOnceWithNothingToTypeAndStopsWhenCancelled)
{
    int sent = 0;
    bool finished = false;
    SSHStartupTyper typer([] { return std::optional<bool>(true); }, [&](const QByteArray &) { ++sent; });
    QObject::connect(&typer, &SSHStartupTyper::finished, [&] { finished = true; });
    typer.start({});
    EXPECT_TRUE(finished);
    EXPECT_FALSE(typer.isActive());

    finished = false;
    typer.start({QStringLiteral(" true")});
    typer.cancel();
    QTest::qWait(2 * SSHStartupTyper::pieceSpacingMilliseconds);
    EXPECT_EQ(sent, 0);
    EXPECT_FALSE(finished);
}

}  // namespace
