// An ssh tab's diagnostics and reconnects against real failures of a loopback sshd.
#include "HostedTab.h"

#include "LoopbackSSHServer.h"
#include "TestEnvironment.h"
#include "TestPorts.h"
#include "TestProcesses.h"
#include "ScopedEnvironmentVariable.h"
#include "ScopedSystemUser.h"
#include "platform/L10n.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/SSHDisconnectReasonKind.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// A TCP relay in front of the sshd that the test can stall: while stalled it forwards
// nothing either way, as a network path that stopped carrying packets.
class StallableRelay
{
public:
    explicit StallableRelay(quint16 target)
        : m_target(target)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }
    quint16 port() const { return m_server.serverPort(); }
    void setStalled(bool stalled)
    {
        m_stalled = stalled;
        if (!stalled)
            for (const Pair &pair : m_pairs) {
                pump(pair.client.get(), pair.upstream.get());
                pump(pair.upstream.get(), pair.client.get());
            }
    }

private:
    struct Pair {
        std::unique_ptr<QTcpSocket> client;
        std::unique_ptr<QTcpSocket> upstream;
    };

    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            Pair pair{std::unique_ptr<QTcpSocket>(socket), std::make_unique<QTcpSocket>()};
            QTcpSocket *client = pair.client.get();
            QTcpSocket *upstream = pair.upstream.get();
            upstream->connectToHost(QHostAddress::LocalHost, m_target);
            QObject::connect(client, &QTcpSocket::readyRead, client, [=, this] { pump(client, upstream); });
            QObject::connect(upstream, &QTcpSocket::readyRead, upstream, [=, this] { pump(upstream, client); });
            QObject::connect(client, &QTcpSocket::disconnected, upstream, [=] { upstream->disconnectFromHost(); });
            QObject::connect(upstream, &QTcpSocket::disconnected, client, [=] { client->disconnectFromHost(); });
            m_pairs.push_back(std::move(pair));
        }
    }
    void pump(QTcpSocket *from, QTcpSocket *to)
    {
        if (!m_stalled && to->state() == QAbstractSocket::ConnectedState)
            to->write(from->readAll());
    }

    quint16 m_target;
    QTcpServer m_server;
    std::vector<Pair> m_pairs;
    bool m_stalled = false;
};

class SSHReconnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
            GTEST_SKIP() << "sshd is not installed";
        port = servers.start();
        ASSERT_NE(port, 0) << servers.problem().toStdString();
    }

    SSHConnectionProfile profile(quint16 toPort, const QString &knownHosts = {}, const QString &key = {}) const
    {
        SSHConnectionProfile profile;
        profile.name = QStringLiteral("loopback");
        profile.host = QStringLiteral("127.0.0.1");
        profile.port = toPort;
        profile.user = LoopbackSSHServers::userName();
        profile.identityFiles = {key.isEmpty() ? servers.clientKey() : key};
        profile.connectionReuseEnabled = false;
        profile.automaticReconnectEnabled = true;
        profile.automaticReconnectAttempts = 2;
        profile.automaticReconnectDelaySeconds = 1;
        profile.startupCommands = {QStringLiteral("cd /tmp")};
        profile.extraOptions = {"UserKnownHostsFile " + (knownHosts.isEmpty() ? servers.knownHosts() : knownHosts),
                                "GlobalKnownHostsFile /dev/null", "StrictHostKeyChecking yes", "BatchMode yes",
                                "ConnectTimeout 60"};
        return profile;
    }

    // A new ed25519 key pair in the test's folder; the private key's path.
    QString newKey(const QString &name)
    {
        const QString path = folder.filePath(name);
        QProcess keygen;
        keygen.start(QStringLiteral("ssh-keygen"), {"-q", "-t", "ed25519", "-N", "", "-C", "", "-f", path});
        keygen.waitForFinished(60000);
        return path;
    }

    // The profile through the relay, whose port the known hosts name with the server's key.
    SSHConnectionProfile relayProfile(const StallableRelay &relay)
    {
        QFile known(servers.knownHosts());
        EXPECT_TRUE(known.open(QIODevice::ReadOnly));
        const QByteArray key = known.readAll().split('\n').first().split(' ').mid(1, 2).join(' ');
        const QString relayKnownHosts = folder.filePath(QStringLiteral("relay_known_hosts"));
        QFile relayKnown(relayKnownHosts);
        EXPECT_TRUE(relayKnown.open(QIODevice::WriteOnly));
        relayKnown.write(QStringLiteral("[127.0.0.1]:%1 ").arg(relay.port()).toUtf8() + key + '\n');
        relayKnown.close();
        SSHConnectionProfile through = profile(relay.port(), relayKnownHosts);
        through.extraOptions += {QStringLiteral("ServerAliveInterval 1"), QStringLiteral("ServerAliveCountMax 2")};
        return through;
    }

    // The startup text is through: the shell reports the startup command's folder.
    static bool startupDone(HostedTab &tab) { return tab.session->currentDirectory() == QStringLiteral("/tmp"); }
    static QString text(HostedTab &tab) { return tab.view()->bufferText(); }
    static int occurrences(HostedTab &tab, const QString &needle) { return int(text(tab).count(needle)); }

    LoopbackSSHServers servers;
    QTemporaryDir folder;
    quint16 port = 0;
};

QString scheduledLine(SSHDisconnectReasonKind reason, int attempt, int limit, int delay)
{
    return L10n::format(QStringLiteral("ssh.reconnect.scheduled_with_reason"), localizedDescription(reason), attempt,
                        limit, delay);
}

