#include "session/TerminalShellIntegrationParser.h"
#include "ssh/RemoteShellIntegration.h"

#include "PtyProcess.h"
#include "SSHTestPrinters.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace {

namespace R = RemoteShellIntegration;

const QString nonce = QStringLiteral("9f2c41d07ab35e6c88d1204fa3b7c6e5");

TEST(RemoteShellIntegrationTexts, AnnouncementAndScriptCarryTheNonce)
{
    EXPECT_EQ(R::shellAnnouncementCommand(nonce),
              "printf '\\033]777;Tidewell;" + nonce + ";shell=%s\\a' \"$SHELL\"");
    const QString script = R::bootstrapScript(nonce);
    EXPECT_EQ(script.split('\n').size(), 37);
    EXPECT_FALSE(script.endsWith('\n'));
    EXPECT_EQ(script.count(nonce), 2) << "kept in one shell variable, set with allexport off";
    EXPECT_TRUE(script.split('\n').first().contains("_tidewell_remote_nonce=" + nonce));
    EXPECT_FALSE(script.contains("export")) << "the nonce never reaches the environment";
    EXPECT_FALSE(script.contains("@NONCE@"));
    EXPECT_FALSE(script.contains('\t')) << "a tab would trigger completion in an interactive shell";
    EXPECT_FALSE(script.contains('!')) << "history expansion would rewrite the line in bash";
    for (const QString &bad : {QString(), QStringLiteral("a;b"), QStringLiteral("a'b"), QStringLiteral("%s"),
                               QStringLiteral("a b")}) {
        EXPECT_TRUE(R::shellAnnouncementCommand(bad).isEmpty()) << bad.toStdString();
        EXPECT_TRUE(R::bootstrapScript(bad).isEmpty()) << bad.toStdString();
    }
}

// The shell shows one line of the startup text: the reader, which holds no nonce. The
// announcement and the bootstrap go to it, the last of them followed by its end line; the
// profile's startup commands come after, for the user to see.
TEST(RemoteShellIntegrationTexts, TheReaderLineComesFirstAndTakesTheAnnouncementAndTheBootstrap)
{
    SSHConnectionProfile profile;
    profile.startupCommands = {" cd /srv ", "", "ls"};
    const QStringList pieces = R::typedPieces(profile, nonce);
    ASSERT_EQ(pieces.size(), 5);
    EXPECT_EQ(pieces.at(0), R::silentInputCommand());
    EXPECT_TRUE(pieces.at(0).startsWith(' '));
    EXPECT_FALSE(pieces.at(0).contains(nonce));
    EXPECT_FALSE(pieces.at(0).contains('!')) << "history expansion would rewrite the line in bash";
    EXPECT_LE(pieces.at(0).size(), 90);
    EXPECT_EQ(pieces.at(1), " " + R::shellAnnouncementCommand(nonce));
    EXPECT_EQ(pieces.at(2), R::withHistoryBlank(R::bootstrapScript(nonce) + '\n' + R::silentInputEnd));
    EXPECT_EQ(pieces.at(2).split('\n').size(), 38);
    for (const QString &line : pieces.at(2).split('\n'))
        EXPECT_TRUE(line.startsWith(' ')) << line.toStdString();
    EXPECT_EQ(pieces.at(3), " cd /srv");
    EXPECT_EQ(pieces.at(4), " ls");
    EXPECT_EQ(R::bootstrapLines(profile, nonce), QStringList{R::bootstrapScript(nonce)});
    EXPECT_EQ(R::silentPieceCount(profile, nonce), 2);
    EXPECT_EQ(R::bootstrapPieceIndex(profile, nonce), 2);

    // Without a usable nonce nothing is hidden because nothing but the commands is typed.
    EXPECT_EQ(R::typedPieces(profile, QStringLiteral("bad nonce")), (QStringList{" cd /srv", " ls"}));
    EXPECT_EQ(R::silentPieceCount(profile, QStringLiteral("bad nonce")), 0);
    EXPECT_EQ(R::bootstrapPieceIndex(profile, QStringLiteral("bad nonce")), -1);

    profile.remoteShellIntegrationEnabled = false;
    EXPECT_TRUE(R::bootstrapLines(profile, nonce).isEmpty());
    EXPECT_EQ(R::typedPieces(profile, nonce),
              (QStringList{pieces.at(0), pieces.at(1) + "\n " + R::silentInputEnd, " cd /srv", " ls"}));
    EXPECT_EQ(R::silentPieceCount(profile, nonce), 1);
    EXPECT_EQ(R::bootstrapPieceIndex(profile, nonce), -1);
}

