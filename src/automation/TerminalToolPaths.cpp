/*
 * Opens and writes the tool folder's contents through descriptors instead of whole paths.
 * `openFolder` walks down one name at a time from the folder above the tool folder, refusing links
 * and other users' folders, and returns either an open descriptor or the reason for refusal. The
 * remaining functions build on it: one creates the folders, one reports a refusal, and one writes
 * a file by way of a temporary name and a rename. Folders must have been prepared before a file is
 * written, since writing creates none.
 */
#include "automation/TerminalToolPaths.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace TerminalToolPaths {
namespace {

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString systemError(const QString &what, int code)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(code)));
}

// A write may take only part of the data: if 4 of 10 bytes go out, the next call starts at offset
// 4 with 6 left. An interrupted call is repeated. On a failed write `errno` is left for the caller
// to read.
bool writeAll(int descriptor, const QByteArray &data)
{
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t count = ::write(descriptor, data.constData() + written, size_t(data.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

// Whether `name` in the folder `at` is a symbolic link.
bool isLink(int at, const QByteArray &name)
{
    struct stat info {};
    return ::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// The folder open at `descriptor` must be the user's; a mode loosened since it was made (by
// the user or a program of theirs, while the application runs) is made private again before
// anything is read from it or written into it. An empty text when it is fit for use, else why
// not; `foreign` is set when another user owns it.
QString checkPrivateFolder(int descriptor, const QString &path, bool *foreign)
{
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return systemError(path, errno);
    if (info.st_uid != ::geteuid()) {
        *foreign = true;
        return QStringLiteral("%1 belongs to another user (uid %2), so the tool folder does not use it")
            .arg(path)
            .arg(info.st_uid);
    }
    // The mask includes the set-id and sticky bits, so 02700 is reset as well as 0755.
    const mode_t mode = info.st_mode & 07777;
    if (mode == privateFolderMode)
        return {};
    if (::fchmod(descriptor, privateFolderMode) != 0)
        return systemError(path, errno);
    // Only access for group or others is worth a log line: 0755 & 077 is 055 and is logged, while
    // 0500 is corrected silently.
    if (mode & 077)
        Log::line(QStringLiteral("Orvex tool folder made %1 private again (its mode was %2)").arg(path).arg(mode, 4, 8, QLatin1Char('0')));
    return {};
}

}  // namespace

QString rootPath() { return AppPaths::toolFolder(); }
QString statePath() { return rootPath() + QStringLiteral("/state.json"); }
QString requestsPath() { return rootPath() + QStringLiteral("/requests"); }
QString responsesPath() { return rootPath() + QStringLiteral("/responses"); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
OpenFolder::OpenFolder(OpenFolder &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_error(std::move(other.m_error))
    , m_link(std::move(other.m_link))
    , m_foreign(other.m_foreign)
{
}

OpenFolder &OpenFolder::operator=(OpenFolder &&other) noexcept
{
    // Without this test, assigning an object to itself would close the descriptor and then keep
    // its number.
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_error = std::move(other.m_error);
        m_link = std::move(other.m_link);
        m_foreign = other.m_foreign;
    }
    return *this;
}

OpenFolder::~OpenFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

OpenFolder openFolder(const QString &folder, bool prepare)
{
    OpenFolder opened;
    const QString root = rootPath();
    // The slash in the comparison matters: with root "/a/tool", the folder "/a/tool-old" begins
    // with the same text but is not inside it.
    if (folder != root && !folder.startsWith(root + QLatin1Char('/'))) {
        opened.m_error = QStringLiteral("%1 is not in the tool folder %2").arg(folder, root);
        return opened;
    }
    const QFileInfo rootInfo(root);
    if (prepare && !AtomicFile::ensureFolder(rootInfo.absolutePath(), AtomicFile::ordinaryFolderMode, &opened.m_error))
        return opened;
    // Opened without `O_NOFOLLOW`, so links above the tool folder are followed; the rule against
    // links starts with the tool folder itself.
    const int parent = ::open(QFile::encodeName(rootInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        opened.m_error = systemError(rootInfo.absolutePath(), errno);
        return opened;
    }
    // For root "/a/tool" and folder "/a/tool/requests" the walk starts in "/a" with the names
    // "tool" and "requests".
    QStringList names{rootInfo.fileName()};
    names += folder.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int at = parent;
    QString path = rootInfo.absolutePath();
    for (const QString &name : names) {
        const QByteArray encoded = QFile::encodeName(name);
        path += QLatin1Char('/') + name;
        // `EEXIST` is accepted whatever stands there; a link or an ordinary file is then turned
        // down by the open below.
        if (prepare && ::mkdirat(at, encoded.constData(), privateFolderMode) != 0 && errno != EEXIST) {
            opened.m_error = systemError(path, errno);
            break;
        }
        const int next = ::openat(at, encoded.constData(), folderFlags);
        // Kept at once, because the link test makes another system call that can change `errno`.
        const int failure = errno;
        if (next < 0) {
            if (isLink(at, encoded)) {
                opened.m_link = path;
                opened.m_error = QStringLiteral("%1 is a symbolic link, which the tool folder never follows").arg(path);
            } else {
                opened.m_error = systemError(path, failure);
            }
            break;
        }
        ::close(at);
        // Exactly one descriptor is held at any time. Each folder is checked before the next name
        // is opened in it, and after a break `at` is still the one to close below.
        at = next;
        opened.m_error = checkPrivateFolder(at, path, &opened.m_foreign);
        if (!opened.m_error.isEmpty())
            break;
    }
    if (opened.m_error.isEmpty())
        opened.m_descriptor = at;
    else
        ::close(at);
    return opened;
}

bool prepareDirectories(QString *error, QString *link)
{
    // The tool folder is not listed because it is made on the way to the first of these. The first
    // failure ends the loop.
    for (const QString &folder : {requestsPath(), responsesPath()}) {
        const OpenFolder opened = openFolder(folder, true);
        if (!opened) {
            if (error)
                *error = opened.error();
            if (link)
                *link = opened.link();
            return false;
        }
    }
    return true;
}

// Creates nothing, but looking can make a loosened folder private again, as every successful open
// does.
QString refusalInFolders(QString *link)
{
    for (const QString &folder : {requestsPath(), responsesPath()}) {
        const OpenFolder opened = openFolder(folder);
        if (opened.isRefused()) {
            if (link)
                *link = opened.link();
            return opened.error();
        }
    }
    return {};
}

// Readers see the old file or the complete new one, since the data reaches `name` only by a rename
// within the same folder. `name` must be a plain file name. `link` is filled only when the folder
// itself was refused.
bool writePrivateFile(const QString &folder, const QString &name, const QByteArray &data, QString *error, QString *link)
{
    const OpenFolder opened = openFolder(folder);
    if (!opened) {
        if (error)
            *error = opened.error();
        if (link)
            *link = opened.link();
        return false;
    }
    const int at = opened.descriptor();
    const QByteArray target = QFile::encodeName(name);
    // A name of our own beside the target; O_EXCL with O_NOFOLLOW never opens anything that
    // already stands there, link or file.
    QByteArray temporary;
    int descriptor = -1;
    // Only a name already taken is worth another random one; any other error ends the attempts.
    for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt) {
        // The number is padded to 16 hex digits, so 255 gives ".state.json.00000000000000ff.tmp".
        temporary = QFile::encodeName(QStringLiteral(".%1.%2.tmp")
                                          .arg(name)
                                          .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        descriptor = ::openat(at, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              privateFileMode);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    if (descriptor < 0) {
        if (error)
            *error = systemError(folder + QLatin1Char('/') + name, errno);
        return false;
    }
    // The umask may have taken bits away, never added any; this makes the mode exact.
    bool ok = ::fchmod(descriptor, privateFileMode) == 0 && writeAll(descriptor, data);
    int failure = ok ? 0 : errno;
    // Closing can report a write error that came late, so it counts as a failure and stops the
    // rename. An earlier error keeps its own code.
    if (::close(descriptor) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    // The rename replaces a link standing at the target instead of writing through it.
    if (ok && ::renameat(at, temporary.constData(), at, target.constData()) != 0) {
        ok = false;
        failure = errno;
    }
    // On any failure the temporary file is removed, and whatever stood under the target name is
    // left as it was.
    if (!ok) {
        ::unlinkat(at, temporary.constData(), 0);
        if (error)
            *error = systemError(folder + QLatin1Char('/') + name, failure);
    }
    return ok;
}

}  // namespace TerminalToolPaths
