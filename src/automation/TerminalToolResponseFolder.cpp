/*
 * Writes answers and later removes those left unread. After a write, the file's device, inode and
 * modification time are remembered with the moment its client gives up; the cleanup compares them
 * with what stands at the name before deleting.
 */
#include "automation/TerminalToolResponseFolder.h"

#include "automation/TerminalToolPaths.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<TerminalToolResponseFolder::Identity> TerminalToolResponseFolder::identityOf(int folder,
                                                                                         const QByteArray &name) const
{
    struct stat info {};
    // Looks at the entry itself, not a link's target, so a link or a folder at the name has no
    // identity.
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Identity{quint64(info.st_dev), quint64(info.st_ino),
                    qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool TerminalToolResponseFolder::write(const QString &name, const QByteArray &data, const QDateTime &abandonedAt,
                                       QString *error, QString *link)
{
    // The old record describes a file about to be replaced.
    m_written.remove(name);
    if (!TerminalToolPaths::writePrivateFile(m_path, name, data, error, link))
        return false;
    const TerminalToolPaths::OpenFolder folder = TerminalToolPaths::openFolder(m_path);
    // The answer is already in place, so this still counts as success; it is just not remembered
    // for removal.
    if (!folder)
        return true;
    if (const std::optional<Identity> identity = identityOf(folder.descriptor(), QFile::encodeName(name)))
        m_written.insert(name, {*identity, abandonedAt});
    return true;
}

std::optional<QDateTime> TerminalToolResponseFolder::nextAbandonment() const
{
    std::optional<QDateTime> next;
    for (const Written &written : m_written) {
        if (!next || written.abandonedAt < *next)
            next = written.abandonedAt;
    }
    return next;
}

void TerminalToolResponseFolder::removeAbandoned(const QDateTime &now)
{
    if (m_written.isEmpty())
        return;
    // A folder that cannot be opened (gone, or a link standing there now) holds none of ours.
    const TerminalToolPaths::OpenFolder folder = TerminalToolPaths::openFolder(m_path);
    for (auto entry = m_written.begin(); entry != m_written.end();) {
        // An answer whose moment equals `now` is already due. Without an open folder every record
        // is dropped, due or not.
        if (folder && entry->abandonedAt > now) {
            ++entry;
            continue;
        }
        // Only the file written here: one its client took is gone, and one written since under
        // the same name is another answer.
        const QByteArray name = QFile::encodeName(entry.key());
        // A missing file yields no identity, which never equals a remembered one.
        if (folder && identityOf(folder.descriptor(), name) == entry->identity)
            ::unlinkat(folder.descriptor(), name.constData(), 0);
        // The record goes whether or not a file was removed, so each answer gets one attempt.
        entry = m_written.erase(entry);
    }
}
