// A tab's host with real shells behind real key events, as the window shows it.
#include "BlockExpectations.h"
#include "HostedTab.h"

#include "session/TerminalWorkspace.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

using Lifecycle = TerminalCommandLifecycleState;

QByteArray readHomeFile(const QString &name)
{
    QFile file(QDir::homePath() + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class HostedShell : public ::testing::TestWithParam<const char *>
{
protected:
    QString shell() const { return QString::fromLatin1(GetParam()); }
};

TEST_P(HostedShell, TypedCommandsBecomeBlocksAndCtrlCInterrupts)
{
    HostedTab tab(localShell(shell()));
    ASSERT_TRUE(tab.waitForPrompt());
    EXPECT_EQ(tab.session->state(), TerminalSession::State::running());
    EXPECT_EQ(tab.session->shellName(), shell());

    ASSERT_TRUE(tab.run(QStringLiteral("ls /nonexistent")));
    ASSERT_TRUE(tab.run(QStringLiteral("true")));
    tab.type(QStringLiteral("sleep 30"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.pty().foregroundProcessName() == QLatin1String("sleep"); }));
    tab.press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return tab.atPrompt() && tab.session->commandBlocks().size() == 3; }));

    const QList<TerminalCommandBlock> &blocks = tab.session->commandBlocks();
    expectBlocks(blocks, {{"ls /nonexistent", Lifecycle::failed, 2},
                          {"true", Lifecycle::succeeded, 0},
                          {"sleep 30", Lifecycle::interrupted, 130}});
    EXPECT_TRUE(blocks.first().outputTail.contains(QLatin1String("No such file or directory")));
}

// The shell sees the view's grid, and a window resized in steps sends it one size change,
// with the final size, once the size holds.
TEST_P(HostedShell, TheShellSeesTheViewsSizeAndOneChangePerResize)
{
    HostedTab tab(localShell(shell()));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(QStringLiteral("stty size > ~/size-") + shell()));
    EXPECT_EQ(readHomeFile("size-" + shell()).trimmed(),
              QByteArray::number(tab.view()->rows()) + ' ' + QByteArray::number(tab.view()->columns()));

    // A program that writes the size it sees on every SIGWINCH.
    const QString log = "winch-" + shell();
    QFile script(QDir::homePath() + QStringLiteral("/winch.py"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("import os, signal, sys\n"
                 "def note(*_):\n"
                 "    with open(sys.argv[1], 'a') as log:\n"
                 "        log.write('%d %d\\n' % os.get_terminal_size()[::-1])\n"
                 "signal.signal(signal.SIGWINCH, note)\n"
                 "open(sys.argv[1] + '-ready', 'w').close()\n"
                 "while True:\n"
                 "    signal.pause()\n");
    script.close();
    tab.type("python3 ~/winch.py ~/" + log);
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(QDir::homePath() + "/" + log + "-ready"); }));
    for (const int width : {500, 560, 610, 650})
        tab.hostView->resize(width, 300);
    const QByteArray finalSize = QByteArray::number(tab.view()->rows()) + ' ' + QByteArray::number(tab.view()->columns());
    ASSERT_TRUE(waitFor([&] { return readHomeFile(log).contains(finalSize); })) << readHomeFile(log).toStdString();
    // Time enough for any further change to arrive: there is none.
    QTest::qWait(2 * terminal::LocalProcessTerminalView::resizeSettleMs);
    EXPECT_EQ(readHomeFile(log), finalSize + '\n');
    tab.press(Qt::Key_C, Qt::ControlModifier);
}

