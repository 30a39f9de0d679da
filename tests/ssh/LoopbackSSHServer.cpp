/*
 * Builds a throwaway key set in a temporary folder, then runs sshd processes that read it. The
 * constructor creates the keys. Each successful start() writes a configuration, waits for sshd to
 * listen, adds a known-hosts line for its port and keeps the process until destruction. profile()
 * and writeTrustingClient() point clients at those same files, so they are of use only for ports
 * start() has returned. m_problem is the shared failure state: while it is set, start() gives up
 * at once.
 */
#include "LoopbackSSHServer.h"

#include "TestPorts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

LoopbackSSHServers::LoopbackSSHServers()
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd"))) {
        m_problem = QStringLiteral("sshd is not installed");
        return;
    }
    for (const char *name : {"host_key", "client_key", "stranger_key"}) {
        // Stops at the first key that fails; run() has already stored the reason in m_problem.
        if (!run(QStringLiteral("ssh-keygen"), {"-q", "-t", "ed25519", "-N", "", "-C", "", "-f",
                                                 m_folder.filePath(QString::fromLatin1(name))}))
            return;
    }
    // Only the client key's public half goes into the list, so sshd refuses the stranger key
    // although it was made the same way.
    QFile::copy(m_folder.filePath(QStringLiteral("client_key.pub")), m_folder.filePath(QStringLiteral("authorized_keys")));
    // sshd reads the key list as the user logging in: users made for a test log in too. Only
    // the list is readable; the private keys stay the owner's.
    QFile::setPermissions(m_folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    QFile::setPermissions(m_folder.filePath(QStringLiteral("authorized_keys")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // sshd run by root needs its privilege separation folder.
    if (getuid() == 0)
        QDir().mkpath(QStringLiteral("/run/sshd"));
}

LoopbackSSHServers::~LoopbackSSHServers()
{
    for (Server &server : m_servers) {
        server.process->terminate();
        // An sshd that ignores the polite request for 30 seconds is killed. The process objects
        // are then destroyed before the temporary folder, because m_servers is declared after
        // m_folder.
        if (!server.process->waitForFinished(30000))
            server.process->kill();
    }
}

bool LoopbackSSHServers::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished() is also false when the program could not be started, so that case ends up
    // in m_problem too, possibly with no output after the colon.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        m_problem = program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAll());
        return false;
    }
    return true;
}

