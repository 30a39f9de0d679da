/*
 * Runs real tunnels from end to end for the tests: a Python server as target, a shell in a hosted
 * tab as the remote side and curl as the client. A test picks a bridge factory, opens a ShellTab
 * with it, waits for the prompt, starts a tunnel with runningTunnel and then downloads, stalls or
 * stops. The waits around a live tunnel keep the event loop turning, because its bytes pass
 * through the test's thread. What other processes can see is read from /proc, ps and the temporary
 * folders, so the code depends on Linux.
 */
#include "TunnelEndToEnd.h"

#include "TestPorts.h"

#include "tunnel/SessionTunnelRemoteHelper.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>

#include <atomic>
#include <csignal>
#include <random>

// Returns once the script has written its first output, which is the port it listens on; the files
// it serves lie in m_folder. A server that does not start is reported as a test failure and leaves
// the port unset here.
TargetServer::TargetServer(qint64 pauseAfter, double pauseSeconds)
{
    // The script's errors go to the test's own error output, which leaves its standard output to
    // the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("python3"), {QStringLiteral(TUNNEL_TEST_DIR "/target-server.py"), m_folder.path(),
                                                QString::number(pauseAfter), QString::number(pauseSeconds)});
    if (!m_process.waitForStarted(30000) || !m_process.waitForReadyRead(30000)) {
        ADD_FAILURE() << "the target server did not start";
        return;
    }
    m_port = static_cast<quint16>(m_process.readLine().trimmed().toUInt());
}

TargetServer::~TargetServer()
{
    m_process.kill();
    // Waiting reaps the killed child, so it no longer uses the folder when the members are
    // destroyed.
    m_process.waitForFinished(30000);
}

// The same size and seed give the same bytes. The returned hash is lower-case hex, the form
// fileSha256 gives, so the two can be compared directly. Closing the file on return flushes it
// before a client can ask for it.
QString TargetServer::addFile(const QString &name, qint64 size, quint32 seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    QFile file(QDir(m_folder.path()).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The returned function keeps a pointer to this factory, which must therefore outlive each tab
// that can still start a tunnel. The options are copied for each bridge, so a change made between
// two starts applies to the next one.
SessionTunnelBridging::Factory TunnelFactory::make()
{
    return [this](const SessionTunnelConfiguration &configuration, const QString &token,
                  SessionTunnelBridging::Callbacks callbacks) -> std::unique_ptr<SessionTunnelBridging> {
        tokens.append(token);
        SessionTunnelBridge::Options bridgeOptions = options;
        // Answering nullopt for each platform gives the bridge no bundled helper to send.
        if (!withHelperBuilds)
            bridgeOptions.bundledHelperArtifact = [](SessionTunnelHelperPlatform) { return std::nullopt; };
        return std::make_unique<SessionTunnelBridge>(configuration, token, std::move(callbacks), std::move(bridgeOptions));
    };
}

// Wraps the factory of m_bridges and puts a counter into the path of the typed bytes. Both this
// object and m_bridges have to outlive the returned function.
SessionTunnelBridging::Factory StopAtStep::make()
{
    return [this, inner = m_bridges.make()](const SessionTunnelConfiguration &configuration, const QString &token,
                                            SessionTunnelBridging::Callbacks callbacks) {
        tokens.append(token);
        // On the bridge's thread: the bytes are queued for the terminal first, the press
        // after them, before any answer of the remote shell can come back.
        callbacks.sendToRemote = [this, send = callbacks.sendToRemote](const QByteArray &bytes) {
            send(bytes);
            // Equality, not at least: with a step of 3 the third piece queues the press and later
            // pieces pass without another one.
            if (++typedPieces == m_step)
                QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { pressStop(); }, Qt::QueuedConnection);
        };
        return inner(configuration, token, std::move(callbacks));
    };
}

// Runs on the application's thread, where widgets may be touched. A failed assertion leaves just
// this function, so presses counts the clicks that were really made and a test can check it.
void StopAtStep::pressStop()
{
    ASSERT_TRUE(inspector && inspector->stopButton());
    QTest::mouseClick(inspector->stopButton(), Qt::LeftButton);
    ++presses;
}

// Runs a program to its end without blocking the event loop. A program that did not start returns
// the untouched default result; one that ran too long is killed and says so in errors.
ProgramRun runAsync(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted(30000))
        return run;
    // Waiting here lets the event loop run: the tunnel's bytes go through this thread.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.errors = "timed out";
        return run;
    }
    // After a crash exitCode() means nothing, so -1 stands for it and cannot pass for success.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors += process.readAllStandardError();
    return run;
}