// A shell slow to reach its prompt (a slow startup file, a busy machine) and a first startup
// line that reads its input: each line is typed once the shell has run the one before and
// waits at its prompt, so the second is neither the first one's answer nor part of its output.
TEST_P(HostedShell, TypesStartupLinesOnceTheShellWaitsAtItsPrompt)
{
    QDir::home().mkpath(QStringLiteral(".config/fish"));
    const QString startupFile = shell() == QLatin1String("bash") ? QStringLiteral(".bashrc")
                                : shell() == QLatin1String("zsh") ? QStringLiteral(".zshrc")
                                                                  : QStringLiteral(".config/fish/config.fish");
    const HomeFile slowStart(startupFile, "sleep 1\n");
    TerminalProfile profile;
    profile.shell = *fromRawValue<ProfileShellKind>(shell());
    profile.startupCommands = {QStringLiteral("echo ask\"\"ing; read answer"), QStringLiteral("echo \"got-$answer\"")};
    HostedTab tab(TerminalLaunchConfiguration::localShell(std::nullopt, profile));

    ASSERT_TRUE(waitFor([&] {
        return tab.controller()->visibleScreenText().split(QLatin1Char('\n')).contains(QStringLiteral("asking"));
    })) << tab.controller()->visibleScreenText().toStdString();
    tab.type(QStringLiteral("xyz"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.completed == 2 && tab.atPrompt(); }))
        << tab.controller()->visibleScreenText().toStdString();
    const QList<TerminalCommandBlock> &blocks = tab.session->commandBlocks();
    expectBlocks(blocks, {{"echo ask\"\"ing; read answer", Lifecycle::succeeded, 0},
                          {"echo \"got-$answer\"", Lifecycle::succeeded, 0}});
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_TRUE(blocks.at(1).outputTail.contains(QStringLiteral("got-xyz"))) << blocks.at(1).outputTail.toStdString();
    EXPECT_FALSE(blocks.at(0).outputTail.contains(QStringLiteral("got-"))) << blocks.at(0).outputTail.toStdString();
}

// A command that floods: its output is read on the view's output thread, and the shell's
// reports around it still mark exactly where it began and ended.
TEST_P(HostedShell, AFloodingCommandGetsExactlyItsOutput)
{
    HostedTab tab(localShell(shell()));
    ASSERT_TRUE(tab.waitForPrompt());
    const int lines = 300000;
    ASSERT_TRUE(tab.run(QStringLiteral("seq 1 %1; echo end-of-flood").arg(lines)));
    ASSERT_TRUE(tab.run(QStringLiteral("echo after-the-flood")));
    const QList<TerminalCommandBlock> &blocks = tab.session->commandBlocks();
    ASSERT_EQ(blocks.size(), 2);
    expectBlocks(blocks, {{"seq 1 300000; echo end-of-flood", Lifecycle::succeeded, 0},
                          {"echo after-the-flood", Lifecycle::succeeded, 0}});
    // zsh may mark a missing line end with a line of blanks of its own before its report.
    const QString flooded = blocks.at(0).outputTail.trimmed();
    EXPECT_TRUE(flooded.endsWith(QStringLiteral("299999\n300000\nend-of-flood"))) << flooded.right(200).toStdString();
    EXPECT_FALSE(flooded.contains(QStringLiteral("after-the-flood")));
    qint64 characters = QByteArrayLiteral("end-of-flood\n").size();
    for (int i = 1; i <= lines; ++i)
        characters += QByteArray::number(i).size() + 1;
    // Every character of it was counted, and nothing of the prompt around it.
    EXPECT_GE(blocks.at(0).outputCharacterCount, characters);
    EXPECT_LE(blocks.at(0).outputCharacterCount, characters + tab.view()->columns() + 8);
    EXPECT_EQ(blocks.at(1).outputTail.trimmed(), QStringLiteral("after-the-flood"));
    // The output snapshots trailed the flood while it ran; the last one has all of it.
    EXPECT_TRUE(waitFor([&] { return tab.session->historySearchSnapshot().contains(QStringLiteral("after-the-flood")); }));
}

// Each block keeps what its command printed, whole and as the screen shows it, in every shell:
// what a shell draws around its prompt is no part of it, and the count says nothing is missing.
TEST_P(HostedShell, ABlockKeepsWhatItsCommandPrinted)
{
    HostedTab tab(localShell(shell()));
    ASSERT_TRUE(tab.waitForPrompt());
    const QList<std::pair<QString, QString>> commands{
        {"echo a; echo two", "a\ntwo\n"},
        {"pwd", QDir::homePath() + "\n"},
        {"printf abc", "abc"},
        {"printf '50%%\\r100%%\\n'", "100%\n"},
    };
    for (const auto &[command, output] : commands)
        ASSERT_TRUE(tab.run(command)) << command.toStdString();
    const QList<TerminalCommandBlock> &blocks = tab.session->commandBlocks();
    ASSERT_EQ(blocks.size(), commands.size());
    for (qsizetype i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(commands.at(i).first.toStdString());
        EXPECT_EQ(blocks.at(i).outputTail.toStdString(), commands.at(i).second.toStdString());
        EXPECT_EQ(blocks.at(i).outputCharacterCount, commands.at(i).second.size());
    }
}