QString LoopbackSSHServers::userName()
{
    const passwd *entry = getpwuid(getuid());
    // A user id without a passwd entry gives an empty name instead of a null dereference.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

SSHConnectionProfile LoopbackSSHServers::profile(quint16 port) const
{
    SSHConnectionProfile profile;
    profile.name = QStringLiteral("loopback");
    profile.host = QStringLiteral("127.0.0.1");
    profile.port = port;
    profile.user = userName();
    profile.identityFiles = {clientKey()};
    profile.connectionReuseEnabled = false;
    // Strict checking makes ssh refuse a port that has no line in the known-hosts file, and batch
    // mode makes it fail where it would otherwise wait for an answer.
    profile.extraOptions = {"UserKnownHostsFile " + knownHosts(), "GlobalKnownHostsFile /dev/null",
                            "StrictHostKeyChecking yes", "BatchMode yes"};
    return profile;
}

void LoopbackSSHServers::writeTrustingClient(const QString &folder) const
{
    QFile wrapper(folder + QStringLiteral("/ssh"));
    if (!wrapper.open(QIODevice::WriteOnly))
        return;
    // "exec -a" is a bash feature, hence the interpreter. The fixed options stand before "$@"
    // because ssh keeps the first value it gets for an option, so a caller's later -o cannot
    // replace them. The known-hosts path sits in single quotes and must not contain one.
    wrapper.write(QStringLiteral("#!/bin/bash\nexec -a \"$0\" /usr/bin/ssh -o UserKnownHostsFile='%1' -o GlobalKnownHostsFile=/dev/null"
                                 " -o StrictHostKeyChecking=yes -o BatchMode=yes \"$@\"\n")
                      .arg(knownHosts())
                      .toUtf8());
    wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool LoopbackSSHServers::waitForPort(quint16 port, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Each try uses a fresh socket. A refused connection fails at once, so the pause below
        // keeps the loop from spinning; the last try may run about a second past the deadline.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(1000))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Makes up to five attempts, each with its own port, configuration and log. An sshd that runs but
// does not get its port leads to another attempt; a file that cannot be opened ends the loop, and
// an sshd that cannot be launched returns at once.
quint16 LoopbackSSHServers::start(const QString &forcedCommand, bool acceptPasswords)
{
    // A problem left by the constructor or by an earlier failed start() blocks later calls as
    // well.
    if (!m_problem.isEmpty())
        return 0;
    // A port taken between its choice and sshd's bind is retried with another.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = TestPorts::forServer();
        const QString config = m_folder.filePath(QStringLiteral("sshd_%1.conf").arg(port));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            break;
        // %1 is the port and %2 the folder, each used several times. StrictModes is off because
        // sshd would otherwise reject a key list owned by neither root nor the user logging in, as
        // happens for the extra test users.
        file.write(QStringLiteral("Port %1\n"
                                  "ListenAddress 127.0.0.1\n"
                                  "HostKey %2/host_key\n"
                                  "AuthorizedKeysFile %2/authorized_keys\n"
                                  "PidFile %2/sshd_%1.pid\n"
                                  "PermitRootLogin yes\n"
                                  "StrictModes no\n"
                                  "UsePAM no\n"
                                  "PasswordAuthentication %3\n"
                                  "KbdInteractiveAuthentication no\n"
                                  "AllowTcpForwarding yes\n"
                                  "PrintMotd no\n"
                                  "LogLevel DEBUG1\n")
                       .arg(port)
                       .arg(m_folder.path())
                       .arg(QLatin1String(acceptPasswords ? "yes" : "no"))
                       .toUtf8());
        // Written as one configuration line, so the command must not contain a line break.
        if (!forcedCommand.isEmpty())
            file.write("ForceCommand " + forcedCommand.toUtf8() + '\n');
        file.close();
        // The log goes to a file: a pipe nobody drains would stall a chatty server.
        Server server{port, std::make_unique<QProcess>(), m_folder.filePath(QStringLiteral("sshd_%1.log").arg(port))};
        // Merging sends stderr to the null device along with stdout, which leaves no pipe to
        // drain.
        server.process->setProcessChannelMode(QProcess::MergedChannels);
        server.process->setStandardOutputFile(QProcess::nullDevice());
        // -D keeps sshd in the foreground, so the process id checked below and the process stopped
        // in the destructor are the server itself.
        server.process->start(QStringLiteral("/usr/sbin/sshd"), {"-D", "-E", server.log, "-f", config});
        if (!server.process->waitForStarted(60000)) {
            m_problem = QStringLiteral("sshd did not start");
            return 0;
        }
        // sshd itself must hold the port: a connection could reach whoever took it first.
        const qint64 pid = server.process->processId();
        // The wait also ends early when sshd exits, for example after a failed bind. The state is
        // therefore checked again afterwards to tell an exit from a listening server.
        const bool listening = QTest::qWaitFor(
                                   [&] {
                                       return server.process->state() != QProcess::Running
                                              || TestPorts::isListenedOnBy(port, pid);
                                   },
                                   60000)
                               && server.process->state() == QProcess::Running;
        if (!listening) {
            QFile log(server.log);
            // The log's text becomes the problem, which the caller sees if no later attempt
            // succeeds.
            m_problem = QStringLiteral("sshd on port %1 did not listen: ").arg(port)
                        + QString::fromUtf8(log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray());
            server.process->kill();
            server.process->waitForFinished(30000);
            continue;
        }
        QFile known(knownHosts());
        QFile hostKey(m_folder.filePath(QStringLiteral("host_key.pub")));
        if (!known.open(QIODevice::Append) || !hostKey.open(QIODevice::ReadOnly))
            break;
        const QList<QByteArray> fields = hostKey.readAll().trimmed().split(' ');
        known.write(QStringLiteral("[127.0.0.1]:%1 ").arg(port).toUtf8() + fields.value(0) + ' ' + fields.value(1) + '\n');
        // Clears what a failed earlier attempt left, since start() would otherwise refuse the next
        // server.
        m_problem.clear();
        m_servers.push_back(std::move(server));
        return port;
    }
    // Keeps the more exact reason of a failed attempt if there is one.
    if (m_problem.isEmpty())
        m_problem = QStringLiteral("could not start sshd");
    return 0;
}

QString LoopbackSSHServers::log(quint16 port)
{
    // The file is read afresh on each call. An unknown port and an unreadable log both give an
    // empty string.
    for (const Server &server : m_servers) {
        if (server.port == port) {
            QFile file(server.log);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
    }
    return {};
}
