#include "automation/TerminalToolPaths.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TerminalToolPaths {
namespace {

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;

QString systemError(const QString &what, int code)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(code)));
}

bool makePrivateFolder(const QString &path, QString *error)
{
    if (!AtomicFile::ensureFolder(path, AtomicFile::privateFolderMode, error))
        return false;
    if (::chmod(QFile::encodeName(path).constData(), privateFolderMode) != 0) {
        if (error)
            *error = systemError(path, errno);
        return false;
    }
    return true;
}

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

}  // namespace

QString rootPath() { return AppPaths::toolFolder(); }
QString statePath() { return rootPath() + QStringLiteral("/state.json"); }
QString requestsPath() { return rootPath() + QStringLiteral("/requests"); }
QString responsesPath() { return rootPath() + QStringLiteral("/responses"); }

bool prepareDirectories(QString *error)
{
    return makePrivateFolder(rootPath(), error) && makePrivateFolder(requestsPath(), error)
           && makePrivateFolder(responsesPath(), error);
}

bool writePrivateFile(const QString &folder, const QString &name, const QByteArray &data, QString *error)
{
    const QByteArray target = QFile::encodeName(folder + QLatin1Char('/') + name);
    // A name of our own beside the target; O_EXCL with O_NOFOLLOW never opens anything that
    // already stands there, link or file.
    QByteArray temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt) {
        temporary = QFile::encodeName(folder + QStringLiteral("/.%1.%2.tmp")
                                                   .arg(name)
                                                   .arg(QRandomGenerator::global()->generate64(), 16, 16,
                                                        QLatin1Char('0')));
        descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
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
    if (::close(descriptor) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        if (error)
            *error = systemError(folder + QLatin1Char('/') + name, failure);
    }
    return ok;
}

}  // namespace TerminalToolPaths
