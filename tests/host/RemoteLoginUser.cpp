/*
 * Sets up a login for a chosen shell in a fixed order: server set, shell path, system user, then
 * the sshd's port. The first step that fails leaves its reason in m_problem and ends the
 * constructor, so m_user can still be null. Callers therefore check problem() before the methods
 * that read m_user. The two listing methods look through /proc and /tmp afresh on each call and
 * pick out the user's entries by uid.
 */
#include "RemoteLoginUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

RemoteLoginUser::RemoteLoginUser(const QString &shell)
{
    if (!m_servers.problem().isEmpty()) {
        m_problem = m_servers.problem();
        return;
    }
    if (shell == QLatin1String("ash")) {
        const QString busybox = QStandardPaths::findExecutable(QStringLiteral("busybox"));
        // QTemporaryDir creates its folder for the owner alone; the other user needs read and
        // execute here to reach the link.
        QFile::setPermissions(m_shells.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadOther | QFileDevice::ExeOther);
        m_shellPath = m_shells.filePath(QStringLiteral("ash"));
        // busybox picks its applet from the name it is called by, so the link must be named ash.
        if (busybox.isEmpty() || !QFile::link(busybox, m_shellPath)) {
            m_problem = QStringLiteral("busybox is not installed");
            return;
        }
    } else {
        m_shellPath = QStandardPaths::findExecutable(shell);
        if (m_shellPath.isEmpty()) {
            m_problem = shell + QStringLiteral(" is not installed");
            return;
        }
    }
    m_user = std::make_unique<ScopedSystemUser>(56, m_shellPath);
    if (!m_user->problem().isEmpty()) {
        m_problem = m_user->problem();
        return;
    }
    // Port 0 means that no server started.
    m_port = m_servers.start();
    if (m_port == 0)
        m_problem = m_servers.problem();
}

void RemoteLoginUser::write(const QString &file, const QByteArray &text) const
{
    m_user->write(file, text, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

SSHConnectionProfile RemoteLoginUser::profile() const
{
    SSHConnectionProfile profile = m_servers.profile(m_port);
    profile.user = m_user->name();
    profile.automaticReconnectEnabled = false;
    return profile;
}

QStringList RemoteLoginUser::commandLines() const
{
    QStringList lines;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        struct stat info {};
        // A process may end after the listing; its stat then fails and it is skipped.
        if (::stat(QFile::encodeName(QStringLiteral("/proc/") + pid).constData(), &info) != 0
            || info.st_uid != m_user->uid())
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The kernel ends each argument with a NUL, so "sh\0-c\0x\0" becomes "sh -c x " with a
        // trailing space.
        if (file.open(QIODevice::ReadOnly))
            lines.append(QString::fromUtf8(file.readAll().replace('\0', ' ')));
    }
    return lines;
}

QStringList RemoteLoginUser::launchFolders() const
{
    QStringList folders;
    for (const QFileInfo &entry :
         QDir(QStringLiteral("/tmp")).entryInfoList({QStringLiteral("tidewell.*")}, QDir::Dirs | QDir::Hidden)) {
        // /tmp is shared, so folders of the same pattern under another owner are left out.
        if (entry.ownerId() == m_user->uid())
            folders.append(entry.filePath());
    }
    return folders;
}