TEST_F(SSHReconnectTest, ARefusedPortIsDiagnosedOnceAndRetriedWithBackOffUntilTheAttemptsAreUsed)
{
    const RefusingLoopbackPort refusing;
    const quint16 closedPort = refusing.port();
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile(closedPort)));
    // Linear back-off: 1 s, then 2 s, each told until its attempt starts.
    const SSHDisconnectReasonKind reason = SSHDisconnectReasonKind::notConnected;
    ASSERT_TRUE(waitFor([&] { return text(tab).contains(scheduledLine(reason, 1, 2, 1)); })) << text(tab).toStdString();
    ASSERT_TRUE(waitFor([&] { return text(tab).contains(scheduledLine(reason, 2, 2, 2)); })) << text(tab).toStdString();
    // The connection never came up: nothing was interrupted.
    const QString exhausted = L10n::format(QStringLiteral("ssh.reconnect.exhausted_with_reason"),
                                           localizedDescription(SSHDisconnectReasonKind::notConnected));
    ASSERT_TRUE(waitFor([&] { return text(tab).contains(exhausted); })) << text(tab).toStdString();
    EXPECT_EQ(tab.session->state(), TerminalSession::State::exitedWith(255));
    EXPECT_TRUE(tab.session->canReconnectSSH());

    const QString screen = text(tab);
    // Every attempt fails alike: the diagnosis stands once, and each attempt is one line of
    // ours, written where the line that scheduled it stood.
    EXPECT_EQ(occurrences(tab, localizedTitle(SSHConnectionIssueKind::connectionRefused)), 1) << screen.toStdString();
    EXPECT_EQ(occurrences(tab, localizedSuggestion(SSHConnectionIssueKind::connectionRefused)), 1);
    EXPECT_FALSE(screen.contains(localizedDescription(SSHDisconnectReasonKind::networkInterrupted))) << screen.toStdString();
    EXPECT_FALSE(screen.contains(scheduledLine(reason, 1, 2, 1))) << screen.toStdString();
    EXPECT_FALSE(screen.contains(scheduledLine(reason, 2, 2, 2))) << screen.toStdString();
    const qsizetype diagnosis = screen.indexOf(localizedTitle(SSHConnectionIssueKind::connectionRefused));
    const qsizetype attempt1 = screen.indexOf(L10n::format(QStringLiteral("ssh.reconnect.attempting"), 1));
    const qsizetype attempt2 = screen.indexOf(L10n::format(QStringLiteral("ssh.reconnect.attempting"), 2));
    ASSERT_GE(diagnosis, 0) << screen.toStdString();
    EXPECT_LT(diagnosis, attempt1);
    EXPECT_LT(attempt1, attempt2);
    EXPECT_LT(attempt2, screen.indexOf(exhausted));
    EXPECT_EQ(occurrences(tab, L10n::format(QStringLiteral("ssh.reconnect.attempting"), 1)), 1);
    EXPECT_EQ(occurrences(tab, L10n::format(QStringLiteral("ssh.reconnect.attempting"), 2)), 1);
    // The diagnostic comes below ssh's own message.
    EXPECT_LT(screen.indexOf(QStringLiteral("Connection refused")),
              screen.indexOf(localizedTitle(SSHConnectionIssueKind::connectionRefused)));
    // It names the failing hop and offers the route's probes.
    EXPECT_EQ(occurrences(tab, L10n::string(QStringLiteral("ssh.route_probe.title"))), 1);
    EXPECT_TRUE(screen.contains(QStringLiteral("nc -vz -w 5 '127.0.0.1' %1").arg(closedPort))) << screen.toStdString();
    EXPECT_TRUE(screen.contains(L10n::format(QStringLiteral("ssh.route_diagnostic.target.connectionRefused"),
                                             QStringLiteral("loopback"), QStringLiteral("127.0.0.1"), closedPort)));
    // The route names the port, so two profiles for one host read differently.
    EXPECT_TRUE(screen.contains(L10n::format(QStringLiteral("ssh.route_diagnostic.route"),
                                             L10n::string(QStringLiteral("ssh.route.local")) + QStringLiteral(" -> ")
                                                 + LoopbackSSHServers::userName()
                                                 + QStringLiteral("@127.0.0.1:%1").arg(closedPort))))
        << screen.toStdString();
}

// A host name that does not resolve is diagnosed like every other failure, below ssh's own
// line and before the reconnect that the policy still allows (the name service may be back).
TEST_F(SSHReconnectTest, ANameThatDoesNotResolveIsDiagnosedBeforeAnyReconnect)
{
    SSHConnectionProfile nowhere = profile(port);
    nowhere.name = QStringLiteral("nowhere");
    nowhere.host = QStringLiteral("nonexistent.invalid");
    HostedTab tab(TerminalLaunchConfiguration::ssh(nowhere));
    const QString scheduled = scheduledLine(SSHDisconnectReasonKind::notConnected, 1, 2, 1);
    ASSERT_TRUE(waitFor([&] { return text(tab).contains(scheduled); })) << text(tab).toStdString();
    const QString screen = text(tab);
    const qsizetype diagnosis = screen.indexOf(localizedTitle(SSHConnectionIssueKind::hostNameNotResolved));
    ASSERT_GE(diagnosis, 0) << screen.toStdString();
    EXPECT_LT(screen.indexOf(QStringLiteral("Could not resolve hostname nonexistent.invalid")), diagnosis);
    EXPECT_LT(diagnosis, screen.indexOf(scheduled));
    EXPECT_TRUE(screen.contains(L10n::format(QStringLiteral("ssh.route_diagnostic.target.hostNameNotResolved"),
                                             QStringLiteral("nowhere"), QStringLiteral("nonexistent.invalid"), port)))
        << screen.toStdString();
    EXPECT_TRUE(screen.contains(QStringLiteral("getent ahosts 'nonexistent.invalid'"))) << screen.toStdString();
}

