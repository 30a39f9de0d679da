// Profiles connecting for real: the generated configuration and the ssh command line against
// sshd instances on loopback.
#include "host/TerminalShellIntegrationFiles.h"
#include "session/TerminalShellIntegrationParser.h"
#include "ssh/RemoteSessionReadiness.h"
#include "ssh/RemoteShellIntegration.h"
#include "ssh/SSHConfigMaterializer.h"

#include "LoopbackSSHServer.h"
#include "PtyProcess.h"
#include "ScopedEnvironmentVariable.h"
#include "SSHTestPrinters.h"
#include "ScopedSystemUser.h"
#include "TestPorts.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace {

namespace M = SSHConfigMaterializer;

// The outcome of one client run: what ssh itself prints and what the remote command prints end up
// in one string, so a check can look for either.
struct SSHRun {
    // No real exit status is negative, so a client that was killed can't be mistaken for a success
    // (0) or for a refusal by ssh (255).
    int exitCode = -1;
    QString output;
};

// Runs the ssh client to its end with `input` on its standard input.
SSHRun runSSH(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess ssh;
    // ssh writes its own messages, such as "Permission denied", to standard error; merging lets
    // the tests find them in the output.
    ssh.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With an agent reachable, ssh could offer keys the profile under test doesn't name, and a
    // login would no longer prove anything about its identity files.
    environment.remove("SSH_AUTH_SOCK");
    ssh.setProcessEnvironment(environment);
    ssh.start(M::sshExecutable(), arguments);
    ssh.write(input);
    // The remote command sees end of input after `input`, so one that reads its standard input
    // ends instead of waiting.
    ssh.closeWriteChannel();
    // A client still running after two minutes is killed and waited for again. The kill makes the
    // exit status a crash, so the caller gets -1 along with the output so far.
    if (!ssh.waitForFinished(120000)) {
        ssh.kill();
        ssh.waitForFinished(30000);
    }
    return {ssh.exitStatus() == QProcess::NormalExit ? ssh.exitCode() : -1, QString::fromUtf8(ssh.readAll())};
}

// Gives each test its own loopback servers and a list of shared connections to close. Tests start
// a server, build a profile for its port, turn that into a command line with launch(), and
// register any master the run may leave behind.
class SSHLiveConnection : public ::testing::Test
{
protected:
    // A skip or a failed assertion here keeps the test body from running. TearDown still runs,
    // with an empty list.
    void SetUp() override
    {
        if (!QFile::exists("/usr/sbin/sshd"))
            GTEST_SKIP() << "sshd is not installed";
        ASSERT_TRUE(m_servers.problem().isEmpty()) << m_servers.problem().toStdString();
    }

    // Runs before the fixture's members are destroyed, so m_servers is still there while the
    // masters close. The results are ignored: a master that has already gone is no failure.
    void TearDown() override
    {
        // Ends the shared connections the tests opened, so none outlives its server.
        for (const QStringList &master : m_masters)
            runSSH(master);
    }

    quint16 startServer()
    {
        const quint16 port = m_servers.start();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one. A failed start is recorded and port 0 goes back to the
        // caller.
        EXPECT_NE(port, 0) << m_servers.problem().toStdString();
        return port;
    }

    // A profile for the current user on a loopback server, trusting only the test host key.
    SSHConnectionProfile profile(quint16 port)
    {
        SSHConnectionProfile profile;
        profile.name = "loopback";
        profile.host = "127.0.0.1";
        profile.port = port;
        profile.user = LoopbackSSHServers::userName();
        profile.identityFiles = {m_servers.clientKey()};
        profile.connectionReusePersistMinutes = 1;
        // The order matters: the long-home test replaces entry 0, the user's known hosts file.
        // With strict checking and batch mode, an unknown host key or a missing credential ends
        // ssh with an error instead of a prompt nobody would answer.
        profile.extraOptions = {"UserKnownHostsFile " + m_servers.knownHosts(), "GlobalKnownHostsFile /dev/null",
                                "StrictHostKeyChecking yes", "BatchMode yes"};
        return profile;
    }

    // Builds the command line for a profile and records a test failure, with the localized error
    // text, when none can be made.
    SSHLaunchDescriptor launch(const SSHConnectionProfile &profile)
    {
        SSHConfigError error;
        const std::optional<SSHLaunchDescriptor> descriptor = M::launchDescriptor(profile, &error);
        EXPECT_TRUE(descriptor) << error.localizedDescription().toStdString();
        return descriptor.value_or(SSHLaunchDescriptor());
    }

