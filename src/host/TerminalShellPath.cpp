/*
 * Turns a profile's shell choice into the path of a program to run. A lookup that finds nothing
 * leaves an empty string, and resolve takes that as the signal to fall back on loginShell, which
 * tries its own candidates in order. No state is kept between calls.
 */
#include "host/TerminalShellPath.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace TerminalShellPath {
namespace {

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    // A relative path is refused because it would depend on the current directory, and isFile
    // rules out folders, whose execute bit only means they can be entered.
    return !path.isEmpty() && info.isAbsolute() && info.isFile() && info.isExecutable();
}

QString firstExecutable(const QString &name, const QStringList &places)
{
    if (const QString found = QStandardPaths::findExecutable(name); !found.isEmpty())
        return found;
    for (const QString &place : places) {
        if (isExecutableFile(place))
            return place;
    }
    return {};
}

QString passwordDatabaseShell()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd *result = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_shell)
        return {};
    // pw_shell points into buffer, so the text is copied before the buffer goes.
    return QString::fromLocal8Bit(result->pw_shell);
}

}  // namespace

QString loginShell()
{
    for (const QString &candidate : {passwordDatabaseShell(), QStringLiteral("/bin/bash"), QStringLiteral("/bin/sh")}) {
        if (isExecutableFile(candidate))
            return candidate;
    }
    // Returned unchecked, so the caller gets a non-empty path even when no candidate passed.
    return QStringLiteral("/bin/sh");
}

QString resolve(ProfileShellKind kind, const QString &customPath)
{
    QString found;
    switch (kind) {
    case ProfileShellKind::login:
        break;
    case ProfileShellKind::zsh:
        found = firstExecutable(QStringLiteral("zsh"), {QStringLiteral("/bin/zsh"), QStringLiteral("/usr/bin/zsh"),
                                                        QStringLiteral("/opt/homebrew/bin/zsh"),
                                                        QStringLiteral("/usr/local/bin/zsh")});
        break;
    case ProfileShellKind::bash:
        found = firstExecutable(QStringLiteral("bash"), {QStringLiteral("/opt/homebrew/bin/bash"),
                                                         QStringLiteral("/usr/local/bin/bash"), QStringLiteral("/bin/bash"),
                                                         QStringLiteral("/usr/bin/bash")});
        break;
    case ProfileShellKind::fish:
        found = firstExecutable(QStringLiteral("fish"), {QStringLiteral("/opt/homebrew/bin/fish"),
                                                         QStringLiteral("/usr/local/bin/fish"), QStringLiteral("/usr/bin/fish")});
        break;
    case ProfileShellKind::custom: {
        const QString path = customPath.trimmed();
        // A bare "fish" is searched on PATH, while "bin/fish" has a slash but is not absolute, so
        // it ends at the login shell.
        if (!path.isEmpty() && !path.contains(QLatin1Char('/')))
            found = QStandardPaths::findExecutable(path);
        else if (isExecutableFile(path))
            found = path;
        break;
    }
    }
    return found.isEmpty() ? loginShell() : found;
}

}  // namespace TerminalShellPath
