// The file-system side of the configuration writer: folders, the written file and the launch.
#include "ssh/SSHConfigMaterializer.h"

#include "platform/AppIdentity.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "ssh/SSHRouteProbeGuideBuilder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SSHConfigMaterializer {
namespace {

void report(SSHConfigError *error, SSHConfigError::Kind kind, const QString &detail)
{
    if (error)
        *error = {kind, detail};
}

QString systemError(const QString &path)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

bool writeConfig(const QString &path, const QString &text, SSHConfigError *error)
{
    QString message;
    if (!AtomicFile::write(path, text.toUtf8(), AtomicFile::privateFileMode, &message)) {
        report(error, SSHConfigError::Kind::fileSystem, path + QStringLiteral(": ") + message);
        return false;
    }
    return true;
}

// Everything a write needs before the text goes to disk: a writable profile and both folders.
bool prepareToWrite(const SSHConnectionProfile &clean, SSHConfigError *error)
{
    if (const std::optional<SSHConfigError> refusal = unsafeValue(clean)) {
        if (error)
            *error = *refusal;
        return false;
    }
    return ensureConfigDirectory(error) && privateControlSocketDirectory(error).has_value();
}

// The hex SHA-256 of the configuration a normalized profile writes, its control path left out.
QString configurationDigest(const SSHConnectionProfile &clean)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(configText(clean, hostAliases(clean), QString()).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

}  // namespace

QString configDirectory()
{
    return AppPaths::applicationSupport({QString::fromLatin1(AppIdentity::productName), QStringLiteral("SSH")});
}

QString configFilePath(const SSHConnectionProfile &profile)
{
    return configDirectory() + QLatin1Char('/') + profile.id.toString(QUuid::WithoutBraces).toUpper()
           + QStringLiteral(".conf");
}

QString controlSocketDirectory() { return QStringLiteral("/tmp/twssh-") + QString::number(getuid()); }

QString launchControlPath(const SSHConnectionProfile &profile)
{
    // note: control-path-key. A master serves one profile as it was when the master opened:
    // two profiles that reach the same account (one with the right key, one with a wrong
    // one) never share a connection, and a profile edited while its master lingers does not
    // go on through it. ssh's own %C hashes only host, port and user, and a socket name that
    // held both the id and %C would be longer than the 107 bytes a socket path may have
    // (ssh adds 17 while it opens the master).
    const SSHConnectionProfile clean = profile.normalized();
    return controlSocketDirectory() + QStringLiteral("/cm-") + clean.id.toString(QUuid::WithoutBraces).toLower()
           + QLatin1Char('-') + configurationDigest(clean).left(16);
}

QString copyableControlPath(const SSHConnectionProfile &profile)
{
    // Ten hex digits of the configuration's digest (which holds the profile's id in its aliases
    // and the whole target) key the master by the profile (note: control-path-key), where ssh's
    // %C would take 40 characters and know only host, port and user.
    const QString name = QStringLiteral("tidewell-cm-") + configurationDigest(profile.normalized()).left(10);
    // ssh expands "~" from the password database, not from $HOME, and adds 17 characters
    // while it opens the master; a socket path holds at most 107 bytes, and ssh gives up when
    // it cannot make its socket. A home too long for that (63 characters and more) gets the
    // launch's own private folder, as short for every home.
    constexpr qsizetype socketPathLimit = 107;
    constexpr qsizetype masterSuffix = 17;
    const passwd *entry = getpwuid(getuid());
    const QByteArray home = entry && entry->pw_dir ? QByteArray(entry->pw_dir) : QByteArray();
    const QString inHome = QStringLiteral("/.ssh/") + name;
    if (!home.isEmpty() && home.size() + inHome.size() + masterSuffix <= socketPathLimit)
        return QLatin1Char('~') + inHome;
    return controlSocketDirectory() + QLatin1Char('/') + name;
}

QString sshExecutable()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ssh"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/ssh") : found;
}