    // Call this before the first connection, so that a test that stops early still has its master
    // closed. The configuration file must exist until TearDown, which reads it again through -F.
    void rememberMaster(const QString &config, const QString &alias)
    {
        m_masters.append({"-F", config, "-O", "exit", alias});
    }

    LoopbackSSHServers m_servers;
    // Each entry is a whole argument list for runSSH, asking the master behind one alias to exit.
    QList<QStringList> m_masters;
};

TEST_F(SSHLiveConnection, TheLaunchCommandConnectsAndLaterTabsReuseTheConnection)
{
    const quint16 port = startServer();
    const SSHLaunchDescriptor descriptor = launch(profile(port));
    // The alias is the last argument, so whatever a test appends after it becomes the remote
    // command.
    const QString alias = descriptor.args.last();
    rememberMaster(descriptor.configPath, alias);

    // The remote shell does the sum, so "tw-42" in the output shows the command ran; an echo or an
    // error quoting the command would hold "$((6*7))" instead.
    const SSHRun first = runSSH(descriptor.args + QStringList{"echo tw-$((6*7))"});
    EXPECT_EQ(first.exitCode, 0) << first.output.toStdString();
    EXPECT_TRUE(first.output.contains("tw-42")) << first.output.toStdString();

    // "-O check" asks the master over its control socket and logs in nowhere, so it doesn't add to
    // the logins counted below.
    const SSHRun check = runSSH({"-F", descriptor.configPath, "-O", "check", alias});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains("Master running")) << check.output.toStdString();

    const SSHRun second = runSSH(descriptor.args + QStringList{"echo tw-second"});
    EXPECT_TRUE(second.output.contains("tw-second")) << second.output.toStdString();
    // The second session rode on the first connection: the server authenticated once.
    EXPECT_EQ(m_servers.log(port).count("Accepted publickey"), 1) << m_servers.log(port).toStdString();
}

// The configurations copied for two profiles of one account, one with the right key and one
// with a wrong key, pasted into files of the user's own: the wrong one's login is refused
// while the right one's master is up, rather than carried through it. The sockets go to the
// test's folder in place of ~/.ssh; their names are the copied ones.
TEST_F(SSHLiveConnection, CopiedConfigurationsOfTwoProfilesNeverShareAMaster)
{
    const quint16 port = startServer();
    const SSHConnectionProfile right = profile(port);
    SSHConnectionProfile wrong = right;
    // Only the id and the key differ. Host, port and user are equal, so socket names made from
    // those three alone would coincide and let the wrong profile in.
    wrong.id = QUuid::createUuid();
    wrong.identityFiles = {m_servers.strangerKey()};

    const auto pasted = [this](const SSHConnectionProfile &p, const QString &name) {
        const std::optional<QString> copied = M::copyableConfig(p);
        EXPECT_TRUE(copied);
        QFile file(m_servers.folder() + '/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The pattern starts with the quotation mark, so only quoted paths that begin in ~/.ssh
        // move: "~/.ssh/x" becomes "<folder>/x", with the file name kept. The file is flushed and
        // closed when the lambda returns, before ssh reads it.
        file.write(QString(copied.value_or(QString())).replace("\"~/.ssh/", '"' + m_servers.folder() + '/').toUtf8());
        return file.fileName();
    };
    const QString rightConfig = pasted(right, "right.conf");
    const QString wrongConfig = pasted(wrong, "wrong.conf");
    const QString rightAlias = M::hostAliases(right).targetAlias;
    rememberMaster(rightConfig, rightAlias);

    const SSHRun first = runSSH({"-F", rightConfig, rightAlias, "echo right-$((6*7))"});
    EXPECT_EQ(first.exitCode, 0) << first.output.toStdString();
    EXPECT_TRUE(first.output.contains("right-42")) << first.output.toStdString();
    // An assertion, since the refusal below means something only while the right profile's master
    // is up to be wrongly reused.
    const SSHRun check = runSSH({"-F", rightConfig, "-O", "check", rightAlias});
    ASSERT_EQ(check.exitCode, 0) << check.output.toStdString();

    const SSHRun refused = runSSH({"-F", wrongConfig, M::hostAliases(wrong).targetAlias, "echo wrong-$((6*7))"});
    // ssh exits with 255 for its own errors and otherwise passes on the remote command's status,
    // so 255 fits a login that never reached the echo.
    EXPECT_EQ(refused.exitCode, 255) << refused.output.toStdString();
    EXPECT_FALSE(refused.output.contains("wrong-42")) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains("Permission denied")) << refused.output.toStdString();
    EXPECT_EQ(m_servers.log(port).count("Accepted publickey"), 1) << m_servers.log(port).toStdString();
}