TEST_F(SSHReconnectTest, AWrongKeyAndAChangedHostKeyStopWithoutRetrying)
{
    // The server refuses a key it does not know.
    {
        HostedTab tab(TerminalLaunchConfiguration::ssh(profile(port, {}, newKey(QStringLiteral("wrong_key")))));
        ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; })) << text(tab).toStdString();
        EXPECT_EQ(occurrences(tab, localizedTitle(SSHConnectionIssueKind::permissionDenied)), 1) << text(tab).toStdString();
        // The server answered: the hop line says it refused the login.
        EXPECT_TRUE(text(tab).contains(L10n::format(QStringLiteral("ssh.route_diagnostic.target.permissionDenied"),
                                                    QStringLiteral("loopback"), QStringLiteral("127.0.0.1"), port)))
            << text(tab).toStdString();
        EXPECT_TRUE(text(tab).contains(L10n::format(
            QStringLiteral("ssh.reconnect.stopped_with_reason"),
            localizedDescription(SSHDisconnectReasonKind::authenticationOrSecurityStopped))));
        EXPECT_FALSE(text(tab).contains(L10n::format(QStringLiteral("ssh.reconnect.attempting"), 1)));
        EXPECT_EQ(tab.controller()->sshReconnectAttemptCount(), 0);
    }
    // known_hosts holds another key for the server.
    const QString otherKey = newKey(QStringLiteral("other_host_key"));
    QFile hostKey(otherKey + QStringLiteral(".pub"));
    ASSERT_TRUE(hostKey.open(QIODevice::ReadOnly));
    const QString knownHosts = folder.filePath(QStringLiteral("changed_known_hosts"));
    QFile known(knownHosts);
    ASSERT_TRUE(known.open(QIODevice::WriteOnly));
    known.write(QStringLiteral("[127.0.0.1]:%1 ").arg(port).toUtf8() + hostKey.readAll().split(' ').mid(0, 2).join(' ') + '\n');
    known.close();
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile(port, knownHosts)));
    ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; })) << text(tab).toStdString();
    const QString screen = text(tab);
    EXPECT_EQ(occurrences(tab, localizedTitle(SSHConnectionIssueKind::hostKeyVerificationFailed)), 1) << screen.toStdString();
    EXPECT_TRUE(screen.contains(L10n::format(QStringLiteral("ssh.route_diagnostic.target.hostKeyVerificationFailed"),
                                             QStringLiteral("loopback"), QStringLiteral("127.0.0.1"), port)))
        << screen.toStdString();
    // The repair hint names the file ssh found the old key in.
    EXPECT_TRUE(screen.contains(QStringLiteral("ssh-keygen -f '%1' -R '[127.0.0.1]:%2'").arg(knownHosts).arg(port)))
        << screen.toStdString();
    // The diagnosis follows ssh's whole warning and quotes its warning line.
    EXPECT_LT(screen.indexOf(QStringLiteral("Host key verification failed.")),
              screen.indexOf(localizedTitle(SSHConnectionIssueKind::hostKeyVerificationFailed)));
    EXPECT_TRUE(screen.contains(L10n::format(QStringLiteral("ssh.route_diagnostic.evidence"),
                                             QStringLiteral("WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!"))))
        << screen.toStdString();
    EXPECT_TRUE(screen.contains(L10n::format(QStringLiteral("ssh.reconnect.stopped_with_reason"),
                                             localizedDescription(SSHDisconnectReasonKind::authenticationOrSecurityStopped))));
}

// Runs "ssh -O <command>" for the profile's own configuration: whether its master answered.
bool controlMaster(const SSHConnectionProfile &profile, const QString &command)
{
    const SSHConnectionProfile clean = profile.normalized();
    QProcess ssh;
    ssh.setProcessChannelMode(QProcess::MergedChannels);
    ssh.start(SSHConfigMaterializer::sshExecutable(), {"-O", command, "-F", SSHConfigMaterializer::configFilePath(clean),
                                                       SSHConfigMaterializer::hostAliases(clean).targetAlias});
    return ssh.waitForFinished(60000) && ssh.exitStatus() == QProcess::NormalExit && ssh.exitCode() == 0;
}

// Two profiles for one account, the first with the right key and the second with a wrong
// one, both reusing their connections: the second tab's login is refused rather than carried
// through the master the first tab opened.
TEST_F(SSHReconnectTest, AProfileNeverLogsInThroughAnotherProfilesConnection)
{
    SSHConnectionProfile loop = profile(port);
    loop.name = QStringLiteral("loop");
    loop.connectionReuseEnabled = true;
    SSHConnectionProfile badkey = loop;
    badkey.id = QUuid::createUuid();
    badkey.name = QStringLiteral("badkey");
    badkey.identityFiles = {servers.strangerKey()};

    HostedTab first(TerminalLaunchConfiguration::ssh(loop));
    ASSERT_TRUE(waitFor([&] { return startupDone(first); })) << text(first).toStdString();
    // The first tab's own connection is shared, as its profile asks.
    EXPECT_TRUE(controlMaster(loop, QStringLiteral("check")));

    HostedTab second(TerminalLaunchConfiguration::ssh(badkey));
    ASSERT_TRUE(waitFor([&] { return second.session->state().exited; })) << text(second).toStdString();
    EXPECT_EQ(occurrences(second, localizedTitle(SSHConnectionIssueKind::permissionDenied)), 1)
        << text(second).toStdString();
    EXPECT_EQ(second.session->state(), TerminalSession::State::exitedWith(255));
    EXPECT_FALSE(controlMaster(badkey, QStringLiteral("check")));
    controlMaster(loop, QStringLiteral("exit"));
}