// A file that cannot be opened gives an empty string, which equals no digest, so a comparison with
// an expected hash fails.
QString fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// Looks for the token and its tag in the arguments and environment of each process in /proc. An
// empty list means that no process whose entries could be read carries either.
QList<qint64> processesNaming(const QString &token)
{
    // The probe, the loaders and the helper have the tag in their environment, the helper the
    // token too (which only their user reads, as this test's user can).
    const QByteArray tag = SessionTunnelRemoteHelper::loaderTag(token).toLatin1();
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        // /proc also holds entries such as self and sys; those whose whole name is a number are
        // processes.
        if (!numeric)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
        // A process may end between the listing and the open, and another user's environment
        // cannot be read. Either case counts as empty and matches nothing.
        const QByteArray arguments = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
        const QByteArray variables = environment.open(QIODevice::ReadOnly) ? environment.readAll() : QByteArray();
        if (arguments.contains(token.toLatin1()) || arguments.contains(tag) || variables.contains(token.toLatin1())
            || variables.contains(tag))
            found.append(pid);
    }
    return found;
}

namespace {

qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The name in parentheses may hold blanks: the fields follow its closing one.
    const QByteArray text = stat.readAll();
    // For "42 (my prog) S 17 ..." the text after the last parenthesis and its blank is "S 17 ...",
    // so the second field is the parent, 17. Text too short gives 0.
    return text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

}  // namespace

// Finds the relay by its script name and climbs its parents until the ancestor is met, so a relay
// of another test running at the same time is not taken. The climb starts at the process itself,
// since the wrapper script replaces itself with the relay and the tab's own process may be it.
// Returns 0 if there is none.
qint64 pacedRelayUnder(qint64 ancestor)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const qint64 pid = entry.toLongLong();
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (pid <= 0 || !cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains("paced-relay.py"))
            continue;
        for (qint64 up = pid; up > 1; up = parentOf(up)) {
            if (up == ancestor)
                return pid;
        }
    }
    return 0;
}

// Freezes the link in the middle of the upload and expects the tunnel to reach stopping while
// nothing gets through. Meant for a tab with a paced link; without a relay it fails at the check
// of its process id.
void stallTheLinkDuringTheUpload(HostedTab &tab, StopAtStep &bridges)
{
    ASSERT_TRUE(waitFor([&] { return bridges.typedPieces >= 6; })) << describe(tab).toStdString();
    const qint64 relay = pacedRelayUnder(tab.pty().processId());
    // Must end the function here: kill with process id 0 would stop the test's own process group.
    ASSERT_GT(relay, 0);
    ::kill(static_cast<pid_t>(relay), SIGSTOP);
    // The result is kept and checked after the relay goes on. A fatal check before that would
    // return early and leave the relay frozen.
    const bool ending = waitForPhase(tab, SessionTunnelPhase::stopping);
    ::kill(static_cast<pid_t>(relay), SIGCONT);
    ASSERT_TRUE(ending) << describe(tab).toStdString();
}

// Makes a real connection, which is dropped on return, so a tunnel on that port may briefly see a
// client. The kernel completes the handshake for a listening socket, so this works even while the
// listener's thread is blocked here.
bool isLoopbackPortListening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(5000);
}

QString shellName(Shell shell)
{
    switch (shell) {
    case Shell::bash: return QStringLiteral("bash");
    case Shell::dash: return QStringLiteral("dash");
    case Shell::busybox: return QStringLiteral("busybox");
    }
    return {};
}

namespace {

// Ends in a blank, as the shell prints it. Screen text is trimmed before it is compared, so the
// prompt has to be trimmed too.
constexpr char promptText[] = "tdw-ready$ ";

}  // namespace