// The window's thread may be busy for a while (a long layout, a slow paint): a flood goes on
// meanwhile, read and parsed beside it, rather than the program being held back until the
// window comes back. Afterwards all of it is on the screen and in its block.
TEST(HostedTab, AFloodGoesOnWhileTheWindowIsBusy)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(waitFor([&] { return !tab.controller()->isStartupCoverShown(); }));
    // Far more than the terminal and its reader hold while nothing takes the output on.
    QByteArray text;
    const int lines = 400000;
    for (int i = 1; i <= lines; ++i)
        text += "line " + QByteArray::number(i) + '\n';
    const HomeFile flood(QStringLiteral("flood.txt"), text);
    const HomeFile done(QStringLiteral("flood-done"), {});
    QFile::remove(done.path());
    tab.type(QStringLiteral("cat ~/flood.txt; touch ~/flood-done"));
    tab.press(Qt::Key_Return);
    // Busy: this thread handles no events until the shell has written it all.
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!QFile::exists(done.path()) && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(QFile::exists(done.path())) << "cat was held back while the window was busy";
    ASSERT_TRUE(waitFor([&] { return tab.completed == 1 && tab.atPrompt(); }));
    const QList<TerminalCommandBlock> &blocks = tab.session->commandBlocks();
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_TRUE(blocks.at(0).outputTail.trimmed().endsWith(QStringLiteral("line 399999\nline 400000")))
        << blocks.at(0).outputTail.right(200).toStdString();
    EXPECT_TRUE(waitFor([&] { return tab.controller()->visibleScreenText().contains(QStringLiteral("line 400000")); }));
}

// A tab whose engine is busy for long (here another thread holds it, as a long piece of a
// picture flood would) never holds the window: its output snapshot, due meanwhile, does not
// wait for the engine, and a command typed into another tab is echoed, run and painted. The
// snapshot is taken once the engine is free.
TEST(HostedTab, ATabWhoseEngineIsBusyNeverHoldsTheWindow)
{
    HostedTab busy(localShell(QStringLiteral("bash")));
    HostedTab shown(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(busy.waitForPrompt() && shown.waitForPrompt());
    busy.window.hide();

    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool release = false;
    std::thread holder;
    const std::function<void()> committed = busy.view()->onProcessOutputCommitted;
    busy.view()->onProcessOutputCommitted = [&] {
        committed();
        // The output is in: from here on its snapshot is due, and the engine is held.
        if (holder.joinable() || !busy.view()->visibleText().contains(QStringLiteral("marker-42")))
            return;
        holder = std::thread([&] {
            busy.view()->readEngineAsItStands([&](const terminal::TerminalEmulator &) {
                std::unique_lock lock(mutex);
                holding = true;
                changed.notify_all();
                changed.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
                holding = false;
            });
        });
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    };
    // Quiet for a second first, so the snapshot is due at once.
    busy.type(QStringLiteral("sleep 1; echo marker-$((6*7)); sleep 100"));
    busy.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return holder.joinable(); }));

    bool painted = false;
    QObject::connect(shown.view(), &terminal::TerminalView::framePainted, shown.view(),
                     [&] { painted = shown.view()->visibleText().contains(QStringLiteral("painted-42")); });
    shown.type(QStringLiteral("echo painted-$((6*7))"));
    shown.press(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return painted; }));
    {
        const std::lock_guard lock(mutex);
        EXPECT_TRUE(holding) << "the window waited for the busy tab's engine";
        release = true;
    }
    changed.notify_all();
    holder.join();
    EXPECT_TRUE(waitFor([&] { return busy.session->historySearchSnapshot().contains(QStringLiteral("marker-42")); }));
}