// The probe that comes before the reader: no nonce, nothing a shell reads differently, and
// the reader goes only to the shells it is written for.
TEST(RemoteShellIntegrationTexts, TheShellProbeHoldsNoNonceAndPicksTheShellsThatReadTheBootstrap)
{
    const QString probe = R::shellProbeCommand();
    EXPECT_TRUE(probe.startsWith(' '));
    EXPECT_FALSE(probe.contains('!')) << "history expansion in bash and tcsh";
    EXPECT_FALSE(probe.contains(QStringLiteral("Tidewell")));
    EXPECT_FALSE(probe.contains(QStringLiteral("$(")));
    for (const char *shell : {"/bin/bash", "/usr/bin/zsh", "/bin/dash", "/bin/sh", "-bash", "/bin/ash", "zsh"})
        EXPECT_TRUE(R::readsBootstrap(QString::fromLatin1(shell))) << shell;
    for (const char *shell : {"/usr/bin/fish", "/bin/tcsh", "/bin/csh", "/usr/bin/rc", "/usr/bin/elvish", "\"/bin/rc\"",
                              "/bin/ksh", "$SHELL", "", "/usr/bin/nu", "/usr/bin/xonsh"})
        EXPECT_FALSE(R::readsBootstrap(QString::fromLatin1(shell))) << shell;
    EXPECT_EQ(R::shellNameOf(u"\"/usr/bin/fish\""), QStringLiteral("fish"));
    EXPECT_EQ(R::shellNameOf(u"-tcsh"), QStringLiteral("tcsh"));
}

// What a remote shell reports, read back with the session's own parser.
struct Report {
    QString text;  // "shell:/bin/zsh", "start:false", "end:3" or "context"
    TerminalShellReportedContext context;
};

QList<Report> reports(const QByteArray &output)
{
    TerminalShellIntegrationParser parser(nonce.toLatin1());
    QList<Report> result;
    for (const TerminalShellIntegrationEvent &event : parser.feed(output)) {
        switch (event.kind) {
        case TerminalShellIntegrationEvent::Kind::shellDetected: result.append({"shell:" + event.text, {}}); break;
        case TerminalShellIntegrationEvent::Kind::commandStarted: result.append({"start:" + event.text, {}}); break;
        case TerminalShellIntegrationEvent::Kind::commandFinished:
            result.append({"end:" + QString::number(event.exitStatus), {}});
            break;
        case TerminalShellIntegrationEvent::Kind::executionContext: result.append({"context", event.context}); break;
        }
    }
    return result;
}

QStringList texts(const QList<Report> &list)
{
    QStringList result;
    for (const Report &report : list)
        result.append(report.text);
    return result;
}

QString userName()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// One interactive shell per test, started in a folder whose name needs the hex encoding.
class RemoteShellBootstrap : public ::testing::Test
{
protected:
    void start(const char *name, const QStringList &arguments)
    {
        m_shell = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (m_shell.isEmpty())
            GTEST_SKIP() << name << " is not installed";
        m_directory = m_folder.filePath(QStringLiteral("dir, with blanks \u00e9"));
        ASSERT_TRUE(QDir().mkpath(m_directory));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : {"PROMPT_COMMAND", "ENV", "BASH_ENV", "ZDOTDIR", "HISTFILE"})
            environment.remove(QString::fromLatin1(variable));
        environment.insert("HOME", TestEnvironment::home());
        environment.insert("SHELL", m_shell);
        environment.insert("PWD", m_directory);
        environment.insert("PS1", "tw$ ");
        environment.insert("TERM", "xterm");
        environment.insert("LANG", "C.UTF-8");
        m_pty = std::make_unique<PtyProcess>(QStringList{m_shell} + arguments, environment, m_directory);
        ASSERT_TRUE(m_pty->isStarted()) << m_pty->terminal().errorString().toStdString();
    }

    void type(const QString &line) { m_pty->type(line + '\n'); }

    // As the host types it: the reader line, then, once the reader says the echo is off, what
    // it takes.
    void typeStartupText()
    {
        const QStringList pieces = R::typedPieces(SSHConnectionProfile(), nonce);
        const QByteArray marker = QByteArray("\x1b") + R::silentInputMarker + '\a';
        const qsizetype readers = m_pty->output().count(marker);
        type(pieces.first());
        ASSERT_TRUE(m_pty->waitFor([&] { return m_pty->output().count(marker) > readers; }))
            << m_pty->output().toStdString();
        for (const QString &piece : pieces.mid(1))
            type(piece);
    }

    // Types a command that prints a marker and waits for it, and in shells with hooks for the
    // context report after it, by which time the reports of every command before have arrived.
    // The quotes keep the typed echo from matching.
    void finish(bool hooked = true)
    {
        type("echo 'all''-done'");
        ASSERT_TRUE(m_pty->waitForOutput("all-done\r\n")) << m_pty->output().toStdString();
        if (!hooked)
            return;
        const qsizetype marker = m_pty->output().indexOf("all-done\r\n");
        const auto reported = [this, marker] {
            const qsizetype context = m_pty->output().indexOf(";context=", marker);
            return context > 0 && m_pty->output().indexOf('\a', context) > 0;
        };
        ASSERT_TRUE(m_pty->waitFor(reported)) << m_pty->output().toStdString();
    }

    void expectContexts(const QList<Report> &list)
    {
        const TerminalShellReportedContext expected{m_directory, userName(), static_cast<qint64>(getuid()),
                                                    QSysInfo::machineHostName(), m_shell};
        int contexts = 0;
        for (const Report &report : list) {
            if (report.text == "context") {
                ++contexts;
                EXPECT_EQ(report.context, expected);
            }
        }
        EXPECT_GT(contexts, 0);
    }

    QTemporaryDir m_folder;
    QString m_shell;
    QString m_directory;
    std::unique_ptr<PtyProcess> m_pty;
};