// Three ways to launch: bash directly through its own profile kind, another shell by its path, or
// any shell behind the relay through a small script. The script and the link lie in m_links, which
// has to last as long as the tab runs from them.
ShellTab::ShellTab(Shell shell, SessionTunnelBridging::Factory bridges, int linkBytesPerSecond)
{
    TerminalProfile profile;
    profile.environment.insert(QStringLiteral("PS1"), QString::fromLatin1(promptText));
    if (shell == Shell::bash && linkBytesPerSecond == 0) {
        profile.shell = ProfileShellKind::bash;
    } else {
        profile.shell = ProfileShellKind::custom;
        // busybox picks its applet from the name it is run by: a link named "sh".
        if (shell == Shell::busybox)
            QFile::link(QStandardPaths::findExecutable(QStringLiteral("busybox")), m_links.filePath(QStringLiteral("sh")));
        profile.customShellPath = shell == Shell::busybox ? m_links.filePath(QStringLiteral("sh"))
                                                          : QStandardPaths::findExecutable(shellName(shell));
    }
    if (linkBytesPerSecond > 0) {
        // The tab runs the relay, which runs the shell behind it.
        QFile wrapper(m_links.filePath(QStringLiteral("paced-") + shellName(shell)));
        if (!wrapper.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << wrapper.fileName().toStdString();
        // With exec the relay takes over the script's process, so the process id the tab knows is
        // the relay's. All three values go into one arg call, which does not look for markers in
        // text already put in.
        wrapper.write(QStringLiteral("#!/bin/sh\nexec python3 '%1' %2 '%3'\n")
                          .arg(QStringLiteral(TUNNEL_TEST_DIR "/paced-relay.py"), QString::number(linkBytesPerSecond),
                               profile.customShellPath)
                          .toUtf8());
        wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The block ends before the tab is created, which closes the script: Linux does not
        // execute a file that is still open for writing.
        profile.customShellPath = wrapper.fileName();
    }
    // Behind the relay no shell reports its prompt to the tab: it is found on the screen, as
    // dash's and busybox's are.
    m_shell = linkBytesPerSecond > 0 ? Shell::dash : shell;
    tab = std::make_unique<HostedTab>(TerminalLaunchConfiguration::localShell(std::nullopt, profile), QSize(900, 600),
                                      std::move(bridges));
}

bool ShellTab::waitForPrompt()
{
    if (m_shell == Shell::bash)
        return tab->waitForPrompt();
    // dash and busybox sh keep their own prompt for root: the test sets one it can find.
    if (!waitFor([this] { return tab->controller()->isProcessRunning() && tab->pty().foregroundProcessGroup() == tab->pty().processId(); }))
        return false;
    // Typed only once the shell is the terminal's foreground group, so that the line goes to the
    // shell and not to something still starting up.
    tab->type(QStringLiteral("PS1='%1'").arg(QString::fromLatin1(promptText)));
    tab->press(Qt::Key_Return);
    // The prompt, not the echo of the assignment: a slow link brings that in pieces, and one
    // that ends right before the closing quote ends with the same text.
    return waitFor([this] {
        const QString lastLine = tab->view()->visibleText().trimmed().section(u'\n', -1);
        return tab->controller()->isProcessRunning() && tab->pty().foregroundProcessGroup() == tab->pty().processId()
               && lastLine.endsWith(QString::fromLatin1(promptText).trimmed()) && !lastLine.contains(QStringLiteral("PS1="));
    });
}

// The screen also shows the typed line itself, so expected should be text the line does not
// contain, or the echo alone could satisfy the wait. The second condition holds the caller back
// until the tab accepts typing again.
bool ShellTab::runAndSee(const QString &line, const QString &expected)
{
    tab->type(line);
    tab->press(Qt::Key_Return);
    return waitFor([&] { return tab->view()->visibleText().contains(expected) && !tab->session->typingRefusal(QString()); });
}

// No status counts as not there yet, so a tunnel that ends without reaching the phase makes this
// return false after the wait.
bool waitForPhase(HostedTab &tab, SessionTunnelPhase phase)
{
    return waitFor([&] {
        const std::optional<SessionTunnelStatus> status = tab.session->sessionTunnelStatus();
        return status && status->phase == phase;
    });
}

// Returns the local port of a tunnel that has reached running, or 0 both for a refused start and
// for one that got stuck; describe tells them apart. After a refusal there is no wait.
quint16 runningTunnel(HostedTab &tab, const QString &name, quint16 targetPort)
{
    const quint16 localPort = TestPorts::forServer();
    const bool started = tab.session->startSessionTunnel({name, QStringLiteral("127.0.0.1"), targetPort, localPort})
                         == std::nullopt;
    return started && waitForPhase(tab, SessionTunnelPhase::running) ? localPort : 0;
}

QString describe(HostedTab &tab)
{
    const std::optional<SessionTunnelStatus> status = tab.session->sessionTunnelStatus();
    return QStringLiteral("status: %1 %2; screen:\n%3")
        .arg(status ? rawValue(status->phase) : QStringLiteral("none"), status ? status->errorMessage.value_or(QString()) : QString(),
             tab.controller()->visibleScreenText());
}

// With --fail an HTTP error becomes a nonzero exit code instead of an error page saved as the
// file. The hash is taken of what arrived, so the caller's comparison covers the content.
QString downloadThrough(quint16 localPort, const QString &file, const QString &into)
{
    const ProgramRun curl = runAsync(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("--max-time"),
                                                              QStringLiteral("170"), QStringLiteral("-o"), into,
                                                              QStringLiteral("http://127.0.0.1:%1/%2").arg(localPort).arg(file)});
    EXPECT_EQ(curl.exitCode, 0) << curl.errors.toStdString();
    return fileSha256(into);
}

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmRSS:   2048 kB" loses its first six characters and the blanks, and 2048 times 1024
        // gives 2097152 bytes.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Checks that a slow reader slows the remote end down rather than filling memory, then that the
