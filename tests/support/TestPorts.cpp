/*
 * Finds loopback ports for servers under test, reads from /proc who listens or is connected there,
 * and provides two endpoints that refuse or never answer. A port from forServer() is free when
 * tried but not reserved, so another process can take it first. startListening() therefore accepts
 * a port only when the process it started listens on it, and otherwise tries again with a new one.
 */
#include "TestPorts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Below 32768, where Linux starts handing out ports for outgoing connections, and above the
// ports well-known services use.
constexpr int firstPort = 20000;
// Not handed out itself: bounded() leaves out its upper limit, so the last candidate is 31999.
constexpr int endPort = 32000;

// A TCP socket bound to 127.0.0.1:port (0: any port), not listening; -1 when it cannot be.
int boundSocket(quint16 port)
{
    // Close-on-exec keeps programs started by the tests from inheriting the socket, which would
    // hold the port after this process closes it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The inodes of the sockets in a TCP state (hex, as /proc writes it: 0A listening, 01
// established) whose local address has this port.
QList<QByteArray> socketInodes(quint16 port, const QByteArray &state)
{
    // /proc writes ports as four upper-case hex digits: 20000 becomes ":4E20" and 80 becomes
    // ":0050".
    const QByteArray local = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    QList<QByteArray> inodes;
    // A server bound to the IPv6 wildcard address also takes IPv4 connections but is listed only
    // in the second table.
    for (const QString &path : {QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")}) {
        QFile table(path);
        if (!table.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : table.readAll().split('\n')) {
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode …
            const QList<QByteArray> fields = line.simplified().split(' ');
            // The size check drops the empty piece after the last line break. The heading line is
            // long enough to pass it, but its second field does not end in a port.
            if (fields.size() > 9 && fields[1].endsWith(local) && fields[3] == state)
                inodes.append(fields[9]);
        }
    }
    return inodes;
}

// The inodes of the sockets listening on the loopback (or any) address at this port.
QSet<QByteArray> listeningInodes(quint16 port)
{
    const QList<QByteArray> inodes = socketInodes(port, "0A");
    return QSet<QByteArray>(inodes.begin(), inodes.end());
}

}  // namespace

namespace TestPorts {

quint16 forServer()
{
    for (;;) {
        const auto candidate = static_cast<quint16>(QRandomGenerator::global()->bounded(firstPort, endPort));
        const int fd = boundSocket(candidate);
        // The bind is the test for a free port. The socket never listened or connected, so closing
        // it frees the port at once for the server.
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
    }
}

// Joins two views of /proc: the inodes of the sockets listening on the port, and the sockets the
// process holds open. If its descriptor folder cannot be read, the list is empty and the answer is
// false.
bool isListenedOnBy(quint16 port, qint64 pid)
{
    const QSet<QByteArray> inodes = listeningInodes(port);
    if (inodes.isEmpty() || pid <= 0)
        return false;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    // The socket links point to no real file, and QDir lists such links only with the System
    // filter.
    for (const QFileInfo &descriptor : descriptors.entryInfoList(QDir::Files | QDir::System)) {
        // A socket's link reads "socket:[<inode>]".
        const QByteArray target = descriptor.symLinkTarget().section(u'/', -1).toLatin1();
        // For "socket:[12345]", mid(8) leaves "12345]" and chopped(1) leaves the inode "12345".
        if (target.startsWith("socket:[") && inodes.contains(target.mid(8).chopped(1)))
            return true;
    }
    return false;
}

// Counts by local port, so a loopback connection counts once, at the server's end; the client's
// end has this port as its remote one.
int establishedConnections(quint16 port) { return int(socketInodes(port, "01").size()); }

quint16 startListening(QProcess &process, const QString &program, const QStringList &arguments, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const quint16 port = forServer();
        QStringList withPort;
        for (const QString &argument : arguments)
            withPort.append(QString(argument).replace(QStringLiteral("{port}"), QString::number(port)));
        process.start(program, withPort);
        // At least 1 ms is passed even when the time has just run out. A program that cannot be
        // started gives 0 at once, as another port would not help.
        if (!process.waitForStarted(int(qMax<qint64>(deadline.remainingTime(), 1))))
            return 0;
        const qint64 pid = process.processId();
        // The wait also ends when the process exits, for example because its port was taken, so
        // the next try need not wait for the timeout. The second look at the state tells that case
        // from success.
        if (QTest::qWaitFor([&] { return process.state() != QProcess::Running || isListenedOnBy(port, pid); },
                            int(qMax<qint64>(deadline.remainingTime(), 1)))
            && process.state() == QProcess::Running)
            return port;
        process.kill();
        // QProcess cannot start again while its old process is still running.
        process.waitForFinished(30000);
    }
    return 0;
}

}  // namespace TestPorts

// The socket is bound but never listens, so connections to the port are refused, and no other
// program can take the port while the object lives.
RefusingLoopbackPort::RefusingLoopbackPort()
    : m_fd(boundSocket(0))
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (m_fd >= 0 && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

RefusingLoopbackPort::~RefusingLoopbackPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The kernel completes connections to a listening socket by itself, so clients connect and then
// hear nothing. take() runs from the notifier and needs this thread's event loop.
SilentLoopbackHost::SilentLoopbackHost(bool closesTheFirst)
    : m_fd(boundSocket(0))
    , m_closesTheFirst(closesTheFirst)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (m_fd < 0 || ::listen(m_fd, 64) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { take(); });
}

SilentLoopbackHost::~SilentLoopbackHost()
{
    // The notifier goes first, so that it never watches a descriptor that is already closed.
    m_notifier.reset();
    for (const int connection : std::as_const(m_held))
        ::close(connection);
    if (m_fd >= 0)
        ::close(m_fd);
}

void SilentLoopbackHost::take()
{
    // One connection is taken for each activation; if more are waiting, the notifier fires again.
    const int connection = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return;
    // With m_closesTheFirst the first client sees its connection end, and later ones are held open
    // until the destructor.
    if (m_closesTheFirst && m_taken == 0)
        ::close(connection);
    else
        m_held.append(connection);
    ++m_taken;
}
