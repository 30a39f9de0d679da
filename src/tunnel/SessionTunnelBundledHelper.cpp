/*
 * Finds the helper build for a platform on disk and hands it out only when its bytes hash to the
 * sum listed beside it. The platform becomes a file name, the name becomes candidate paths in each
 * resource folder, and the first candidate that passes the check in readPlace wins. Nothing is
 * kept between calls: builds and checksum lists are read again each time.
 */
#include "tunnel/SessionTunnelBundledHelper.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace SessionTunnelBundledHelper {

namespace {

// "<hex>  <name>" lines, as sha256sum writes them.
QHash<QString, QString> readChecksums(const QString &folder)
{
    QHash<QString, QString> sums;
    QFile file(QDir(folder).filePath(QString::fromLatin1(checksumFile)));
    if (!file.open(QIODevice::ReadOnly))
        return sums;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype gap = line.indexOf("  ");
        // The two spaces must come right after 64 characters, the length of a SHA-256 in hex, so
        // blank lines and shorter sums are passed over. The name then starts at offset 66.
        if (gap != 64)
            continue;
        sums.insert(QString::fromUtf8(line.mid(gap + 2)).trimmed(), QString::fromLatin1(line.left(64)).toLower());
    }
    return sums;
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The build at `path` when it can be read, is not empty and matches its listed sum; with the
// sum of the executable it unpacks to.
std::optional<Artifact> readPlace(const QString &path, const QString &executableName, bool compressed)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Artifact artifact{file.readAll(), compressed, {}};
    if (artifact.data.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    const QHash<QString, QString> sums = readChecksums(info.absolutePath());
    const QString listed = sums.value(info.fileName());
    artifact.sha256 = sums.value(executableName);
    // Two entries are needed: the file's own and the one for the executable name without ".gz". A
    // gzip copy is refused when only its own sum is listed; for a plain build both lookups hit the
    // same entry.
    if (listed.isEmpty() || artifact.sha256.isEmpty() || sha256Hex(artifact.data) != listed) {
        Log::line(QStringLiteral("Tidewell tunnel helper skipped: %1 does not match its recorded SHA-256").arg(path));
        return std::nullopt;
    }
    return artifact;
}

std::optional<Artifact> search(const QStringList &places, const QString &executableName, bool compressed)
{
    for (const QString &place : places) {
        if (std::optional<Artifact> found = readPlace(place, executableName, compressed))
            return found;
    }
    return std::nullopt;
}

}  // namespace

QStringList defaultResourceFolders()
{
    // Qt knows this folder only once the QCoreApplication exists. A program in /usr/bin gives /usr
    // and /usr/share/tidewell.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    return {QDir::cleanPath(programFolder.filePath(QStringLiteral(".."))),
            QDir::cleanPath(programFolder.filePath(QStringLiteral("../share/tidewell")))};
}

std::optional<Artifact> artifact(SessionTunnelHelperPlatform platform, const QStringList &resourceFolders)
{
    const QString name = SessionTunnelHelperPlatforms::artifactName(platform);
    const QString folder = QString::fromLatin1(resourceDirectory);
    QStringList compressed;
    QStringList plain;
    for (const QString &resources : resourceFolders) {
        const QDir root(resources);
        compressed << root.filePath(folder + u'/' + name + QStringLiteral(".gz")) << root.filePath(name + QStringLiteral(".gz"));
        plain << root.filePath(folder + u'/' + name) << root.filePath(name);
    }
    // Every compressed place is tried before any plain one, so a gzip copy in the last folder wins
    // over a plain build in the first. A candidate that fails its check does not end the search.
    if (std::optional<Artifact> found = search(compressed, name, true))
        return found;
    return search(plain, name, false);
}

}  // namespace SessionTunnelBundledHelper