// tunnel still serves others. It needs a tunnel that is already running and leaves it running.
void expectSlowClientHoldsTheTunnelBack(HostedTab &tab, TargetServer &target, quint16 localPort)
{
    // Far more than the tunnel may hold, and far more than the system's socket buffers.
    constexpr qint64 largeSize = qint64(96) << 20;
    // What may grow while the client dawdles: the bounds of the tunnel and of the terminal's
    // reader, with room for the allocator; and what may be counted beyond what the client
    // has: the connection's bound and the system's socket buffers (on loopback the kernel
    // grows those to several MiB each way), far below the file the old code counted whole.
    constexpr qint64 growthLimit = qint64(16) << 20;
    constexpr qint64 countedAheadLimit = qint64(16) << 20;
    target.addFile(QStringLiteral("large.bin"), largeSize, 21);
    const QString medium = target.addFile(QStringLiteral("medium.bin"), 6 << 20, 22);
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(localPort);
    QTemporaryDir work;
    const QString slowOutput = work.filePath(QStringLiteral("large"));
    // Taken after addFile has returned: it builds the whole 96 MiB in this process's memory, which
    // would distort the baseline if it were measured around it.
    const qint64 before = residentBytes();

    QProcess slow;
    slow.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--limit-rate"), QStringLiteral("100k"),
                                       QStringLiteral("-o"), slowOutput, url + QStringLiteral("large.bin")});
    ASSERT_TRUE(slow.waitForStarted());
    qint64 highest = before;
    qint64 countedAhead = 0;
    // While curl takes its first MiB (some ten seconds at its rate), the remote end could have
    // sent the whole file many times over.
    const bool tookSome = QTest::qWaitFor([&] {
        // The peak matters, not the value at the end, so both maxima are updated each time the
        // wait looks.
        highest = std::max(highest, residentBytes());
        const qint64 received = QFileInfo(slowOutput).size();
        if (const std::optional<SessionTunnelStatus> status = tab.session->sessionTunnelStatus())
            countedAhead = std::max(countedAhead, status->downloadedBytes - received);
        // Also ends when curl quits, so an early exit is reported at once and not after two
        // minutes.
        return received >= (1 << 20) || slow.state() == QProcess::NotRunning;
    }, 120000);
    EXPECT_TRUE(tookSome && slow.state() == QProcess::Running) << slow.readAllStandardError().toStdString();
    EXPECT_LT(highest - before, growthLimit) << "memory grew from " << before << " to " << highest << " bytes";
    EXPECT_LT(countedAhead, countedAheadLimit) << "counted as delivered beyond what curl had";
    slow.kill();
    slow.waitForFinished();
    // The killed client has to be gone from the list before the next download, or that one would
    // run beside its remains.
    ASSERT_TRUE(waitFor([&] { return tab.session->sessionTunnelStatus()->clients.isEmpty(); })) << describe(tab).toStdString();

    // The tunnel goes on, and a client that reads at its own pace gets every byte.
    const ProgramRun paced = runAsync(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("--limit-rate"),
                                                              QStringLiteral("2M"), QStringLiteral("-o"), work.filePath(QStringLiteral("medium")),
                                                              url + QStringLiteral("medium.bin")});
    EXPECT_EQ(paced.exitCode, 0) << paced.errors.toStdString();
    EXPECT_EQ(fileSha256(work.filePath(QStringLiteral("medium"))), medium);
    EXPECT_EQ(tab.session->sessionTunnelStatus()->phase, SessionTunnelPhase::running);
}

// Takes one sample at once and then one every 10 ms, but timers fire only while the event loop
// runs. Code that blocks this thread leaves a gap in the record.
PublicTraces::PublicTraces()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
    m_timer.start(10);
    sample();
}