// The copied configuration with connection sharing on, copied and pasted by a user whose home
// is long: ssh opens the master (in that home's ~/.ssh while the socket path fits, else in a
// folder of the user's own that does) and a second session rides on it.
TEST_F(SSHLiveConnection, TheCopiedConfigurationSharesAConnectionForAUserWithALongHome)
{
    // Each length gets a new user and a new server, so the login count at the end of a pass starts
    // from zero. A skip leaves the whole test, not just the pass.
    for (const int homeLength : {62, 63, 70}) {
        SCOPED_TRACE(homeLength);
        const ScopedSystemUser user(homeLength);
        if (!user.problem().isEmpty())
            GTEST_SKIP() << user.problem().toStdString();
        const quint16 port = startServer();
        // Copies one of the servers' files into the user's .ssh and returns its new path. The mode
        // is owner-only because ssh ignores a private key that others can read.
        const auto given = [&](const QString &from, const QString &name) {
            QFile file(from);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << from.toStdString();
            return user.write(".ssh/" + name, file.readAll(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        };
        SSHConnectionProfile p = profile(port);
        p.connectionReuseEnabled = true;
        p.identityFiles = {given(m_servers.clientKey(), "tw_key")};
        // Entry 0 is the UserKnownHostsFile line set by profile(); the other options stay as they
        // are.
        p.extraOptions[0] = "UserKnownHostsFile " + given(m_servers.knownHosts(), "tw_known_hosts");
        // The user's app makes the copy.
        std::optional<QString> copied;
        QString socketFolder;
        // Both calls run as the user, so the copied configuration and the socket folder to remove
        // afterwards are worked out under the same identity.
        user.actAs([&] {
            copied = M::copyableConfig(p);
            socketFolder = M::controlSocketDirectory();
        });
        ASSERT_TRUE(copied);
        // A shared_ptr runs its deleter even for a null pointer, which makes this a scope guard.
        // Locals go in reverse order: the master is told to exit, then the socket folder is
        // removed, then the user.
        const std::shared_ptr<void> removeSocketFolder(nullptr, [&](void *) { QDir(socketFolder).removeRecursively(); });
        const QString config = user.write(".ssh/tw.conf", copied->toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString alias = M::hostAliases(p).targetAlias;
        // The counterpart of runSSH for the other user: it puts the configuration in front and
        // joins both streams, so the checks read the same way.
        const auto asUser = [&](const QStringList &arguments) {
            const ScopedSystemUser::Run run = user.run(M::sshExecutable(), QStringList{"-F", config} + arguments);
            return SSHRun{run.exitCode, run.output + run.errors};
        };
        // The master ends before its user is removed.
        const std::shared_ptr<void> endMaster(nullptr, [&](void *) { asUser({"-O", "exit", alias}); });

        const SSHRun first = asUser({alias, "echo copied-$((6*7))"});
        EXPECT_EQ(first.exitCode, 0) << first.output.toStdString();
        EXPECT_TRUE(first.output.contains("copied-42")) << first.output.toStdString();
        // ssh complains in these words when a control socket path doesn't fit a Unix socket
        // address.
        EXPECT_FALSE(first.output.contains("too long")) << first.output.toStdString();
        const SSHRun check = asUser({"-O", "check", alias});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        EXPECT_TRUE(check.output.contains("Master running")) << check.output.toStdString();
        const SSHRun second = asUser({alias, "echo second"});
        EXPECT_TRUE(second.output.contains("second")) << second.output.toStdString();
        EXPECT_EQ(m_servers.log(port).count("Accepted publickey"), 1) << m_servers.log(port).toStdString();
    }
}

TEST_F(SSHLiveConnection, ConnectsThroughTwoJumpHosts)
{
    const quint16 first = startServer();
    const quint16 second = startServer();
    const quint16 target = startServer();
    SSHConnectionProfile p = profile(target);
    // A template for both hops. Port 0 is a placeholder that each copy replaces below, and the
    // first copy gets an id of its own so the two stay distinct.
    const SSHJumpHost hop{QUuid::createUuid(), {}, "127.0.0.1", LoopbackSSHServers::userName(), 0, {m_servers.clientKey()}, {}};
    p.jumpHosts = {hop, hop};
    p.jumpHosts[0].port = first;
    p.jumpHosts[0].id = QUuid::createUuid();
    p.jumpHosts[1].port = second;
    // Jump blocks carry no user options, so the hops learn the test host key from the client
    // first on PATH, which ssh starts for each hop.
    const QTemporaryDir tools;
    m_servers.writeTrustingClient(tools.path());
    // Set before the client starts, because runSSH copies the environment at each call. Declared
    // after `tools`, so PATH is restored before the folder it points to is deleted.
    const ScopedEnvironmentVariable path("PATH", (tools.path() + ":" + qgetenv("PATH")).toUtf8());
    const SSHLaunchDescriptor descriptor = launch(p);
    const QString alias = descriptor.args.last();
    rememberMaster(descriptor.configPath, alias);

    const SSHRun run = runSSH(descriptor.args + QStringList{"echo tw-$((6*7))"});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("tw-42")) << run.output.toStdString();
    // Each hop opened the way to the next one.
    EXPECT_TRUE(m_servers.log(first).contains(QStringLiteral("target 127.0.0.1 port %1").arg(second)))
        << m_servers.log(first).toStdString();
    EXPECT_TRUE(m_servers.log(second).contains(QStringLiteral("target 127.0.0.1 port %1").arg(target)))
        << m_servers.log(second).toStdString();
    EXPECT_TRUE(m_servers.log(target).contains("Accepted publickey")) << m_servers.log(target).toStdString();
}

// Returns the status line, headers and body together, or nothing when no connection is made.
// HTTP/1.0 lets the server mark the end of the response by closing, so the loop reads until the
// socket is disconnected or a minute has passed.
QByteArray httpGet(quint16 port, const QByteArray &path)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(30000))
        return {};
    socket.write("GET " + path + " HTTP/1.0\r\nHost: localhost\r\n\r\n");
    QByteArray response;
    const QDeadlineTimer deadline(60000);
    while (socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
        // Short waits let the loop look at the deadline again; the last readAll() after it
        // collects bytes that arrived with the close.
        socket.waitForReadyRead(200);
        response += socket.readAll();
    }
    return response + socket.readAll();
}

