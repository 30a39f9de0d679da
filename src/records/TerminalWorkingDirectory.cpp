/*
 * Expands a leading tilde first and then checks the disk, so the check sees the real path.
 */
#include "records/TerminalWorkingDirectory.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>

namespace TerminalWorkingDirectory {

std::optional<QString> existingDirectory(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    const QString trimmed = path->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString expanded = expandingTilde(trimmed);
    // A relative path is tested against the process's current directory.
    if (!QFileInfo(expanded).isDir())
        return std::nullopt;
    return expanded;
}

QString expandingTilde(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // For "~ops/src" the slash is at 4, so three characters are taken: "ops". Without a slash, -1
    // takes the rest.
    const QString name = path.mid(1, slash < 0 ? -1 : slash - 1);
    QString home;
    if (name.isEmpty()) {
        home = QDir::homePath();
    } else {
        const QByteArray encoded = QFile::encodeName(name);
        if (const passwd *entry = ::getpwnam(encoded.constData()); entry && entry->pw_dir)
            home = QFile::decodeName(entry->pw_dir);
        else
            return path;
    }
    // The remainder keeps its slash: "/home/ops" and "/src" give "/home/ops/src".
    return slash < 0 ? home : home + path.mid(slash);
}

}  // namespace TerminalWorkingDirectory