QString routeKeeperExecutable()
{
    const QDir programs(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("tidewell-ssh-route");
    const QString beside = programs.filePath(name);
    const QString installed = QDir::cleanPath(programs.filePath(QStringLiteral("../libexec/tidewell/") + name));
    // Where neither is, ssh's own message names the first.
    return !QFileInfo(beside).isExecutable() && QFileInfo(installed).isExecutable() ? installed : beside;
}

bool ensureConfigDirectory(SSHConfigError *error)
{
    QString message;
    if (!AtomicFile::ensureFolder(configDirectory(), AtomicFile::privateFolderMode, &message)) {
        report(error, SSHConfigError::Kind::fileSystem, message);
        return false;
    }
    return true;
}

std::optional<QString> privateControlSocketDirectory(SSHConfigError *error)
{
    const QString path = controlSocketDirectory();
    if (!ensurePrivateDirectory(path, error))
        return std::nullopt;
    return path;
}

bool ensurePrivateDirectory(const QString &path, SSHConfigError *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        report(error, SSHConfigError::Kind::fileSystem, systemError(path));
        return false;
    }
    // Open without following a link, then check and repair what was opened, so a path
    // swapped between the checks cannot be the one that is used.
    const int descriptor = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            report(error, SSHConfigError::Kind::controlSocketDirectoryNotOwned, path);
        else
            report(error, SSHConfigError::Kind::fileSystem, systemError(path));
        return false;
    }
    struct stat status {};
    bool ok = ::fstat(descriptor, &status) == 0;
    if (!ok) {
        report(error, SSHConfigError::Kind::fileSystem, systemError(path));
    } else if (status.st_uid != getuid()) {
        report(error, SSHConfigError::Kind::controlSocketDirectoryNotOwned, path);
        ok = false;
    } else if ((status.st_mode & 07777) != 0700 && ::fchmod(descriptor, 0700) != 0) {
        report(error, SSHConfigError::Kind::fileSystem, systemError(path));
        ok = false;
    }
    ::close(descriptor);
    return ok;
}

std::optional<SSHLaunchDescriptor> launchDescriptor(const SSHConnectionProfile &profile, SSHConfigError *error)
{
    const SSHConnectionProfile clean = profile.normalized();
    if (!prepareToWrite(clean, error))
        return std::nullopt;
    const QString path = configFilePath(clean);
    const SSHHostAliases aliases = hostAliases(clean);
    if (!writeConfig(path, configText(clean, aliases, launchControlPath(clean), path), error))
        return std::nullopt;
    return SSHLaunchDescriptor{sshExecutable(),
                               {QStringLiteral("-tt"), QStringLiteral("-F"), path, aliases.targetAlias},
                               path,
                               clean.startupCommands};
}

std::optional<QString> copyableConfig(const SSHConnectionProfile &profile, SSHConfigError *error)
{
    const SSHConnectionProfile clean = profile.normalized();
    if (const std::optional<SSHConfigError> refusal = unsafeValue(clean)) {
        if (error)
            *error = *refusal;
        return std::nullopt;
    }
    const QString controlPath = copyableControlPath(clean);
    // ssh does not make the folder of its socket: the folder the long home's copy uses is made
    // (private, as the launch makes it) while the copy is.
    if (clean.connectionReuseEnabled && !controlPath.startsWith(QLatin1Char('~'))
        && !privateControlSocketDirectory(error))
        return std::nullopt;
    return configText(clean, hostAliases(clean), controlPath);
}

std::optional<QString> copyableCommand(const SSHConnectionProfile &profile, SSHConfigError *error)
{
    const std::optional<SSHLaunchDescriptor> descriptor = launchDescriptor(profile, error);
    if (!descriptor)
        return std::nullopt;
    return shellCommandLine(descriptor->executable, descriptor->args);
}

QString commandLine(const SSHConnectionProfile &profile)
{
    const SSHConnectionProfile clean = profile.normalized();
    return shellCommandLine(sshExecutable(), {QStringLiteral("-tt"), QStringLiteral("-F"), configFilePath(clean),
                                              hostAliases(clean).targetAlias});
}

SSHConfigPreview preview(const SSHConnectionProfile &profile)
{
    const SSHConnectionProfile clean = profile.normalized();
    const SSHHostAliases aliases = hostAliases(clean);
    SSHConfigPreview result;
    result.configPath = configFilePath(clean);
    result.config = configText(clean, aliases, launchControlPath(clean), result.configPath);
    result.targetAlias = aliases.targetAlias;
    result.hostBlockCount = static_cast<int>(clean.jumpHosts.size()) + 1;
    result.lineCount = static_cast<int>(result.config.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
    result.commands = SSHRouteProbeGuideBuilder::previewCommands(clean, aliases.targetAlias, result.configPath);
    result.notes = SSHRouteProbeGuideBuilder::routeNotes(clean);
    return result;
}

std::optional<SSHConfigPreview> materializePreview(const SSHConnectionProfile &profile, SSHConfigError *error)
{
    const SSHConfigPreview result = preview(profile);
    if (!prepareToWrite(profile.normalized(), error) || !writeConfig(result.configPath, result.config, error))
        return std::nullopt;
    return result;
}

}  // namespace SSHConfigMaterializer
