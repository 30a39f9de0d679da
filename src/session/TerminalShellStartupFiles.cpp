/*
 * Collects the paths of the bash, zsh and fish startup files and reads each one's modification
 * time, so that two snapshots can be compared. The fixed paths are listed even when missing, so
 * creating or deleting such a file changes its entry.
 */
#include "session/TerminalShellStartupFiles.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>

namespace TerminalShellStartupFiles {

Snapshot snapshot()
{
    const QString home = AppPaths::home();
    const QString zdotdir = qEnvironmentVariable("ZDOTDIR", home);
    QStringList paths;
    for (const char *name : {".bash_profile", ".bash_login", ".profile", ".bashrc", ".bash_aliases"})
        paths.append(home + QLatin1Char('/') + QLatin1String(name));
    for (const char *name : {".zshenv", ".zprofile", ".zshrc", ".zlogin"})
        paths.append(zdotdir + QLatin1Char('/') + QLatin1String(name));
    const QString fish = AppPaths::config() + QStringLiteral("/fish");
    paths.append(fish + QStringLiteral("/config.fish"));
    const QDir snippets(fish + QStringLiteral("/conf.d"));
    // Snippets are listed only if they exist, so adding or removing one changes the set of keys
    // instead.
    for (const QString &name : snippets.entryList({QStringLiteral("*.fish")}, QDir::Files))
        paths.append(snippets.filePath(name));

    Snapshot files;
    for (const QString &path : std::as_const(paths)) {
        const QFileInfo file(path);
        files.insert(path, file.exists() ? file.lastModified() : QDateTime());
    }
    return files;
}

}  // namespace TerminalShellStartupFiles