// A program that switches on the keyboard protocol, mouse reporting and the other input
// modes and ends without switching them off (here a file shown with cat) leaves the keys as
// they were once the shell reports its prompt: Return, Ctrl-C and a typed command reach the
// shell as keys. What the shell sets for itself after its report (bracketed paste) stays.
TEST_P(HostedShell, InputModesAProgramLeftBehindEndAtThePrompt)
{
    HostedTab tab(localShell(shell()));
    ASSERT_TRUE(tab.waitForPrompt());
    const HomeFile modes(QStringLiteral("input-modes.txt"),
                         "\x1b[=11;1u\x1b[?1h\x1b=\x1b[?1000h\x1b[?1006h\x1b[?1004hmodes set\n");
    ASSERT_TRUE(tab.run(QStringLiteral("cat ~/input-modes.txt")));
    ASSERT_TRUE(tab.run(QStringLiteral("echo typed-4''2")));
    tab.type(QStringLiteral("sleep 30"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.pty().foregroundProcessName() == QLatin1String("sleep"); }));
    tab.press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return tab.atPrompt() && tab.session->commandBlocks().size() == 3; }));
    expectBlocks(tab.session->commandBlocks(), {{"cat ~/input-modes.txt", Lifecycle::succeeded, 0},
                                                {"echo typed-4''2", Lifecycle::succeeded, 0},
                                                {"sleep 30", Lifecycle::interrupted, 130}});
    EXPECT_EQ(tab.session->commandBlocks().at(1).outputTail.trimmed(), QStringLiteral("typed-42"));

    const terminal::TerminalModes &now = tab.view()->emulator().modes();
    EXPECT_EQ(now.keyboardFlags, 0);
    EXPECT_EQ(now.mouseTracking, terminal::MouseTracking::None);
    EXPECT_EQ(now.mouseEncoding, terminal::MouseEncoding::Default);
    EXPECT_TRUE(waitFor([&] { return tab.view()->emulator().modes().bracketedPaste; })) << "the shell's own";
}

// A program that leaves newline mode and the Backspace mode on (a file shown with cat) does not
// change what Return and Backspace send once the shell reports its prompt: a command reading
// the raw keys gets CR and DEL, as a password prompt or `read` expects.
TEST_P(HostedShell, ReturnAndBackspaceSendTheirOwnBytesAgainAtThePrompt)
{
    HostedTab tab(localShell(shell()));
    ASSERT_TRUE(tab.waitForPrompt());
    const HomeFile modes(QStringLiteral("key-modes.txt"), "\x1b[20h\x1b[?67hkey modes set\n");
    ASSERT_TRUE(tab.run(QStringLiteral("cat ~/key-modes.txt")));
    tab.type(QStringLiteral("stty raw -echo; head -c 3 | od -An -c; stty sane"));
    tab.press(Qt::Key_Return);
    // The command has the terminal raw: the shell is no longer in front.
    ASSERT_TRUE(waitFor([&] {
        const auto modes = tab.pty().terminalModes();
        return modes && !modes->canonical && tab.pty().foregroundProcessGroup() != tab.pty().processId();
    }));
    tab.type(QStringLiteral("a"));
    tab.press(Qt::Key_Return);
    tab.press(Qt::Key_Backspace);
    ASSERT_TRUE(waitFor([&] { return tab.atPrompt() && tab.view()->visibleText().contains(QStringLiteral(" a  \\r")); }))
        << tab.view()->visibleText().toStdString();
    EXPECT_TRUE(tab.view()->visibleText().contains(QStringLiteral(" a  \\r 177"))) << tab.view()->visibleText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shells, HostedShell, ::testing::Values("zsh", "bash", "fish"),
                         [](const auto &info) { return std::string(info.param); });

TEST(HostedTab, ATitleWrittenInTwoPiecesReachesTheTab)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    ASSERT_TRUE(tab.run(QStringLiteral("printf '\\033]2;tide'; sleep 0.5; printf 'well\\007'")));
    EXPECT_EQ(tab.session->title(), QStringLiteral("tidewell"));
}

