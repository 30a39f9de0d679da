/*
 * Replaces whole files through a temporary file, creates folders with a chosen mode, and keeps
 * copies of files that could not be read. Failures are reported by return value, with a message
 * where the caller passes one in; a failed backup is also logged.
 */
#include "platform/AtomicFile.h"

#include "platform/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace AtomicFile {

bool write(const QString &path, const QByteArray &data, QFileDevice::Permissions mode, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The temporary file is empty at this point; restrict it before any data goes in.
    if (!file.setPermissions(mode) || file.write(data) != data.size() || !file.commit()) {
        // commit() is the step that renames the temporary file over the target, so a failure
        // before it leaves the old file untouched. The message is taken before the write is
        // cancelled.
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool ensureFolder(const QString &path, QFileDevice::Permissions mode, QString *error)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    QDir dir;
    const QString parent = info.absolutePath();
    if (!QFileInfo(parent).isDir() && !dir.mkpath(parent)) {
        if (error)
            *error = QStringLiteral("cannot create folder %1").arg(parent);
        return false;
    }
    // mkdir also fails when something else created the folder since the check above; the second
    // look accepts that folder, without applying `mode` to it.
    if (!dir.mkdir(path, mode) && !QFileInfo(path).isDir()) {
        if (error)
            *error = QStringLiteral("cannot create folder %1").arg(path);
        return false;
    }
    return true;
}

QString unreadableBackupName(const QString &name, const std::function<bool(const QString &)> &taken)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString backup = name + QStringLiteral(".unreadable-") + stamp;
    // The stamp only counts whole seconds, so two backups of one name within a second need the
    // suffix.
    for (int suffix = 2; taken(backup); ++suffix)
        backup = name + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(suffix);
    return backup;
}

QString keepUnreadableCopy(const QString &path)
{
    const QString backup = unreadableBackupName(path, [](const QString &name) { return QFileInfo::exists(name); });
    // QFile::copy refuses to overwrite, so a name taken since the check makes this fail and leaves
    // the other backup intact.
    if (!QFile::copy(path, backup)) {
        Log::line(QStringLiteral("Tidewell could not keep a copy of the unreadable file %1").arg(path));
        return {};
    }
    Log::line(QStringLiteral("Tidewell kept the unreadable file %1 as %2").arg(path, backup));
    return backup;
}

}  // namespace AtomicFile