void PublicTraces::sample()
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // Arguments in /proc are separated by zero bytes; blanks make them read like a ps line.
        // The set keeps a command line seen many times just once.
        if (cmdline.open(QIODevice::ReadOnly))
            m_seen.insert(cmdline.readAll().replace('\0', ' '));
    }
    for (const QString &folder : {QStringLiteral("/tmp"), QDir::tempPath()}) {
        // Hidden names and system entries such as sockets are included, since a token in any file
        // name there would be visible to other users.
        for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            m_seen.insert(name.toUtf8());
    }
}

void PublicTraces::sampleWithPs()
{
    const ProgramRun ps = runAsync(QStringLiteral("ps"), {QStringLiteral("-eo"), QStringLiteral("args")});
    EXPECT_EQ(ps.exitCode, 0);
    for (const QByteArray &line : ps.output.split('\n'))
        m_seen.insert(line);
}

// Returns the trace that contains the text, so a failed comparison with an empty string prints
// where it was found. If several do, which one comes back is not fixed, as the set has no order.
QString PublicTraces::holding(const QString &text) const
{
    for (const QByteArray &seen : m_seen) {
        if (seen.contains(text.toLatin1()))
            return QString::fromUtf8(seen);
    }
    return {};
}

// Collects runs of at least 16 lower-case hex digits, each taken at its full length, wherever they
// stand in a trace. Shorter runs such as process ids are left out.
QStringList PublicTraces::hexWords() const
{
    static const QRegularExpression hex(QStringLiteral("[0-9a-f]{16,}"));
    QSet<QString> words;
    for (const QByteArray &seen : m_seen) {
        for (const QRegularExpressionMatch &match : hex.globalMatch(QString::fromUtf8(seen)))
            words.insert(match.captured());
    }
    return words.values();
}

void expectOtherProgramsCannotActForTheTunnel(HostedTab &tab, TunnelFactory &bridges, TargetServer &target,
                                              const QString &terminalPath)
{
    const QString file = target.addFile(QStringLiteral("f.bin"), 300000, 9);
    // Created before the tunnel starts: the waiting inside runningTunnel lets its timer fire, so
    // the short-lived processes of the start can be caught too.
    PublicTraces traces;
    const quint16 localPort = runningTunnel(tab, QStringLiteral("web"), target.port());
    ASSERT_NE(localPort, 0) << describe(tab).toStdString();
    traces.sampleWithPs();

    // Another program writes frames to the terminal with every word it could take for a token.
    QFile terminal(terminalPath);
    ASSERT_TRUE(terminal.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) << terminalPath.toStdString();
    for (const QString &word : traces.hexWords()) {
        // Each word is tried in three forged frames, an error, a ready message and a stop. If one
        // were accepted, the tunnel would fail or end, which the checks after the download would
        // show.
        for (const QString &frame : {QStringLiteral("{\"v\":1,\"token\":\"%1\",\"type\":\"error\",\"message\":\"forged\"}"),
                                     QStringLiteral("{\"v\":1,\"token\":\"%1\",\"type\":\"shell_ready\",\"data\":\"0\"}"),
                                     QStringLiteral("{\"v\":1,\"token\":\"%1\",\"type\":\"stopped\"}")})
            terminal.write("\r\n" + frame.arg(word).toLatin1() + "\r\n");
    }
    terminal.close();
    // The helper's frames for the download come behind the forged ones in the terminal's output.
    QTemporaryDir work;
    EXPECT_EQ(downloadThrough(localPort, QStringLiteral("f.bin"), work.filePath(QStringLiteral("f"))), file);
    ASSERT_TRUE(tab.session->sessionTunnelStatus()) << describe(tab).toStdString();
    EXPECT_EQ(tab.session->sessionTunnelStatus()->phase, SessionTunnelPhase::running) << describe(tab).toStdString();

    tab.session->stopSessionTunnel();
    ASSERT_TRUE(waitFor([&] { return !tab.session->sessionTunnelStatus(); })) << describe(tab).toStdString();
    // The status disappears first and the remote processes are waited for separately, so both ends
    // have to finish.
    ASSERT_TRUE(waitFor([&] { return processesNaming(bridges.tokens.last()).isEmpty(); }));
    const QString token = bridges.tokens.last();
    // Checked after the stop, so the samples taken during shutdown count as well. The comparison
    // with an empty string prints the offending trace.
    EXPECT_EQ(traces.holding(token), QString()) << "the token was readable there";
    EXPECT_EQ(traces.holding(SessionTunnelRemoteHelper::loaderTag(token)), QString()) << "the tag was readable there";
    EXPECT_FALSE(tab.view()->bufferText().contains(token));
}
