#include "automation/TerminalToolRequestFolder.h"

#include "automation/TerminalToolPaths.h"
#include "platform/L10n.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QSet>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TerminalToolPaths::requestExtension;

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QDateTime modifiedAt(const struct stat &info)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000,
                                          QTimeZone::utc());
}

}  // namespace

QStringList TerminalToolRequestFolder::pendingNames(qsizetype limit)
{
    QStringList names;
    const TerminalToolPaths::OpenFolder folder = TerminalToolPaths::openFolder(m_path);
    if (!folder)
        return names;
    DIR *listing = ::fdopendir(::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0));
    if (!listing)
        return names;
    const qsizetype extensionLength = qsizetype(std::strlen(requestExtension));
    QSet<QByteArray> seen;
    while (names.size() < limit) {
        const dirent *entry = ::readdir(listing);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name.size() <= extensionLength || !name.endsWith(requestExtension))
            continue;
        seen.insert(name);
        if (m_stuck.contains(name) && isStillStuck(folder.descriptor(), name))
            continue;
        names.append(QFile::decodeName(name));
    }
    ::closedir(listing);
    // Forget stuck files that are gone.
    if (names.size() < limit)
        m_stuck.removeIf([&seen](const auto &entry) { return !seen.contains(entry.key()); });
    return names;
}

bool TerminalToolRequestFolder::isStillStuck(int folder, const QByteArray &name) const
{
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const Identity now{quint64(info.st_dev), quint64(info.st_ino),
                       qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    return m_stuck.value(name) == now;
}

TerminalToolRequestFolder::Taken TerminalToolRequestFolder::take(const QString &name)
{
    Taken taken;
    const QByteArray encoded = QFile::encodeName(name);
    const TerminalToolPaths::OpenFolder folder = TerminalToolPaths::openFolder(m_path);
    if (!folder) {
        taken.error = L10n::format(QStringLiteral("tools.error.request_unreadable"), folder.error());
        return taken;
    }
    // No link is followed and a FIFO or device never blocks the open.
    Descriptor file{::openat(folder.descriptor(), encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0) {
        taken.error = errno == ELOOP ? L10n::string(QStringLiteral("tools.error.request_not_file"))
                                     : L10n::format(QStringLiteral("tools.error.request_unreadable"), systemError(errno));
    } else if (::fstat(file.fd, &info) != 0) {
        taken.error = L10n::format(QStringLiteral("tools.error.request_unreadable"), systemError(errno));
    } else if (!S_ISREG(info.st_mode)) {
        taken.error = L10n::string(QStringLiteral("tools.error.request_not_file"));
    } else if (info.st_uid != ::geteuid()) {
        // Only the user's own programs speak for the user: a file another user managed to put
        // here (through a folder they could write to for a while) is not read.
        taken.error = L10n::string(QStringLiteral("tools.error.request_not_owned"));
    } else if (info.st_size > maxRequestBytes) {
        taken.error = L10n::format(QStringLiteral("tools.error.request_too_large"), qint64(maxRequestBytes));
    } else {
        taken.modifiedAt = modifiedAt(info);
        // Read to the cap and one byte more: a file that grew since fstat is refused too.
        QByteArray data(qsizetype(info.st_size) + 1, Qt::Uninitialized);
        qsizetype length = 0;
        while (length <= maxRequestBytes) {
            if (length == data.size())
                data.resize(maxRequestBytes + 1);
            const ssize_t count = ::read(file.fd, data.data() + length, size_t(data.size() - length));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                taken.error = L10n::format(QStringLiteral("tools.error.request_unreadable"), systemError(errno));
                break;
            }
            if (count == 0)
                break;
            length += count;
        }
        if (taken.error.isEmpty()) {
            if (length > maxRequestBytes) {
                taken.error = L10n::format(QStringLiteral("tools.error.request_too_large"), qint64(maxRequestBytes));
            } else {
                data.truncate(length);
                taken.data = data;
            }
        }
    }
    // Removed before it is carried out: a request that stays in the folder would be found and
    // carried out again at the next look. A link is removed itself, never its target.
    if (::unlinkat(folder.descriptor(), encoded.constData(), 0) != 0 && errno != ENOENT) {
        const int failure = errno;
        struct stat left {};
        if (::fstatat(folder.descriptor(), encoded.constData(), &left, AT_SYMLINK_NOFOLLOW) == 0)
            m_stuck.insert(encoded, {quint64(left.st_dev), quint64(left.st_ino),
                                     qint64(left.st_mtim.tv_sec) * 1000000000 + left.st_mtim.tv_nsec});
        taken.data.reset();
        taken.stuck = true;
        taken.error = L10n::format(QStringLiteral("tools.error.request_not_removed"), systemError(failure));
    }
    return taken;
}