// A directory report (OSC 7) moves the tab only when it names this machine: no host,
// localhost or its own name. A file shown with cat that names another host moves nothing.
TEST(HostedTab, ADirectoryReportOfAnotherHostLeavesTheTabWhereItIs)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    const std::optional<QString> start = tab.session->currentDirectory();
    ASSERT_NE(start, QStringLiteral("/usr/share"));
    QStringList titles;
    QObject::connect(tab.session.get(), &TerminalSession::titleChanged, [&] { titles.append(tab.session->title()); });
    struct Case {
        QString host;
        bool moves;
    };
    const QList<Case> cases{{QStringLiteral("evil.example"), false},
                            {QString(), true},
                            {QStringLiteral("localhost"), true},
                            {QSysInfo::machineHostName(), true}};
    int shown = 0;
    for (const Case &row : cases) {
        SCOPED_TRACE(row.host.toStdString());
        // The title after the report says it has been read; the second cat keeps the shell
        // from reporting where it really is until Ctrl-D.
        const QString marker = QStringLiteral("report-%1").arg(++shown);
        const HomeFile report(QStringLiteral("report.txt"),
                              "\x1b]7;file://" + row.host.toUtf8() + "/usr/share\a\x1b]2;" + marker.toUtf8() + "\a");
        tab.type(QStringLiteral("cat ~/report.txt; cat"));
        tab.press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return titles.contains(marker); }));
        EXPECT_EQ(tab.session->currentDirectory(), row.moves ? QStringLiteral("/usr/share") : start);
        tab.press(Qt::Key_D, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return tab.atPrompt() && tab.session->currentDirectory() == start; }));
    }
}

TEST(HostedTab, AKilledShellEndsTheTabsProcessState)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    tab.type(QStringLiteral("sleep 30"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.pty().foregroundProcessName() == QLatin1String("sleep"); }));
    ::kill(pid_t(tab.pty().processId()), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; }));
    EXPECT_EQ(tab.session->state(), TerminalSession::State::exitedWith(128 + SIGKILL));
    EXPECT_FALSE(tab.session->isProcessRunning());
    // The running command ended with the process.
    ASSERT_FALSE(tab.session->commandBlocks().isEmpty());
    EXPECT_EQ(tab.session->commandBlocks().last().completionSource, TerminalCommandCompletionSource::processExit);
}

TEST(HostedTab, ClosingATabLeavesNoProcessBehind)
{
    TestPreferences settings;
    TerminalWorkspace workspace(TerminalHostController::factory(), nullptr);
    TerminalSession *session = workspace.selectedSession();
    ASSERT_NE(session, nullptr);
    QWidget window;
    window.resize(720, 480);
    auto *hostView = new TerminalHostView(session, &settings.preferences, true, &window);
    hostView->resize(window.size());
    window.show();
    auto *controller = dynamic_cast<TerminalHostController *>(session->controller());
    ASSERT_NE(controller, nullptr);
    terminal::PseudoTerminal &pty = controller->terminalView()->pseudoTerminal();
    ASSERT_TRUE(waitFor([&] { return controller->isProcessRunning() && pty.terminalModes() && !pty.terminalModes()->canonical; }));

    QTest::keyClicks(controller->terminalView(), QStringLiteral("vim -u NONE ~/notes.txt"));
    QTest::keyClick(controller->terminalView(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return pty.foregroundProcessName() == QLatin1String("vim"); }));
    const qint64 shellPid = pty.processId();
    const qint64 vimPid = pty.foregroundProcessGroup();
    ASSERT_NE(vimPid, shellPid);
    QTest::keyClicks(controller->terminalView(), QStringLiteral("iunsaved text"));

    // The host view goes first, as a window closing a tab drops it.
    delete hostView;
    ASSERT_TRUE(workspace.closeTab(session, true));
    EXPECT_TRUE(waitFor([&] { return !processIsAlive(shellPid) && !processIsAlive(vimPid); }))
        << "shell alive: " << processIsAlive(shellPid) << ", vim alive: " << processIsAlive(vimPid);
}

TEST(HostedTab, AShellThatCannotRunSaysSoInTheTab)
{
    // Executable, but no program: the system cannot run it.
    const HomeFile file(QStringLiteral("not-a-shell"), "just text\n");
    const QString notAShell = file.path();
    QFile::setPermissions(notAShell, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    TerminalProfile profile;
    profile.shell = ProfileShellKind::custom;
    profile.customShellPath = notAShell;

    HostedTab tab(TerminalLaunchConfiguration::localShell(std::nullopt, profile));
    ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; }));
    EXPECT_EQ(tab.session->state(), TerminalSession::State::exitedWith(std::nullopt));
    EXPECT_TRUE(tab.controller()->visibleScreenText().contains(QStringLiteral("Could not start ") + notAShell))
        << tab.controller()->visibleScreenText().toStdString();
    EXPECT_TRUE(waitFor([&] { return !tab.controller()->isStartupCoverShown(); }));
}