TEST_F(RemoteShellBootstrap, BashReportsEndStatusesAndContexts)
{
    start("bash", {"--norc", "--noprofile", "-i"});
    typeStartupText();
    type("false");
    type("(exit 3)");
    finish();
    const QList<Report> list = reports(m_pty->output());
    // The shell runs what the reader took as one command: the script's last line reports the
    // context, then the first prompt has its hook.
    EXPECT_EQ(texts(list), (QStringList{"shell:" + m_shell, "context", "end:0", "context", "end:1", "context", "end:3",
                                        "context", "end:0", "context"}))
        << m_pty->output().toStdString();
    expectContexts(list);
}

TEST_F(RemoteShellBootstrap, ZshReportsStartsInHexEndStatusesAndContexts)
{
    start("zsh", {"-f", "-i"});
    typeStartupText();
    type("false");
    type("echo \"a b\" 'c'; (exit 3)");
    finish();
    const QList<Report> list = reports(m_pty->output());
    // The script's own last line is no command of the user's: it reports its context only.
    EXPECT_EQ(texts(list), (QStringList{"shell:" + m_shell, "context", "end:0", "context",
                                        "start:false", "end:1", "context",
                                        "start:echo \"a b\" 'c'; (exit 3)", "end:3", "context",
                                        "start:echo 'all''-done'", "end:0", "context"}))
        << m_pty->output().toStdString();
    expectContexts(list);
}

TEST_F(RemoteShellBootstrap, DashGetsOnlyTheContextAndNoErrors)
{
    start("dash", {"-i"});
    typeStartupText();
    type("false");
    finish(false);
    const QList<Report> list = reports(m_pty->output());
    EXPECT_EQ(texts(list), (QStringList{"shell:" + m_shell, "context"})) << m_pty->output().toStdString();
    expectContexts(list);
    EXPECT_FALSE(m_pty->output().contains("rror")) << m_pty->output().toStdString();
}

TEST_F(RemoteShellBootstrap, BashTypedTwiceKeepsOneHookAndTheStatus)
{
    start("bash", {"--norc", "--noprofile", "-i"});
    type("PROMPT_COMMAND=true");
    typeStartupText();
    typeStartupText();
    type("false");
    type("echo \"status=$? hook=[$PROMPT_COMMAND]\"");
    ASSERT_TRUE(m_pty->waitForOutput("status=1 hook=[_tidewell_remote_prompt_command;true]"))
        << m_pty->output().toStdString();
    finish();
    EXPECT_EQ(texts(reports(m_pty->output())).count("end:1"), 1);
}

TEST_F(RemoteShellBootstrap, ZshTypedTwiceKeepsOneHookFirstAndTheStatus)
{
    start("zsh", {"-f", "-i"});
    type("mine() { : }; preexec_functions=(mine); precmd_functions=(mine)");
    typeStartupText();
    typeStartupText();
    type("false");
    type("echo \"status=$? pre=[$preexec_functions] cmd=[$precmd_functions]\"");
    ASSERT_TRUE(m_pty->waitForOutput("status=1 pre=[_tidewell_remote_preexec mine] cmd=[_tidewell_remote_precmd mine]"))
        << m_pty->output().toStdString();
    finish();
    const QStringList list = texts(reports(m_pty->output()));
    EXPECT_EQ(list.count("end:1"), 1);
    EXPECT_EQ(list.count("start:false"), 1);
}

}  // namespace
