#include "host/TerminalShellIntegrationFiles.h"

#include "BlockExpectations.h"
#include "LiveLocalShell.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

TerminalProfile shellProfile(const QString &shell)
{
    TerminalProfile profile;
    profile.shell = *fromRawValue<ProfileShellKind>(shell);
    return profile;
}

QMap<QString, QString> parseEnvironment(const QByteArray &text)
{
    QMap<QString, QString> environment;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            environment.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return environment;
}

QString processArguments(qint64 pid)
{
    QProcess ps;
    ps.start(QStringLiteral("ps"), {QStringLiteral("-o"), QStringLiteral("args="), QStringLiteral("-p"), QString::number(pid)});
    ps.waitForFinished(60000);
    return QString::fromUtf8(ps.readAllStandardOutput()).trimmed();
}

using Lifecycle = TerminalCommandLifecycleState;

class LiveShell : public ::testing::TestWithParam<const char *>
{
protected:
    QString shell() const { return QString::fromLatin1(GetParam()); }
};

TEST_P(LiveShell, SeesTheLaunchArgumentsAndEnvironment)
{
    TemporaryHome home;
    home.set(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    LiveLocalShell live(home, shellProfile(shell()));
    ASSERT_TRUE(live.started());
    ASSERT_TRUE(live.waitForPrompt());

    const QString expectedArguments = shell() == QLatin1String("bash")
                                          ? "bash --rcfile " + live.descriptor().args.at(1) + " -i"
                                      : shell() == QLatin1String("fish") ? "-fish -C " + live.descriptor().args.at(1)
                                                                         : QStringLiteral("-zsh");
    EXPECT_EQ(processArguments(live.processId()), expectedArguments);

    ASSERT_TRUE(live.runCommand("env > ~/env.txt"));
    const QMap<QString, QString> seen = parseEnvironment(home.read(QStringLiteral("env.txt")));
    EXPECT_EQ(seen.value("TERM"), "xterm-256color");
    EXPECT_EQ(seen.value("LANG"), "C.UTF-8");
    EXPECT_EQ(seen.value("COLORTERM"), "truecolor");
    EXPECT_EQ(seen.value("TERM_PROGRAM"), "Tidewell");
    EXPECT_EQ(seen.value("LC_TERMINAL"), "Tidewell");
    EXPECT_EQ(seen.value("TIDEWELL_TERMINAL"), "1");
    EXPECT_EQ(seen.value("TIDEWELL_GRAPHICS_PROTOCOLS", "(absent)"), "kitty,iterm2,sixel");
    EXPECT_EQ(seen.value("SHELL"), live.descriptor().executable);
    EXPECT_EQ(seen.value("TIDEWELL_SHELL_INTEGRATION"), shell());
    // Programs the user runs get the real cache folder back; the private one was for startup.
    EXPECT_EQ(seen.value("XDG_CACHE_HOME"), home.cache());
    EXPECT_EQ(seen.value("TIDEWELL_ORIGINAL_XDG_CACHE_HOME"), home.cache());
    EXPECT_EQ(live.session.shellName(), shell());
}

TEST_P(LiveShell, ReportsFailuresSuccessesAndAnInterrupt)
{
    TemporaryHome home;
    LiveLocalShell live(home, shellProfile(shell()));
    ASSERT_TRUE(live.started());
    ASSERT_TRUE(live.waitForPrompt());

    // A line that is only a subshell runs nothing bash's DEBUG trap sees, so bash reports no
    // start for it (the typed line stands for it); fish has no such syntax.
    const QByteArray exit3 = shell() == QLatin1String("zsh") ? "(exit 3)" : "sh -c 'exit 3'";
    ASSERT_TRUE(live.runCommand("ls /nonexistent"));
    ASSERT_TRUE(live.runCommand("true"));
    ASSERT_TRUE(live.runCommand(exit3));
    live.type("sleep 30\r");
    ASSERT_TRUE(live.waitFor([&] {
        const auto &blocks = live.session.commandBlocks();
        return blocks.size() == 4 && blocks.last().commandStartSource == TerminalCommandStartSource::shellIntegration
               && live.foregroundProgram() == QLatin1String("sleep");
    }));
    const int prompts = live.prompts();
    live.type("\x03");
    ASSERT_TRUE(live.waitFor([&] { return live.prompts() > prompts; })) << "no prompt after the interrupt";

    const QList<TerminalCommandBlock> &blocks = live.session.commandBlocks();
    // Every shell reports its starts, bash included.
    expectBlocks(blocks, {{"ls /nonexistent", Lifecycle::failed, 2},
                          {"true", Lifecycle::succeeded, 0},
                          {QString::fromLatin1(exit3), Lifecycle::failed, 3},
                          {"sleep 30", Lifecycle::interrupted, 130}});
    ASSERT_FALSE(blocks.isEmpty());
    EXPECT_TRUE(blocks.first().outputTail.contains(QLatin1String("No such file or directory")));
    EXPECT_EQ(live.session.currentDirectory(), home.path());
}

// The user's opt-out: zsh and bash still say where they are once, fish says nothing, and an
// empty value opts fish out too (fish asks whether it is set at all).
TEST_P(LiveShell, HonoursTheUsersOptOut)
{
    const bool fish = shell() == QLatin1String("fish");
    // Texts only the shell's arithmetic produces, never the echo of the typed line.
    const QByteArray first = fish ? "echo A(math 1+1)B\r" : "echo A$((1+1))B\r";
    const QByteArray second = fish ? "echo C(math 2+1)D\r" : "echo C$((2+1))D\r";
    for (const QString &value : {QStringLiteral("1"), QString()}) {
        SCOPED_TRACE(value.isEmpty() ? "empty" : "1");
        TemporaryHome home;
        TerminalProfile profile = shellProfile(shell());
        profile.promptStyle = PromptStyle::minimal;
        home.set(QStringLiteral("TIDEWELL_DISABLE_SHELL_INTEGRATION"), value);
        LiveLocalShell live(home, profile);
        ASSERT_TRUE(live.started());
        live.type(first);
        ASSERT_TRUE(live.waitFor([&] { return live.output.contains("A2B"); }));
        // The first line's end report, when there is one, comes before the second's output.
        live.type(second);
        ASSERT_TRUE(live.waitFor([&] { return live.output.contains("C3D"); }));
        const QByteArray output = live.output.left(live.output.indexOf("C3D"));
        const bool integrated = value.isEmpty() && !fish;
        EXPECT_EQ(output.contains("]777;Tidewell;"), !fish);
        EXPECT_EQ(output.contains(";end=0"), integrated);
        EXPECT_EQ(output.contains(";start="), integrated);
        // The prompt preset belongs to the integration.
        EXPECT_EQ(output.contains("\xe2\x9d\xaf "), integrated);
    }
}

// Each shell runs the user's own startup files, once.
TEST_P(LiveShell, RunsTheUsersOwnStartupFilesOnce)
{
    TemporaryHome home;
    const QByteArray count = "echo x >> ~/loaded-";
    if (shell() == QLatin1String("zsh")) {
        // A .zshenv that moves ZDOTDIR, as XDG-minded setups do; the files there must run.
        home.write(QStringLiteral(".zshenv"), count + "zshenv\nZDOTDIR=$HOME/.config/zsh\n");
        home.write(QStringLiteral(".config/zsh/.zshrc"), count + "zshrc-$(basename $ZDOTDIR)\nalias hello='echo hello-alias'\n");
        home.write(QStringLiteral(".config/zsh/.zlogin"), count + "zlogin\n");
    } else if (shell() == QLatin1String("bash")) {
        home.write(QStringLiteral(".profile"), count + "profile\n. ~/.bashrc\n");
        home.write(QStringLiteral(".bashrc"), count + "bashrc\nalias hello='echo hello-alias'\n");
    } else {
        home.write(QStringLiteral(".config/fish/config.fish"), count + "config\nalias hello='echo hello-alias'\n");
    }
    LiveLocalShell live(home, shellProfile(shell()));
    ASSERT_TRUE(live.started());
    ASSERT_TRUE(live.waitForPrompt());
    ASSERT_TRUE(live.runCommand("hello > ~/hello.txt"));
    EXPECT_EQ(home.read(QStringLiteral("hello.txt")), "hello-alias\n");
    // A nested interactive bash does not read the user's files a second time through ours.
    if (shell() == QLatin1String("bash")) {
        ASSERT_TRUE(live.runCommand("bash --rcfile " + live.descriptor().args.at(1).toUtf8() + " -ic true"));
    }

    QStringList loaded;
    for (const QString &name : QDir(home.path()).entryList({QStringLiteral("loaded-*")}, QDir::Files))
        loaded.append(name + QLatin1Char('=') + QString::number(home.read(name).count('x')));
    const QStringList expected = shell() == QLatin1String("zsh")  ? QStringList{"loaded-zlogin=1", "loaded-zshenv=1", "loaded-zshrc-zsh=1"}
                                 : shell() == QLatin1String("bash") ? QStringList{"loaded-bashrc=1", "loaded-profile=1"}
                                                                    : QStringList{"loaded-config=1"};
    EXPECT_EQ(loaded, expected);
}

// The nonce that vouches for the shell's reports is no program's business: the commands the
// user runs never find it in their environment, nor do those the user's startup files run
// (fish gets to its file only after config.fish), nor the shell's start environment.
TEST_P(LiveShell, ChildrenNeverSeeTheNonce)
{
    TemporaryHome home;
    const QByteArray dump = "env > ~/startup-env.txt\n";
    if (shell() == QLatin1String("zsh"))
        home.write(QStringLiteral(".zshenv"), dump);
    else if (shell() == QLatin1String("bash"))
        home.write(QStringLiteral(".bashrc"), dump);
    LiveLocalShell live(home, shellProfile(shell()));
    ASSERT_TRUE(live.started());
    ASSERT_TRUE(live.waitForPrompt());
    ASSERT_TRUE(live.runCommand("env > ~/env.txt; sh -c 'env' > ~/grandchild-env.txt"));
    const QByteArray nonce = live.session.shellIntegrationNonce();
    ASSERT_FALSE(nonce.isEmpty());
    QStringList files{QStringLiteral("env.txt"), QStringLiteral("grandchild-env.txt")};
    if (shell() != QLatin1String("fish"))
        files.append(QStringLiteral("startup-env.txt"));
    for (const QString &file : files) {
        const QByteArray environment = home.read(file);
        EXPECT_TRUE(environment.contains("TIDEWELL_SHELL_INTEGRATION=")) << file.toStdString();
        EXPECT_FALSE(environment.contains(nonce)) << file.toStdString();
        EXPECT_FALSE(environment.contains("NONCE")) << file.toStdString();
    }
    EXPECT_TRUE(live.output.contains("]777;Tidewell;" + nonce + ";end=0")) << "the reports still carry it";
    // Nor is it in the shell's own start environment, which any program of the user can read,
    // and the file that handed it over is gone.
    QFile start(QStringLiteral("/proc/%1/environ").arg(live.processId()));
    ASSERT_TRUE(start.open(QIODevice::ReadOnly));
    EXPECT_FALSE(start.readAll().contains(nonce));
    ASSERT_TRUE(live.descriptor().nonceFile);
    EXPECT_FALSE(QFile::exists(*live.descriptor().nonceFile));
}

// A prompt costs no process: the reports are built with the shells' builtins. Traced with
// strace while the user presses Return and runs builtins (the prompt style keeps the shell's
// own default prompt, which may ask version control, out of it).
TEST_P(LiveShell, PromptsAndBuiltinCommandsStartNoProcess)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace comes with scripts/install-deps";
    TemporaryHome home;
    // fish makes completions from the man pages in the background on its first start.
    home.write(QStringLiteral(".local/share/fish/generated_completions/.keep"), {});
    TerminalProfile profile = shellProfile(shell());
    profile.promptStyle = PromptStyle::minimal;
    LiveLocalShell live(home, profile);
    ASSERT_TRUE(live.started());
    ASSERT_TRUE(live.waitForPrompt());
    const QByteArray prompt = "\xe2\x9d\xaf ";  // the minimal style's prompt ends so
    const auto enter = [&](const QByteArray &line) {
        const qsizetype before = live.output.count(prompt);
        live.type(line + "\r");
        return live.waitFor([&] { return live.output.count(prompt) > before && live.atPrompt(); });
    };
    // What a shell does once on its first prompts (fish loads its interactive set-up) is over.
    ASSERT_TRUE(enter("true"));
    ASSERT_TRUE(enter("true"));

    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("trace"));
    QProcess tracer;
    tracer.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray said;
    QObject::connect(&tracer, &QProcess::readyRead, [&] { said += tracer.readAll(); });
    tracer.start(strace, {QStringLiteral("-f"), QStringLiteral("-e"), QStringLiteral("trace=clone,clone3,fork,vfork,execve"),
                          QStringLiteral("-o"), log, QStringLiteral("-p"), QString::number(live.processId())});
    ASSERT_TRUE(live.waitFor([&] { return said.contains("attached"); })) << said.constData();

    for (const QByteArray line : {"", "", "true", "cd /", "cd ~", "true # a comment", ""})
        ASSERT_TRUE(enter(line)) << line.constData();
    tracer.terminate();  // strace lets go of the shell
    ASSERT_TRUE(tracer.waitForFinished(60000));

    QFile trace(log);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    QByteArrayList started;
    for (const QByteArray &call : trace.readAll().split('\n')) {
        const bool process = call.contains("execve(") || call.contains("fork(")
                             || ((call.contains("clone(") || call.contains("clone3(")) && !call.contains("CLONE_THREAD"));
        if (process)
            started.append(call);
    }
    EXPECT_TRUE(started.isEmpty()) << started.join('\n').constData();
}

INSTANTIATE_TEST_SUITE_P(Shells, LiveShell, ::testing::Values("zsh", "bash", "fish"),
                         [](const auto &info) { return std::string(info.param); });

// A prompt command of the user's that ends in ";" (as a version manager's set-up leaves it): the
// hooks go after it without a second one, so bash runs the prompt command, and its own, and
// reports each command.
TEST(LiveBash, APromptCommandEndingInASemicolonKeepsItsReports)
{
    TemporaryHome home;
    home.write(QStringLiteral(".bashrc"), "PROMPT_COMMAND='echo x >> ~/prompted; '\n");
    LiveLocalShell live(home, shellProfile(QStringLiteral("bash")));
    ASSERT_TRUE(live.started());
    ASSERT_TRUE(live.waitForPrompt()) << live.output.toStdString();
    ASSERT_TRUE(live.runCommand("false")) << live.output.toStdString();
    expectBlocks(live.session.commandBlocks(), {{"false", Lifecycle::failed, 1}});
    EXPECT_FALSE(live.output.contains("syntax error")) << live.output.toStdString();
    EXPECT_GE(home.read(QStringLiteral("prompted")).count('x'), 2);
}

}  // namespace
