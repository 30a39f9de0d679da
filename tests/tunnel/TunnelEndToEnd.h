#pragma once

#include "HostedTab.h"

#include "tunnel/SessionTunnelBridge.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The target behind a tunnel: python3's http.server for a folder of files, taking uploads too
// (tests/tunnel/target-server.py), on a loopback port of this machine, which is also the
// "remote" machine of the tests.
class TargetServer
{
public:
    // `pauseAfter` and `pauseSeconds`: an upload stops being read for that long once that many
    // bytes have arrived.
    explicit TargetServer(qint64 pauseAfter = 0, double pauseSeconds = 0);
    ~TargetServer();

    quint16 port() const { return m_port; }
    // Writes a file of random bytes into the served folder; returns its SHA-256 in hex.
    QString addFile(const QString &name, qint64 size, quint32 seed);

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};

// Bridges as the application makes them, optionally without the helper builds (the fallback
// script is used then), keeping every token they were given.
struct TunnelFactory {
    explicit TunnelFactory(bool withHelperBuilds = true) : withHelperBuilds(withHelperBuilds) {}
    bool withHelperBuilds;
    QStringList tokens;
    SessionTunnelBridging::Factory make();
};

// A program run while the event loop goes on (the tunnel's traffic passes the main thread).
struct ProgramRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};
ProgramRun runAsync(const QString &program, const QStringList &arguments, int timeoutMs = 180000);

QString fileSha256(const QString &path);
// Processes whose command line names the token (a helper, its loader, the fallback script).
QList<qint64> processesNaming(const QString &token);
bool isLoopbackPortListening(quint16 port);
