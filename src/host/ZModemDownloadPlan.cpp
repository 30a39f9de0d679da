#include "host/ZModemDownloadPlan.h"

#include "platform/AppPaths.h"
#include "platform/L10n.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(ZModemDownloadPlan::Error *error, int code, const QString &description)
{
    if (error)
        *error = {code, description};
    return false;
}

bool failWithErrno(ZModemDownloadPlan::Error *error) { return fail(error, 0, systemError(errno)); }

// The process's file creation mask, read from the kernel's account of the process: setting it
// to read it back would race with files that other threads create meanwhile. Unknown, it is
// taken as strict as it gets.
mode_t fileCreationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    return 077;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// A file descriptor closed with its scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool copyData(int source, int target)
{
    constexpr qint64 blockSize = 1 << 20;
    QByteArray block(blockSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t count = ::read(source, block.data(), size_t(blockSize));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        if (!writeAll(target, block.constData(), count))
            return false;
    }
}

// For a destination on another file system than the staging folder: the file is copied into a
// new file of its own beside the destination (created exclusively, so nothing standing there
// is opened, a link least of all) and renamed over the destination, which replaces whatever
// stands there in one step without ever writing through it.
bool copyOver(int source, const QString &destination, mode_t mode, ZModemDownloadPlan::Error *error)
{
    const QFileInfo target(destination);
    QByteArray name = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                                        + QStringLiteral(".XXXXXX"));
    Descriptor output{::mkostemp(name.data(), O_CLOEXEC)};
    if (output.fd < 0)
        return failWithErrno(error);
    if (!copyData(source, output.fd) || ::fchmod(output.fd, mode) != 0 || ::fsync(output.fd) != 0
        || ::rename(name.constData(), QFile::encodeName(destination).constData()) != 0) {
        const int number = errno;
        ::unlink(name.constData());
        return fail(error, 0, systemError(number));
    }
    return true;
}

// The received file opened for its move, its modes cut down: the sender's modes are its wish,
// not the user's, so the file keeps its read, write and execute bits only as far as the user's
// umask allows them, and never a set-id or sticky bit.
bool openReceived(const QString &path, Descriptor &source, mode_t &mode, ZModemDownloadPlan::Error *error)
{
    source.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (source.fd < 0 || ::fstat(source.fd, &status) != 0)
        return failWithErrno(error);
    if (!S_ISREG(status.st_mode))
        return fail(error, ZModemDownloadPlan::downloadMissingErrorCode,
                    L10n::string(QStringLiteral("file_transfer.error.download_missing")));
    mode = (status.st_mode & 0777) & ~fileCreationMask();
    if (::fchmod(source.fd, mode) != 0)
        return failWithErrno(error);
    return true;
}

// A name in the folder that nothing takes: the file's own, else with ".1", ".2"... added.
constexpr int maxNameNumber = 999;

// Moves the received file into the folder under the first name free there, never over a file
// that stands there (taken names are found by the move itself, so one made meanwhile is never
// replaced either). The name it got; nothing on failure.
std::optional<QString> placeInFolder(int source, const QString &path, const QString &folder, const QString &fileName,
                                     mode_t mode, ZModemDownloadPlan::Error *error)
{
    const QByteArray from = QFile::encodeName(path);
    for (int number = 0; number <= maxNameNumber; ++number) {
        const QString name = number == 0 ? fileName : fileName + QLatin1Char('.') + QString::number(number);
        const QByteArray to = QFile::encodeName(QDir(folder).filePath(name));
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return name;
        // A file system that cannot rename without replacing: a new link fails the same way.
        if (errno == EINVAL && ::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return name;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EXDEV) {
            failWithErrno(error);
            return std::nullopt;
        }
        Descriptor output{::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)};
        if (output.fd < 0 && errno == EEXIST)
            continue;
        if (output.fd < 0 || !copyData(source, output.fd) || ::fsync(output.fd) != 0) {
            const int failure = errno;
            if (output.fd >= 0)
                ::unlink(to.constData());
            fail(error, 0, systemError(failure));
            return std::nullopt;
        }
        return name;
    }
    fail(error, 0, systemError(EEXIST));
    return std::nullopt;
}

}  // namespace

ZModemDownloadPlan::ZModemDownloadPlan(QString remoteBasename, QString destinationFile, QString temporaryDirectory,
                                       bool forFolder)
    : m_remoteBasename(std::move(remoteBasename))
    , m_destinationFile(std::move(destinationFile))
    , m_temporaryDirectory(std::move(temporaryDirectory))
    , m_forFolder(forFolder)
{
}

