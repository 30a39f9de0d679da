/*
 * Looks tools up by name along a folder list rebuilt on each call, so a changed PATH counts at the
 * next lookup.
 */
#include "host/ZModemLocalTool.h"

#include <QDir>
#include <QFileInfo>

QStringList ZModemLocalTool::searchDirectories()
{
    // An empty entry, which a shell reads as the current folder, is skipped.
    QStringList folders = QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QStringLiteral("/opt/homebrew/bin") << QStringLiteral("/usr/local/bin") << QStringLiteral("/usr/bin")
            << QStringLiteral("/bin");
    QStringList unique;
    for (const QString &folder : folders) {
        // Cleaned before comparing, so "/usr/bin/" and "/usr/bin" count as one.
        const QString clean = QDir::cleanPath(folder);
        if (!unique.contains(clean))
            unique.append(clean);
    }
    return unique;
}

std::optional<QString> ZModemLocalTool::executablePath(const QString &name)
{
    for (const QString &folder : searchDirectories()) {
        const QFileInfo candidate(QDir(folder).filePath(name));
        // Folders can carry the execute bit too, hence both tests.
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.filePath();
    }
    return std::nullopt;
}