// Two tabs of a profile that shares its connection through a jump host and holds a forward:
// closing the tab that opened the connection ends neither the other tab nor the forward.
TEST_F(SSHReconnectTest, ClosingTheTabThatOpenedASharedConnectionLeavesTheOtherTabAndTheForward)
{
    // The jump hop's ssh learns the servers' key from the client first on PATH.
    servers.writeTrustingClient(folder.path());
    const ScopedEnvironmentVariable path("PATH", (folder.path() + ":" + qgetenv("PATH")).toUtf8());
    const quint16 bastion = servers.start();
    ASSERT_NE(bastion, 0) << servers.problem().toStdString();
    SSHConnectionProfile shared = profile(port);
    shared.connectionReuseEnabled = true;
    shared.automaticReconnectEnabled = false;
    shared.jumpHosts = {SSHJumpHost{QUuid::createUuid(), QStringLiteral("bastion"), QStringLiteral("127.0.0.1"),
                                    LoopbackSSHServers::userName(), bastion, {servers.clientKey()}, {}}};
    const quint16 forwarded = TestPorts::forServer();
    shared.portForwards = {SSHPortForward{QUuid::createUuid(), SSHPortForwardKind::local, QStringLiteral("127.0.0.1"),
                                          forwarded, QStringLiteral("127.0.0.1"), port}};

    auto first = std::make_unique<HostedTab>(TerminalLaunchConfiguration::ssh(shared));
    ASSERT_TRUE(waitFor([&] { return startupDone(*first); })) << text(*first).toStdString();
    HostedTab second(TerminalLaunchConfiguration::ssh(shared));
    ASSERT_TRUE(waitFor([&] { return startupDone(second); })) << text(second).toStdString();
    // The quotes keep the echoed command line from reading as the answer.
    second.type(QStringLiteral("sleep 3; echo SECOND-TAB-FINIS''HED"));
    second.press(Qt::Key_Return);
    // The first tab closes as Close Tab closes it: its process group is hung up.
    first.reset();
    const QString finished = QStringLiteral("SECOND-TAB-FINISHED");
    ASSERT_TRUE(waitFor([&] { return text(second).contains(finished) || second.session->state().exited; }));
    EXPECT_TRUE(text(second).contains(finished)) << text(second).toStdString();
    EXPECT_TRUE(second.controller()->isProcessRunning());

    // The forward still carries traffic: the sshd behind it greets.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, forwarded);
    ASSERT_TRUE(socket.waitForConnected(30000));
    ASSERT_TRUE(waitFor([&] { return socket.canReadLine() || socket.state() != QAbstractSocket::ConnectedState; }));
    EXPECT_TRUE(socket.readLine().startsWith("SSH-2.0-"));
    controlMaster(shared, QStringLiteral("exit"));
}

TEST_F(SSHReconnectTest, ARemoteCommandsPermissionDeniedIsNoLoginFailureAndAKilledSessionIsNotRetried)
{
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile(port)));
    ASSERT_TRUE(waitFor([&] { return startupDone(tab); })) << text(tab).toStdString();
    // The remote shell prints a "Permission denied" of its own, then its session's sshd
    // process dies under it.
    tab.type(QStringLiteral("echo \"cat: /etc/shadow-copy: Permission\"' denied'; sleep 1; kill -9 $PPID"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; })) << text(tab).toStdString();
    const QString screen = text(tab);
    EXPECT_TRUE(screen.contains(QStringLiteral("/etc/shadow-copy: Permission denied"))) << screen.toStdString();
    EXPECT_FALSE(screen.contains(localizedTitle(SSHConnectionIssueKind::permissionDenied))) << screen.toStdString();
    EXPECT_TRUE(screen.contains(L10n::format(QStringLiteral("ssh.reconnect.stopped_with_reason"),
                                             localizedDescription(SSHDisconnectReasonKind::remoteClosedConnection))))
        << screen.toStdString();
    EXPECT_EQ(tab.session->state(), TerminalSession::State::exitedWith(255));

    // Reconnecting by hand starts a new connection through the start gate.
    tab.session->reconnectSSH();
    EXPECT_FALSE(tab.session->state().exited);
    EXPECT_TRUE(text(tab).contains(L10n::string(QStringLiteral("ssh.reconnect.manual_start"))));
    ASSERT_TRUE(waitFor([&] { return tab.controller()->isProcessRunning(); }));
    tab.type(QStringLiteral("exit 0"));
    ASSERT_TRUE(waitFor([&] {
        tab.press(Qt::Key_Return);
        return QTest::qWaitFor([&] { return tab.session->state().exited; }, 2000);
    }));
    // A clean exit ends quietly.
    EXPECT_EQ(tab.session->state(), TerminalSession::State::exitedWith(0));
    EXPECT_EQ(occurrences(tab, QStringLiteral("Not reconnecting")), 1);
}

// A connection of its own, or a client of the profile's shared master whose keep-alives find
// the path stalled: either way the drop is retried, and the session comes back with the path.
struct StallCase {
    const char *name;
    bool connectionReuse;
    // How the end reads: ssh's own timeout names no cause, a shared master's end is a drop.
    SSHDisconnectReasonKind reason;
};

