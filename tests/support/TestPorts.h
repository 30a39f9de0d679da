#pragma once

#include <QList>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <memory>

// Loopback ports for tests that run beside thousands of others on one machine.
//
// A port handed out for port 0 comes from the kernel's range for outgoing connections, so
// one a test picks, closes and then hands to a server can be taken meanwhile as the source
// port of any connection a test beside it makes. Ports for other processes are therefore
// chosen at random below that range, and a server that still finds its port taken is
// started again on another one.
namespace TestPorts {

// A loopback port nothing is bound to right now, below the range for outgoing connections,
// for a server to take next.
quint16 forServer();

// Whether the process `pid` itself holds a socket listening on the loopback port (read from
// /proc, so another process listening there does not count).
bool isListenedOnBy(quint16 port, qint64 pid);

// How many TCP connections a server on this loopback port has accepted and still holds open
// (read from /proc, for every process).
int establishedConnections(quint16 port);

// Starts `program` in `process` with every "{port}" in `arguments` replaced by a port from
// forServer(), and waits until the process listens there itself. A process that ends first
// (its port was taken) is started again on another port. Returns the port, or 0 when the
// program never listens (the process is then not running).
quint16 startListening(QProcess &process, const QString &program, const QStringList &arguments,
                       int timeoutMs = 60000);

}  // namespace TestPorts

// A loopback port that refuses every connection for as long as this lives: its socket is
// bound but never listens, so no other process can take the port meanwhile.
class RefusingLoopbackPort
{
public:
    RefusingLoopbackPort();
    ~RefusingLoopbackPort();
    RefusingLoopbackPort(const RefusingLoopbackPort &) = delete;
    RefusingLoopbackPort &operator=(const RefusingLoopbackPort &) = delete;

    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// A loopback host hung before its greeting: it takes every TCP connection and never reads or
// writes a byte, and keeps its side of each open (a peer's end of input does not close it, as
// it would for a server that reads). The connections are taken while the event loop runs.
// Optionally the first one is closed at once, as by a host that was just restarting.
class SilentLoopbackHost
{
public:
    explicit SilentLoopbackHost(bool closesTheFirst = false);
    ~SilentLoopbackHost();
    SilentLoopbackHost(const SilentLoopbackHost &) = delete;
    SilentLoopbackHost &operator=(const SilentLoopbackHost &) = delete;

    quint16 port() const { return m_port; }
    // Connections taken so far.
    int connections() const { return m_taken; }

private:
    void take();

    int m_fd = -1;
    quint16 m_port = 0;
    bool m_closesTheFirst = false;
    int m_taken = 0;
    QList<int> m_held;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
