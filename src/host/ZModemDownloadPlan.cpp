#include "host/ZModemDownloadPlan.h"

#include "platform/AppPaths.h"
#include "platform/L10n.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

bool fail(ZModemDownloadPlan::Error *error, int code, const QString &description)
{
    if (error)
        *error = {code, description};
    return false;
}

// Copies the file over the destination through a file written beside it (QSaveFile), for a
// destination on another file system than the staging folder.
bool copyOver(const QString &source, const QString &destination, ZModemDownloadPlan::Error *error)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return fail(error, 0, input.errorString());
    QSaveFile output(destination);
    if (!output.open(QIODevice::WriteOnly))
        return fail(error, 0, output.errorString());
    constexpr qint64 blockSize = 1 << 20;
    QByteArray block;
    while (!input.atEnd()) {
        block = input.read(blockSize);
        if (block.isEmpty() && input.error() != QFileDevice::NoError)
            return fail(error, 0, input.errorString());
        if (output.write(block) != block.size())
            return fail(error, 0, output.errorString());
    }
    output.setPermissions(input.permissions());
    if (!output.commit())
        return fail(error, 0, output.errorString());
    QFile::remove(source);
    return true;
}

}  // namespace

ZModemDownloadPlan::ZModemDownloadPlan(QString remoteBasename, QString destinationFile, QString temporaryDirectory)
    : m_remoteBasename(std::move(remoteBasename))
    , m_destinationFile(std::move(destinationFile))
    , m_temporaryDirectory(std::move(temporaryDirectory))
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
    return ZModemDownloadPlan(basename, destinationFile, QFile::decodeName(folderTemplate));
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
    const QString parent = QFileInfo(m_destinationFile).absolutePath();
    if (!QDir().mkpath(parent))
        return fail(error, 0, systemError(errno));
    // rename(2) replaces an existing file in one step, so the old file stays whole until the
    // new one is in place.
    if (std::rename(QFile::encodeName(received).constData(), QFile::encodeName(m_destinationFile).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return fail(error, 0, systemError(errno));
    return copyOver(received, m_destinationFile, error);
}

void ZModemDownloadPlan::removeTemporaryDirectory() const { QDir(m_temporaryDirectory).removeRecursively(); }