void PrintTo(const StallCase &row, std::ostream *out) { *out << row.name; }

class SSHStalledPathTest : public SSHReconnectTest, public ::testing::WithParamInterface<StallCase>
{
};

TEST_P(SSHStalledPathTest, EndsByKeepAliveAndIsReconnectedAutomatically)
{
    StallableRelay relay(port);
    SSHConnectionProfile through = relayProfile(relay);
    through.connectionReuseEnabled = GetParam().connectionReuse;
    HostedTab tab(TerminalLaunchConfiguration::ssh(through));
    ASSERT_TRUE(waitFor([&] { return startupDone(tab); })) << text(tab).toStdString();

    relay.setStalled(true);
    const QString scheduled = scheduledLine(GetParam().reason, 1, 2, 1);
    ASSERT_TRUE(waitFor([&] { return text(tab).contains(scheduled) || tab.session->state().exited; }))
        << text(tab).toStdString();
    ASSERT_TRUE(text(tab).contains(scheduled)) << text(tab).toStdString();
    // While the attempt waits the tab is not shown as ended.
    EXPECT_FALSE(tab.session->state().exited);
    EXPECT_FALSE(tab.session->canReconnectSSH());

    relay.setStalled(false);
    ASSERT_TRUE(waitFor([&] { return tab.controller()->isProcessRunning() && !tab.controller()->isTypingStartupText(); }));
    EXPECT_TRUE(text(tab).contains(L10n::format(QStringLiteral("ssh.reconnect.attempting"), 1)));
    // The new connection carries a shell again.
    tab.type(QStringLiteral("echo back-$((40+2))"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return text(tab).contains(QStringLiteral("back-42")); })) << text(tab).toStdString();
    if (GetParam().connectionReuse)
        controlMaster(through, QStringLiteral("exit"));
}

INSTANTIATE_TEST_SUITE_P(
    Reuse, SSHStalledPathTest,
    ::testing::Values(StallCase{"OwnConnection", false, SSHDisconnectReasonKind::unknownFailure},
                      StallCase{"SharedConnection", true, SSHDisconnectReasonKind::networkInterrupted}),
    [](const ::testing::TestParamInfo<StallCase> &info) { return std::string(info.param.name); });

// A known-hosts file that trusts the servers' key at another port (a relay's).
QString knownHostsFor(const LoopbackSSHServers &servers, quint16 port, const QString &path)
{
    QFile known(servers.knownHosts());
    if (!known.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = known.readAll().split('\n').first().split(' ').mid(1, 2).join(' ');
    QFile relayKnown(path);
    if (!relayKnown.open(QIODevice::WriteOnly))
        return {};
    relayKnown.write(QStringLiteral("[127.0.0.1]:%1 ").arg(port).toUtf8() + key + '\n');
    return path;
}

// A password typed wrong once, then right: ssh says so and asks again, then lets the user in.
// Nothing tells of a refused login, and when the path of the session that came up stalls
// later, the tab reconnects as for any dropped connection.
TEST_F(SSHReconnectTest, APasswordTypedWrongOnceThenRightIsNoRefusedLogin)
{
    ScopedSystemUser user(62);
    if (!user.problem().isEmpty())
        GTEST_SKIP() << user.problem().toStdString();
    const QString password = QStringLiteral("Right-Pass-42");
    ASSERT_TRUE(user.setPassword(password)) << user.problem().toStdString();
    const quint16 passwords = servers.start({}, true);
    ASSERT_NE(passwords, 0) << servers.problem().toStdString();
    StallableRelay relay(passwords);
    SSHConnectionProfile login;
    login.name = QStringLiteral("password-login");
    login.host = QStringLiteral("127.0.0.1");
    login.port = relay.port();
    login.user = user.name();
    login.connectionReuseEnabled = false;
    login.automaticReconnectEnabled = true;
    login.automaticReconnectAttempts = 2;
    login.automaticReconnectDelaySeconds = 1;
    login.extraOptions = {"UserKnownHostsFile " + knownHostsFor(servers, relay.port(), folder.filePath("relay_known_hosts")),
                          "GlobalKnownHostsFile /dev/null", "StrictHostKeyChecking yes", "PubkeyAuthentication no",
                          "ServerAliveInterval 1", "ServerAliveCountMax 2"};
    HostedTab tab(TerminalLaunchConfiguration::ssh(login));
    const QString prompt = QStringLiteral("password:");
    ASSERT_TRUE(waitFor([&] { return occurrences(tab, prompt) == 1; })) << text(tab).toStdString();
    tab.type(QStringLiteral("wrong-pass"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return occurrences(tab, prompt) == 2; })) << text(tab).toStdString();
    EXPECT_TRUE(text(tab).contains(QStringLiteral("Permission denied, please try again."))) << text(tab).toStdString();
    tab.type(password);
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab.controller()->didSSHSessionComeUp() && !tab.controller()->isTypingStartupText(); }))
        << text(tab).toStdString();
    // The quotes keep the echoed command line from reading as the answer.
    tab.type(QStringLiteral("echo logged-''in"));
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return text(tab).contains(QStringLiteral("logged-in")); })) << text(tab).toStdString();
    EXPECT_FALSE(text(tab).contains(localizedTitle(SSHConnectionIssueKind::permissionDenied))) << text(tab).toStdString();

    relay.setStalled(true);
    const QString attempt = L10n::format(QStringLiteral("ssh.reconnect.attempting"), 1);
    ASSERT_TRUE(waitFor([&] { return text(tab).contains(attempt) || tab.session->state().exited; }))
        << text(tab).toStdString();
    EXPECT_TRUE(text(tab).contains(attempt)) << text(tab).toStdString();
    EXPECT_FALSE(text(tab).contains(QStringLiteral("Not reconnecting"))) << text(tab).toStdString();
    EXPECT_FALSE(text(tab).contains(localizedTitle(SSHConnectionIssueKind::permissionDenied))) << text(tab).toStdString();
}

