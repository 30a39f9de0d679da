#pragma once

#include "LoopbackSSHServer.h"
#include "ScopedSystemUser.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A user of this computer whose login shell is the one given (a program on PATH; "ash" is
// busybox under that name, as busybox-based systems install it), in a home of 56 characters,
// reached as a profile through a loopback sshd of its own. Startup files go into the home.
class RemoteLoginUser
{
public:
    explicit RemoteLoginUser(const QString &shell);

    // Empty when the user can log in; otherwise why not (for the test to skip).
    QString problem() const { return m_problem; }
    const ScopedSystemUser &user() const { return *m_user; }
    QString home() const { return m_user->home(); }
    QString shellPath() const { return m_shellPath; }
    // Writes a file of the user's (private to them) into the home.
    void write(const QString &file, const QByteArray &text) const;
    // The profile of the user at the server, without automatic reconnects.
    SSHConnectionProfile profile() const;
    LoopbackSSHServers &servers() { return m_servers; }
    quint16 port() const { return m_port; }

    // The command lines of the user's processes now.
    QStringList commandLines() const;
    // The launch folders of the user's logins in /tmp.
    QStringList launchFolders() const;

private:
    LoopbackSSHServers m_servers;
    QTemporaryDir m_shells;
    QString m_shellPath;
    std::unique_ptr<ScopedSystemUser> m_user;
    quint16 m_port = 0;
    QString m_problem;
};