QString ZModemDownloadPlan::remoteBasename(const QString &remotePath)
{
    QString path = remotePath.trimmed();
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.last() == u"." || pieces.last() == u"..")
        return {};
    return pieces.last();
}

QString ZModemDownloadPlan::stagingRoot()
{
    const QString runtime = AppPaths::runtime();
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return AppPaths::caches({QStringLiteral("Tidewell")});
}

std::optional<ZModemDownloadPlan> ZModemDownloadPlan::make(const QString &remotePath, const QString &destinationFile,
                                                           Error *error)
{
    const QString basename = remoteBasename(remotePath);
    if (basename.isEmpty()) {
        fail(error, remoteBasenameErrorCode, L10n::string(QStringLiteral("file_transfer.error.remote_basename")));
        return std::nullopt;
    }
    const std::optional<QString> staging = makeStagingFolder(error);
    if (!staging)
        return std::nullopt;
    return ZModemDownloadPlan(basename, destinationFile, *staging, false);
}

std::optional<ZModemDownloadPlan> ZModemDownloadPlan::makeForFolder(const QString &destinationFolder, Error *error)
{
    const std::optional<QString> staging = makeStagingFolder(error);
    if (!staging)
        return std::nullopt;
    return ZModemDownloadPlan(QString(), destinationFolder, *staging, true);
}

std::optional<QString> ZModemDownloadPlan::makeStagingFolder(Error *error)
{
    const QString root = stagingRoot();
    if (!QDir().mkpath(root)) {
        fail(error, 0, systemError(errno));
        return std::nullopt;
    }
    // A folder of our own, 0700 from the start, with a name nobody can guess or take first.
    QByteArray folderTemplate = QFile::encodeName(root + QStringLiteral("/TidewellZModem-XXXXXX"));
    if (!::mkdtemp(folderTemplate.data())) {
        fail(error, 0, systemError(errno));
        return std::nullopt;
    }
    return QFile::decodeName(folderTemplate);
}

bool ZModemDownloadPlan::moveIntoDestination(Error *error) const
{
    const QDir folder(m_temporaryDirectory);
    QString received = folder.filePath(m_remoteBasename);
    if (!QFileInfo::exists(received)) {
        if (!folder.exists())
            return fail(error, 0, systemError(ENOENT));
        // Hidden entries and anything but regular files are skipped.
        const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
        if (entries.isEmpty())
            return fail(error, downloadMissingErrorCode, L10n::string(QStringLiteral("file_transfer.error.download_missing")));
        received = entries.first().filePath();
    }
    const QByteArray receivedPath = QFile::encodeName(received);
    Descriptor source;
    mode_t mode = 0;
    if (!openReceived(received, source, mode, error))
        return false;
    const QString parent = QFileInfo(m_destinationFile).absolutePath();
    if (!QDir().mkpath(parent))
        return failWithErrno(error);
    // rename(2) replaces what stands at the destination (a link itself, never what it points
    // to) in one step, so an old file stays whole until the new one is in place.
    if (::rename(receivedPath.constData(), QFile::encodeName(m_destinationFile).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return failWithErrno(error);
    return copyOver(source.fd, m_destinationFile, mode, error);
}

std::optional<QStringList> ZModemDownloadPlan::moveIntoFolder(Error *error) const
{
    const QDir folder(m_temporaryDirectory);
    if (!folder.exists()) {
        fail(error, 0, systemError(ENOENT));
        return std::nullopt;
    }
    // Hidden entries and anything but regular files are skipped.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    if (entries.isEmpty()) {
        fail(error, downloadMissingErrorCode, L10n::string(QStringLiteral("file_transfer.error.download_missing")));
        return std::nullopt;
    }
    if (!QDir().mkpath(m_destinationFile)) {
        failWithErrno(error);
        return std::nullopt;
    }
    QStringList saved;
    for (const QFileInfo &entry : entries) {
        Descriptor source;
        mode_t mode = 0;
        if (!openReceived(entry.filePath(), source, mode, error))
            return std::nullopt;
        const std::optional<QString> name =
            placeInFolder(source.fd, entry.filePath(), m_destinationFile, entry.fileName(), mode, error);
        if (!name)
            return std::nullopt;
        saved.append(*name);
    }
    return saved;
}

void ZModemDownloadPlan::removeTemporaryDirectory() const { QDir(m_temporaryDirectory).removeRecursively(); }