// A password typed wrong until ssh gives up: the refusal is diagnosed once, below ssh's last
// word, and no reconnect follows.
TEST_F(SSHReconnectTest, APasswordTypedWrongUntilSSHGivesUpIsDiagnosedOnceItGaveUp)
{
    ScopedSystemUser user(62);
    if (!user.problem().isEmpty())
        GTEST_SKIP() << user.problem().toStdString();
    ASSERT_TRUE(user.setPassword(QStringLiteral("Right-Pass-42"))) << user.problem().toStdString();
    const quint16 passwords = servers.start({}, true);
    ASSERT_NE(passwords, 0) << servers.problem().toStdString();
    SSHConnectionProfile login = profile(passwords);
    login.user = user.name();
    login.identityFiles.clear();
    login.extraOptions = {"UserKnownHostsFile " + servers.knownHosts(), "GlobalKnownHostsFile /dev/null",
                          "StrictHostKeyChecking yes", "PubkeyAuthentication no", "NumberOfPasswordPrompts 2"};
    HostedTab tab(TerminalLaunchConfiguration::ssh(login));
    const QString prompt = QStringLiteral("password:");
    const QString title = localizedTitle(SSHConnectionIssueKind::permissionDenied);
    for (int typed = 1; typed <= 2; ++typed) {
        ASSERT_TRUE(waitFor([&] { return occurrences(tab, prompt) == typed; })) << text(tab).toStdString();
        EXPECT_FALSE(text(tab).contains(title)) << text(tab).toStdString();
        tab.type(QStringLiteral("wrong-pass"));
        tab.press(Qt::Key_Return);
    }
    ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; })) << text(tab).toStdString();
    const QString screen = text(tab);
    EXPECT_EQ(occurrences(tab, title), 1) << screen.toStdString();
    EXPECT_LT(screen.indexOf(QStringLiteral("Permission denied (")), screen.indexOf(title)) << screen.toStdString();
    EXPECT_TRUE(screen.contains(L10n::format(QStringLiteral("ssh.reconnect.stopped_with_reason"),
                                             localizedDescription(SSHDisconnectReasonKind::authenticationOrSecurityStopped))))
        << screen.toStdString();
}

// Keys typed while the tab waits to reconnect are kept for the new connection: they reach the
// new shell's prompt, after it started and never into what sets it up (nothing of that, nor
// the report nonce, shows); the startup command is left out, as the keys came first.
TEST_F(SSHReconnectTest, KeysTypedWhileReconnectingReachTheNewShell)
{
    StallableRelay relay(port);
    HostedTab tab(TerminalLaunchConfiguration::ssh(relayProfile(relay)), QSize(1400, 480));
    ASSERT_TRUE(waitFor([&] { return startupDone(tab); })) << text(tab).toStdString();
    relay.setStalled(true);
    ASSERT_TRUE(waitFor([&] { return tab.controller()->isSSHReconnectPending(); })) << text(tab).toStdString();
    tab.type(QStringLiteral("echo typed-while-'reconnecting'"));
    relay.setStalled(false);
    ASSERT_TRUE(waitFor([&] {
        return tab.controller()->isProcessRunning() && !tab.controller()->isTypingStartupText() && tab.prompts() > 0;
    })) << text(tab).toStdString();
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return text(tab).contains(QStringLiteral("\ntyped-while-reconnecting")); }))
        << text(tab).toStdString();
    const QString screen = text(tab);
    const QString nonce = QString::fromLatin1(tab.session->shellIntegrationNonce());
    for (const QString &hidden : {nonce, QStringLiteral("tw:"), QStringLiteral("printf"), QStringLiteral("stty"),
                                  QStringLiteral("_tidewell")})
        EXPECT_FALSE(screen.contains(hidden)) << hidden.toStdString() << "\n" << screen.toStdString();
    EXPECT_EQ(occurrences(tab, L10n::string(QStringLiteral("ssh.startup.left_out_input_first"))), 1)
        << screen.toStdString();
    // Typed once, where the user typed it: at the prompt.
    EXPECT_EQ(occurrences(tab, QStringLiteral("echo typed-while-'reconnecting'")), 1) << screen.toStdString();
}