TEST(HostedTab, AnSSHProfileThatCannotBeWrittenSaysSoInTheTab)
{
    SSHConnectionProfile profile;
    profile.host = QStringLiteral("example.org");
    profile.extraOptions = {QStringLiteral("ProxyCommand nc %h %p")};
    profile.user = QStringLiteral("ops\nHost *");
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile));
    ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; }));
    EXPECT_EQ(tab.session->state(), TerminalSession::State::exitedWith(std::nullopt));
    EXPECT_TRUE(tab.controller()->visibleScreenText().contains(QStringLiteral("Could not start ssh")))
        << tab.controller()->visibleScreenText().toStdString();
}

}  // namespace

namespace {

// What is typed at a prompt that hides input is a secret, never a command.
TEST(HostedTab, InputAtAHiddenPromptNeverBecomesACommand)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    tab.type(QStringLiteral("read -s -p 'Password: ' secret; echo got-${#secret}"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        const auto modes = tab.pty().terminalModes();
        return modes && modes->canonical && !modes->echo;
    }));
    tab.type(QStringLiteral("hunter2"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.atPrompt() && tab.completed == 1; }));
    const QList<TerminalCommandBlock> &blocks = tab.session->commandBlocks();
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_TRUE(blocks.first().command.startsWith(QStringLiteral("read -s")));
    EXPECT_TRUE(blocks.first().outputTail.contains(QStringLiteral("got-7")));
    EXPECT_FALSE(blocks.first().outputTail.contains(QStringLiteral("hunter2")));
}

// A profile's startup lines run in the new shell as if typed, one after the other.
TEST(HostedTab, RunsTheProfilesStartupLines)
{
    TerminalProfile profile;
    profile.shell = ProfileShellKind::bash;
    profile.startupCommands = {QStringLiteral("export GREETING=hello"), QStringLiteral("  "),
                               QStringLiteral("echo \"$GREETING-$((6*7))\"")};
    HostedTab tab(TerminalLaunchConfiguration::localShell(std::nullopt, profile));
    // A typed line is a block as soon as it is sent, while the shell still shows the prompt it
    // was typed at: the second line has run once its block has ended.
    ASSERT_TRUE(waitFor([&] { return tab.completed == 2 && tab.atPrompt(); }));
    EXPECT_EQ(tab.session->commandBlocks().at(0).command, QStringLiteral("export GREETING=hello"));
    EXPECT_TRUE(tab.session->commandBlocks().at(1).outputTail.contains(QStringLiteral("hello-42")));
}

TEST(HostedTab, TheContextMenuTypesTheSelectionAsAPathWithoutRunningIt)
{
    HostedTab tab(localShell(QStringLiteral("bash")));
    ASSERT_TRUE(tab.waitForPrompt());
    std::unique_ptr<QMenu> plain(tab.view()->makeContextMenu());
    QStringList titles;
    for (const QAction *action : plain->actions())
        titles.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    EXPECT_EQ(titles, (QStringList{"Type Selection as Path", "|", "Copy", "Paste", "Select All"}));

    // The path alone on the top row, then selected with the mouse.
    ASSERT_TRUE(tab.run(QStringLiteral("clear; echo \"/tmp/it's here\"")));
    ASSERT_TRUE(waitFor([&] { return tab.controller()->visibleScreenText().startsWith(QStringLiteral("/tmp/it's here")); }));
    const QSize cell = tab.view()->cellSize();
    const auto cellCenter = [&](int column) { return QPoint(column * cell.width() + cell.width() / 2, cell.height() / 2); };
    QWidget *viewport = tab.view()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, cellCenter(0));
    QTest::mouseMove(viewport, cellCenter(16));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, cellCenter(16));
    ASSERT_EQ(tab.view()->selectedText(), QStringLiteral("/tmp/it's here"));

    tab.view()->typeShellEscapedSelection();
    // Nothing ran: the path waits on the command line for a command in front of it.
    tab.press(Qt::Key_Home);
    tab.type(QStringLiteral("printf '[%s]'"));
    const int before = tab.completed;
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.completed > before && tab.atPrompt(); }));
    EXPECT_EQ(tab.completed, before + 1);
    EXPECT_TRUE(tab.session->commandBlocks().last().outputTail.contains(QStringLiteral("[/tmp/it's here]")))
        << tab.session->commandBlocks().last().outputTail.toStdString();
}

}  // namespace