TEST_F(SSHLiveConnection, ALocalForwardCarriesAnHTTPRequest)
{
    QTemporaryDir site;
    QFile page(site.filePath("hello.txt"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("carried through the tunnel\n");
    page.close();
    QProcess web;
    web.setProcessChannelMode(QProcess::MergedChannels);
    // Discarding the server's log means no pipe has to be read while it runs.
    web.setStandardOutputFile(QProcess::nullDevice());
    const quint16 webPort = TestPorts::startListening(
        web, "python3", {"-m", "http.server", "{port}", "--bind", "127.0.0.1", "--directory", site.path()});
    ASSERT_NE(webPort, 0);

    const quint16 port = startServer();
    SSHConnectionProfile p = profile(port);
    // Without sharing, this ssh process holds the forward itself: killing it ends the tunnel, and
    // there is no master to remember.
    p.connectionReuseEnabled = false;
    const quint16 listenPort = TestPorts::forServer();
    // A connection to listenPort on this side is carried to sshd, which opens webPort on its side.
    p.portForwards = {{QUuid::createUuid(), SSHPortForwardKind::local, "127.0.0.1", listenPort, "127.0.0.1", webPort}};
    const SSHLaunchDescriptor descriptor = launch(p);

    QProcess ssh;
    ssh.setProcessChannelMode(QProcess::MergedChannels);
    // Started directly because runSSH would wait for the end. The sleep keeps the session, and
    // with it the forward, open during the request.
    ssh.start(descriptor.executable, descriptor.args + QStringList{"sleep 120"});
    ssh.closeWriteChannel();
    // ssh starts listening only after it has logged in, so a request sent at once could be
    // refused.
    ASSERT_TRUE(LoopbackSSHServers::waitForPort(listenPort)) << ssh.readAll().toStdString();

    const QByteArray response = httpGet(listenPort, "/hello.txt");
    EXPECT_TRUE(response.startsWith("HTTP/1.0 200")) << response.toStdString();
    // Including the blank line that ends the headers shows that the body is exactly the page, with
    // nothing before it.
    EXPECT_TRUE(response.endsWith("\r\n\r\ncarried through the tunnel\n")) << response.toStdString();
    // The page alone could have come straight from the web server; the log shows that sshd opened
    // the way to webPort.
    EXPECT_TRUE(m_servers.log(port).contains(QStringLiteral("target 127.0.0.1 port %1").arg(webPort)))
        << m_servers.log(port).toStdString();

    ssh.kill();
    ssh.waitForFinished(30000);
    web.kill();
    web.waitForFinished(30000);
}

// As the terminal host runs it: ssh on a pseudo-terminal with the launcher as its remote
// command, the setup text written once the launcher says it reads, then the login shell's
// reports read back with the session's parser.
TEST_F(SSHLiveConnection, OnATerminalTheLauncherStartsTheLoginShellWhichReports)
{
    const quint16 port = startServer();
    SSHConnectionProfile p = profile(port);
    p.connectionReuseEnabled = false;
    const SSHLaunchDescriptor descriptor = launch(p);
    // The readiness tracker, the setup text and the parser must all get this same value, and the
    // last checks search the output for it.
    const QByteArray nonce = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("SSH_AUTH_SOCK");
    environment.insert("TERM", "xterm-256color");
    PtyProcess ssh(QStringList{descriptor.executable} + descriptor.args
                       + QStringList{RemoteShellIntegration::launcherCommand()},
                   environment, m_servers.folder());
    ASSERT_TRUE(ssh.isStarted()) << ssh.terminal().errorString().toStdString();

    RemoteSessionReadiness readiness;
    readiness.setReportNonce(nonce);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&ssh.terminal(), &terminal::PseudoTerminal::dataReceived, &ssh.terminal(),
                     [&](const QByteArray &bytes) { readiness.noteOutput(bytes, clock.elapsed()); });
    // The setup text must not be written earlier: until the launcher reads, the terminal could
    // echo it, and the nonce would appear outside a report.
    ASSERT_TRUE(ssh.waitFor([&] { return readiness.hasLauncherMarker(); })) << ssh.output().toStdString();
    ssh.terminal().write(TerminalShellIntegrationFiles::remoteSetupText(nonce));
    ASSERT_TRUE(ssh.waitFor([&] { return readiness.launchedShell().has_value(); })) << ssh.output().toStdString();
    // The server runs on this machine and logs in the same user, so the local account entry gives
    // the shell, home and uid to expect.
    const passwd *entry = getpwuid(getuid());
    ASSERT_TRUE(entry);
    EXPECT_EQ(readiness.launchedShell()->path, QByteArray(entry->pw_shell));
    EXPECT_TRUE(readiness.launchedShell()->integrated);
    // Each command waits for one more prompt than the last, so a line is typed only when the shell
    // is ready for it.
    ASSERT_TRUE(ssh.waitFor([&] { return readiness.promptReports() > 0; })) << ssh.output().toStdString();
    ssh.type(" false\n");
    ASSERT_TRUE(ssh.waitFor([&] { return readiness.promptReports() > 1; })) << ssh.output().toStdString();
    // The echoed line holds 'all''-done' with its quotes, so "all-done" followed by a line end can
    // only be the command's output. The leading space isn't part of the command text expected
    // below.
    ssh.type(" echo 'all''-done'\n");
    ASSERT_TRUE(ssh.waitFor([&] { return readiness.promptReports() > 2 && ssh.output().contains("all-done\r\n"); }))
        << ssh.output().toStdString();
    ssh.type("exit\n");
    ASSERT_TRUE(ssh.waitFor([&] { return !ssh.terminal().isRunning(); })) << ssh.output().toStdString();

    // Nothing typed changes the folder or the user, so one expected value serves every context
    // report.
    const TerminalShellReportedContext expected{QString::fromLocal8Bit(entry->pw_dir), LoopbackSSHServers::userName(),
                                                static_cast<qint64>(getuid()), QSysInfo::machineHostName(),
                                                QString::fromLocal8Bit(entry->pw_shell)};
    // Parses the whole recorded output again from the start, apart from the live tracking above,
    // to check the order of the events.
    TerminalShellIntegrationParser parser(nonce);
    QStringList kinds;
    for (const TerminalShellIntegrationEvent &event : parser.feed(ssh.output())) {
        switch (event.kind) {
        // The expected list has no "shell:" entry, so an event of this kind would fail the
        // comparison.
        case TerminalShellIntegrationEvent::Kind::shellDetected: kinds << "shell:" + event.text; break;
        case TerminalShellIntegrationEvent::Kind::commandStarted: kinds << "start:" + event.text; break;
        case TerminalShellIntegrationEvent::Kind::commandFinished: kinds << "end:" + QString::number(event.exitStatus); break;
        case TerminalShellIntegrationEvent::Kind::executionContext:
            kinds << "context";
            EXPECT_EQ(event.context, expected);
            break;
        }
    }
    // The nonce came back only inside reports: nothing echoed the text that holds it.
    EXPECT_EQ(ssh.output().count(nonce), ssh.output().count("]777;Tidewell;" + nonce + ';')) << ssh.output().toStdString();
    // Loaded, then the first prompt; "false" ends with status 1, the marker with 0.
    EXPECT_EQ(kinds, (QStringList{"context", "end:0", "context", "start:false", "end:1", "context",
                                  "start:echo 'all''-done'", "end:0", "context", "start:exit"}))
        << kinds.join(QLatin1Char(' ')).toStdString() << "\n" << ssh.output().toStdString();
}

}  // namespace
