#pragma once

#include "ssh/SSHConnectionProfile.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// Real sshd instances on loopback for tests: each on a free port, all sharing one temporary
// host key and accepting one temporary client key for the current user. A known-hosts file
// trusts every server started, and each server's log can be read back.
class LoopbackSSHServers
{
public:
    LoopbackSSHServers();
    ~LoopbackSSHServers();

    // Empty when the servers can be used; otherwise why not (for the test to report).
    QString problem() const { return m_problem; }

    // Starts one more server and returns its port (0 on failure, with problem() set). With a
    // forced command, every session runs it in place of the user's login shell. Passwords are
    // taken only when asked for (the accounts' own, as the system checks them).
    quint16 start(const QString &forcedCommand = {}, bool acceptPasswords = false);
    // The server's log so far (debug level 1).
    QString log(quint16 port);

    QString clientKey() const { return m_folder.filePath(QStringLiteral("client_key")); }
    // A client key that no server accepts.
    QString strangerKey() const { return m_folder.filePath(QStringLiteral("stranger_key")); }
    QString knownHosts() const { return m_folder.filePath(QStringLiteral("known_hosts")); }
    QString folder() const { return m_folder.path(); }
    static QString userName();
    // A profile named "loopback" for the current user on the server at `port`, with the client
    // key, trusting only the servers' host key, never asking, without connection reuse.
    SSHConnectionProfile profile(quint16 port) const;

    // Writes an "ssh" into `folder` that runs the real client trusting these servers and never
    // asking, under its own name. First on PATH, it is also what ssh starts for a jump hop (ssh
    // starts hops with the program it was started as), whose block takes none of the profile's
    // options: on a real machine the user's own known_hosts plays that part.
    void writeTrustingClient(const QString &folder) const;

    // Waits until a TCP connection to the loopback port succeeds.
    static bool waitForPort(quint16 port, int timeoutMs = 60000);

private:
    struct Server {
        quint16 port = 0;
        std::unique_ptr<QProcess> process;
        QString log;  // the log file
    };

    bool run(const QString &program, const QStringList &arguments);

    QTemporaryDir m_folder;
    QString m_problem;
    std::vector<Server> m_servers;
};
