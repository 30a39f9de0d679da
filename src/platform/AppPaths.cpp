/*
 * Works out folder paths from environment variables, with fallbacks under the home folder, and
 * appends folder words to them. Every path is only computed text: nothing here creates a folder or
 * checks that it exists, so that is left to the caller.
 */
#include "platform/AppPaths.h"

#include "platform/AppIdentity.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

namespace AppPaths {
namespace {

QString fromEnvironment(const char *variable, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // Cleaning also removes the double slash left by a home of "/": "/" + "/" + ".cache" becomes
    // "/.cache".
    return QDir::cleanPath(home() + QLatin1Char('/') + fallbackUnderHome);
}

QString joined(QString base, const QStringList &words)
{
    for (const QString &word : words)
        base += QLatin1Char('/') + word;
    return base;
}

}  // namespace

QString home()
{
    const QString value = qEnvironmentVariable("HOME");
    if (!value.isEmpty())
        return QDir::cleanPath(value);
    // Without HOME, the password database entry of the real user ID decides.
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir)
        return QDir::cleanPath(QString::fromLocal8Bit(entry->pw_dir));
    return QDir::rootPath();
}

QString applicationSupport() { return fromEnvironment("XDG_DATA_HOME", QStringLiteral(".local/share")); }
QString caches() { return fromEnvironment("XDG_CACHE_HOME", QStringLiteral(".cache")); }
QString config() { return fromEnvironment("XDG_CONFIG_HOME", QStringLiteral(".config")); }

QString runtime()
{
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Unlike the other folders this one has no fallback: an unset or relative value gives an empty
    // string, which callers must test for.
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString applicationSupport(const QStringList &words) { return joined(applicationSupport(), words); }
QString caches(const QStringList &words) { return joined(caches(), words); }

QString defaultsFile()
{
    return joined(config(), {QString::fromLatin1(AppIdentity::productName), QStringLiteral("defaults.json")});
}

QString toolFolder()
{
    return applicationSupport({QString::fromLatin1(AppIdentity::toolProductWord), QStringLiteral("Tools")});
}

}  // namespace AppPaths