// A server that takes the connection and never greets: each attempt ends at the profile's time
// limit, the diagnosis says so once, and the tab stops once the attempts are used.
TEST_F(SSHReconnectTest, AnAttemptAtAServerThatNeverGreetsEndsAtItsTimeLimit)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held.emplace_back(socket);
    });
    SSHConnectionProfile mute = profile(silent.serverPort());
    mute.extraOptions.removeAll(QStringLiteral("ConnectTimeout 60"));
    // The shortest keep-alive interval a profile has.
    mute.keepAliveIntervalSeconds = 5;
    mute.automaticReconnectAttempts = 1;
    HostedTab tab(TerminalLaunchConfiguration::ssh(mute));
    const QString exhausted = L10n::format(QStringLiteral("ssh.reconnect.exhausted_with_reason"),
                                           localizedDescription(SSHDisconnectReasonKind::notConnected));
    ASSERT_TRUE(waitFor([&] { return text(tab).contains(exhausted); })) << text(tab).toStdString();
    // ssh's own explanation of the last attempt may reach the screen just after the line
    // that gives up.
    // (A line of its own: the diagnosis quotes it after "Evidence:".)
    const QString timedOut = QStringLiteral("\nConnection to 127.0.0.1 port %1 timed out").arg(silent.serverPort());
    EXPECT_TRUE(waitFor([&] { return occurrences(tab, timedOut) == 2; })) << text(tab).toStdString();
    const QString screen = text(tab);
    EXPECT_EQ(occurrences(tab, localizedTitle(SSHConnectionIssueKind::connectionTimedOut)), 1) << screen.toStdString();
    EXPECT_EQ(occurrences(tab, L10n::format(QStringLiteral("ssh.reconnect.attempting"), 1)), 1) << screen.toStdString();
    EXPECT_FALSE(screen.contains(scheduledLine(SSHDisconnectReasonKind::notConnected, 1, 1, 1))) << screen.toStdString();
    EXPECT_LT(screen.indexOf(localizedTitle(SSHConnectionIssueKind::connectionTimedOut)),
              screen.indexOf(L10n::format(QStringLiteral("ssh.reconnect.attempting"), 1)));
    EXPECT_LT(screen.indexOf(L10n::format(QStringLiteral("ssh.reconnect.attempting"), 1)), screen.indexOf(exhausted));
    EXPECT_EQ(held.size(), 2u);
}

// An outage gets the profile's attempts however long each one takes: an attempt that waits
// longer than a minute for a server that never greets still counts, and the tab gives up
// after it. (The first connection is closed at once, so only the attempt is long.)
TEST_F(SSHReconnectTest, AnAttemptLongerThanAMinuteStillCountsAndTheTabGivesUp)
{
    SilentLoopbackHost silent(true);
    SSHConnectionProfile slow = profile(silent.port());
    slow.extraOptions.replace(slow.extraOptions.indexOf(QStringLiteral("ConnectTimeout 60")),
                              QStringLiteral("ConnectTimeout 61"));
    slow.automaticReconnectAttempts = 1;
    HostedTab tab(TerminalLaunchConfiguration::ssh(slow));
    const QString attempt = L10n::format(QStringLiteral("ssh.reconnect.attempting"), 1);
    const QString exhausted = L10n::format(QStringLiteral("ssh.reconnect.exhausted_with_reason"),
                                           localizedDescription(SSHDisconnectReasonKind::notConnected));
    ASSERT_TRUE(waitFor([&] { return occurrences(tab, attempt) == 1; })) << text(tab).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(tab).contains(exhausted) || occurrences(tab, attempt) > 1; }, 120000))
        << text(tab).toStdString();
    EXPECT_TRUE(text(tab).contains(exhausted)) << text(tab).toStdString();
    EXPECT_EQ(occurrences(tab, attempt), 1) << text(tab).toStdString();
    EXPECT_TRUE(tab.session->canReconnectSSH());
    EXPECT_EQ(silent.connections(), 2);
}

// Counts of what a shared connection's route through a bastion leaves behind: processes that
// run with the profile's configuration, and sessions the bastion still holds.
struct LeftBehind {
    qsizetype processes = 0;
    int bastionSessions = 0;
    int silentHostConnections = 0;
    bool operator==(const LeftBehind &) const = default;
};

void PrintTo(const LeftBehind &left, std::ostream *out)
{
    *out << left.processes << " processes, " << left.bastionSessions << " bastion sessions, "
         << left.silentHostConnections << " connections at the silent host";
}

// A profile that shares its connection and reaches a host that never greets through a bastion:
// a tab closed while its attempt waits, and a tab whose every attempt failed until it gave up,
// leave no process and no session behind, at the bastion or the host.
TEST_F(SSHReconnectTest, AttemptsThroughASharedJumpRouteLeaveNothingBehind)
{
    // The jump hop's ssh learns the servers' key from the client first on PATH.
    servers.writeTrustingClient(folder.path());
    const ScopedEnvironmentVariable path("PATH", (folder.path() + ":" + qgetenv("PATH")).toUtf8());
    const quint16 bastion = servers.start();
    ASSERT_NE(bastion, 0) << servers.problem().toStdString();
    SilentLoopbackHost silent;
    SSHConnectionProfile mute = profile(silent.port());
    mute.extraOptions.removeAll(QStringLiteral("ConnectTimeout 60"));
    mute.keepAliveIntervalSeconds = 5;
    mute.connectionReuseEnabled = true;
    mute.jumpHosts = {SSHJumpHost{QUuid::createUuid(), QStringLiteral("bastion"), QStringLiteral("127.0.0.1"),
                                  LoopbackSSHServers::userName(), bastion, {servers.clientKey()}, {}}};
    const QString config = SSHConfigMaterializer::configFilePath(mute.normalized());
    const auto left = [&] {
        return LeftBehind{livingProcessesWithArgument(config).size(), TestPorts::establishedConnections(bastion),
                          TestPorts::establishedConnections(silent.port())};
    };

    {
        HostedTab tab(TerminalLaunchConfiguration::ssh(mute));
        // The route reached the host through the bastion; the greeting is awaited.
        ASSERT_TRUE(waitFor([&] { return silent.connections() == 1 && left().bastionSessions == 1; }))
            << text(tab).toStdString();
    }
    EXPECT_TRUE(waitFor([&] { return left() == LeftBehind{}; })) << ::testing::PrintToString(left());

    HostedTab tab(TerminalLaunchConfiguration::ssh(mute));
    const QString gaveUp =
        L10n::format(QStringLiteral("ssh.reconnect.exhausted_with_reason"), QString()).trimmed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(tab).contains(gaveUp); }, 180000)) << text(tab).toStdString();
    EXPECT_EQ(occurrences(tab, L10n::format(QStringLiteral("ssh.reconnect.attempting"), 2)), 1) << text(tab).toStdString();
    EXPECT_TRUE(waitFor([&] { return left() == LeftBehind{}; })) << ::testing::PrintToString(left());

    // Without a shared connection the tab gives up after its last attempt through the bastion
    // too, and says so.
    SSHConnectionProfile alone = mute;
    alone.connectionReuseEnabled = false;
    HostedTab unshared(TerminalLaunchConfiguration::ssh(alone));
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(unshared).contains(gaveUp); }, 180000)) << text(unshared).toStdString();
    EXPECT_EQ(occurrences(unshared, L10n::format(QStringLiteral("ssh.reconnect.attempting"), 2)), 1)
        << text(unshared).toStdString();
    EXPECT_TRUE(unshared.session->canReconnectSSH());
}

