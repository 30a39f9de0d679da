#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <sys/types.h>

// A user account of this computer made for one test with useradd (only root may), whose home
// folder's path has a chosen length, as "/home/firstname.lastname@corp.example" has: users'
// environments are not root's short "/root". The account has the login shell given, and no
// password but is not locked, so a key lets it in through ssh. The account and its home are
// removed when the scope ends. Programs run as the user through setpriv.
class ScopedSystemUser
{
public:
    explicit ScopedSystemUser(int homeLength, const QString &loginShell = QStringLiteral("/bin/sh"));
    ~ScopedSystemUser();

    ScopedSystemUser(const ScopedSystemUser &) = delete;
    ScopedSystemUser &operator=(const ScopedSystemUser &) = delete;

    // Empty when the account exists; otherwise why not (for the test to report or skip).
    QString problem() const { return m_problem; }
    QString name() const { return m_name; }
    // The home folder: created, owned by the user, mode 0755.
    QString home() const { return m_home; }
    // Gives the account a password to log in with; false (with problem() set) when it cannot.
    bool setPassword(const QString &password);
    uid_t uid() const { return m_uid; }

    struct Run {
        int exitCode = -1;
        QString output;
        QString errors;
    };
    // Runs a program as the user (its home as HOME, no agent) with `input` on its standard
    // input, to its end or for at most two minutes.
    Run run(const QString &program, const QStringList &arguments, const QByteArray &input = {}) const;
    // Runs `work` in this process under the user's ids (real and effective, as a program the
    // user started has them; every thread changes with it), then goes back to root: for what
    // the app works out from who runs it (getuid, the password database).
    void actAs(const std::function<void()> &work) const;
    // Writes `contents` to `relativePath` under the home (making the folders between, 0700),
    // owned by the user with `permissions`; returns the file's path.
    QString write(const QString &relativePath, const QByteArray &contents, QFileDevice::Permissions permissions) const;

private:
    QTemporaryDir m_base{QStringLiteral("/tmp/tw-user-XXXXXX")};
    QString m_problem;
    QString m_name;
    QString m_home;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_created = false;
};