TEST_F(SSHReconnectTest, ClosingTheTabWhileAnAttemptWaitsLaunchesNothing)
{
    const RefusingLoopbackPort refusing;
    SSHConnectionProfile refused = profile(refusing.port());
    refused.automaticReconnectDelaySeconds = 2;
    auto tab = std::make_unique<HostedTab>(TerminalLaunchConfiguration::ssh(refused));
    ASSERT_TRUE(waitFor([&] { return tab->controller()->isSSHReconnectPending(); })) << text(*tab).toStdString();
    // The waiting attempt is cancelled with the tab: its timer can no longer fire.
    tab->session->terminate();
    EXPECT_FALSE(tab->controller()->isSSHReconnectPending());
}

}  // namespace

namespace {

// ssh's warning about a changed host key as it came from the real client (a capture of it),
// here for a known-hosts file whose name holds a blank and a quote.
QByteArray changedHostKeyWarning(const QString &knownHosts)
{
    QFile capture(TestEnvironment::sourcePath(QStringLiteral("tests/ssh/import/fixtures/ssh-output/host-key-changed.txt")));
    EXPECT_TRUE(capture.open(QIODevice::ReadOnly));
    return QString::fromUtf8(capture.readAll())
        .replace(QStringLiteral("/tmp/ssh output capture/host-key-changed.known_hosts"), knownHosts)
        .replace(QStringLiteral("[127.0.0.1]:43327"), QStringLiteral("[127.0.0.2]:2250"))
        .toUtf8();
}

// The banner comes in a read of its own, the rest later: the diagnosis waits for the end of
// the warning, so its repair command names the file ssh named, quoted for the shell.
TEST(SSHDiagnostics, AChangedHostKeyIsDiagnosedFromTheWholeWarning)
{
    // A tab too small to start never runs ssh: its output is fed by hand.
    SSHConnectionProfile profile;
    profile.name = QStringLiteral("moved");
    profile.host = QStringLiteral("127.0.0.2");
    profile.port = 2250;
    const QString knownHosts = QStringLiteral("/home/ops/work keys/o'known_hosts");
    profile.extraOptions = {QStringLiteral("UserKnownHostsFile \"%1\"").arg(knownHosts)};
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(110, 70));
    const auto text = [&] { return tab.view()->bufferText(); };
    const QString title = localizedTitle(SSHConnectionIssueKind::hostKeyVerificationFailed);

    const QByteArray warning = changedHostKeyWarning(knownHosts);
    const qsizetype cut = warning.indexOf("IT IS POSSIBLE");
    tab.view()->receive(warning.left(cut));
    ASSERT_TRUE(waitFor([&] { return text().contains(QStringLiteral("REMOTE HOST IDENTIFICATION HAS CHANGED")); }));
    EXPECT_FALSE(text().contains(title)) << text().toStdString();

    tab.view()->receive(warning.mid(cut));
    ASSERT_TRUE(waitFor([&] { return text().contains(title); })) << text().toStdString();
    const QString screen = text();
    EXPECT_LT(screen.indexOf(QStringLiteral("Host key verification failed.")), screen.indexOf(title));
    EXPECT_TRUE(screen.contains(L10n::format(QStringLiteral("ssh.route_diagnostic.evidence"),
                                             QStringLiteral("WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!"))))
        << screen.toStdString();
    EXPECT_TRUE(screen.contains(QStringLiteral("ssh-keygen -f '/home/ops/work keys/o'\\''known_hosts' -R '[127.0.0.2]:2250'")))
        << screen.toStdString();
    EXPECT_EQ(screen.count(title), 1);
}

TEST(SSHDiagnostics, ACharacterSplitBetweenTwoReadsIsDecodedWhole)
{
    // A tab too small to start never runs ssh: its output is fed by hand, split inside the
    // "é" of a host name.
    SSHConnectionProfile profile;
    profile.host = QStringLiteral("h\u00e9te");
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile), QSize(110, 70));
    tab.view()->receive(QByteArrayLiteral("ssh: connect to host h\xc3"));
    tab.view()->receive(QByteArrayLiteral("\xa9te port 22: Connection refused\r\n"));
    const auto text = [&] { return tab.view()->bufferText(); };
    ASSERT_TRUE(waitFor([&] { return text().contains(localizedTitle(SSHConnectionIssueKind::connectionRefused)); }))
        << text().toStdString();
    EXPECT_TRUE(text().contains(QStringLiteral("host h\u00e9te port 22"))) << text().toStdString();
    EXPECT_FALSE(tab.controller()->hasStarted());
}

}  // namespace
