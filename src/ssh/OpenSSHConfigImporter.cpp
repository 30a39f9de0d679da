#include "ssh/OpenSSHConfigImporter.h"

#include <QSet>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace OpenSSHConfigImporter {
namespace {

// The options that apply to one alias, gathered as ssh does: the first value of each single
// option wins, list options collect every value, in file order.
struct HostSettings {
    std::optional<QString> hostName;
    std::optional<QString> user;
    std::optional<qint64> port;
    QStringList identityFiles;
    // ProxyJump and ProxyCommand share one slot: whichever comes first rules out the other.
    std::optional<QString> proxyJump;
    bool proxyTaken = false;
    QList<SSHPortForward> forwards;
    std::optional<qint64> keepAliveInterval;
    std::optional<qint64> keepAliveCountMax;
    std::optional<QString> controlMaster;
    std::optional<QString> controlPersist;
    QStringList extraOptions;
};

std::optional<qint64> integerArgument(const ParsedLine &line)
{
    if (line.args.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = line.args.first().toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

bool isSocketPath(const QString &argument) { return argument.contains(QLatin1Char('/')); }

// A forward line as a forward record; forwards the record cannot hold but ssh accepts (Unix
// socket paths, a remote SOCKS forward without destination) are kept as extra options.
void applyForward(HostSettings &settings, const QString &key, const ParsedLine &line)
{
    const QStringList &args = line.args;
    if (key == QLatin1String("dynamicforward")) {
        if (const auto listener = args.isEmpty() ? std::nullopt : parseEndpoint(args.first(), true))
            settings.forwards.append(SSHPortForward{QUuid::createUuid(), SSHPortForwardKind::dynamic, listener->host,
                                                    listener->port, QString(), 0});
        return;
    }
    const SSHPortForwardKind kind = key == QLatin1String("localforward") ? SSHPortForwardKind::local
                                                                         : SSHPortForwardKind::remote;
    if (args.size() >= 2) {
        const auto listener = parseEndpoint(args.at(0), true);
        const auto destination = parseEndpoint(args.at(1), false);
        if (listener && destination) {
            settings.forwards.append(SSHPortForward{QUuid::createUuid(), kind, listener->host, listener->port,
                                                    destination->host, destination->port});
            return;
        }
        if (isSocketPath(args.at(0)) || isSocketPath(args.at(1)))
            settings.extraOptions.append(line.originalOption);
    } else if (args.size() == 1 && kind == SSHPortForwardKind::remote
               && (parseEndpoint(args.first(), true) || isSocketPath(args.first()))) {
        settings.extraOptions.append(line.originalOption);
    }
}

void apply(HostSettings &settings, const ParsedLine &line)
{
    const QString key = line.key.toLower();
    const QString first = line.args.value(0);
    if (key == QLatin1String("hostname")) {
        if (!settings.hostName && !line.args.isEmpty())
            settings.hostName = first;
    } else if (key == QLatin1String("user")) {
        if (!settings.user && !line.args.isEmpty())
            settings.user = first;
    } else if (key == QLatin1String("port")) {
        if (!settings.port)
            settings.port = integerArgument(line);
    } else if (key == QLatin1String("identityfile")) {
        settings.identityFiles += line.args;
    } else if (key == QLatin1String("proxyjump")) {
        if (!settings.proxyTaken && !line.args.isEmpty()) {
            settings.proxyTaken = true;
            settings.proxyJump = first;
        }
    } else if (key == QLatin1String("proxycommand")) {
        if (!settings.proxyTaken && !line.args.isEmpty()) {
            settings.proxyTaken = true;
            settings.extraOptions.append(line.originalOption);
        }
    } else if (key == QLatin1String("localforward") || key == QLatin1String("remoteforward")
               || key == QLatin1String("dynamicforward")) {
        applyForward(settings, key, line);
    } else if (key == QLatin1String("serveraliveinterval")) {
        if (!settings.keepAliveInterval)
            settings.keepAliveInterval = integerArgument(line);
    } else if (key == QLatin1String("serveralivecountmax")) {
        if (!settings.keepAliveCountMax)
            settings.keepAliveCountMax = integerArgument(line);
    } else if (key == QLatin1String("controlmaster")) {
        if (!settings.controlMaster && !line.args.isEmpty())
            settings.controlMaster = first.toLower();
    } else if (key == QLatin1String("controlpersist")) {
        if (!settings.controlPersist && !line.args.isEmpty())
            settings.controlPersist = first.toLower();
    } else {
        settings.extraOptions.append(line.originalOption);
    }
}

HostSettings settingsFor(const Configuration &configuration, const QString &alias)
{
    HostSettings settings;
    for (const HostBlock &block : configuration.blocks) {
        if (!block.appliesTo(alias))
            continue;
        for (const ParsedLine &line : block.options)
            apply(settings, line);
    }
    return settings;
}

// The name ssh logs in with when no user is configured, for %r in identity files.
QString localUserName()
{
    if (const passwd *entry = getpwuid(getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString hostFor(const HostSettings &settings, const QString &alias)
{
    return settings.hostName ? expandTokens(*settings.hostName, alias, alias, QString()) : alias;
}

// Identity files with the tokens ssh would fill in for this connection; ssh lower-cases the
// host name, and logs in as the local user when none is configured.
QStringList identityFilesFor(const HostSettings &settings, const QString &alias, const QString &host,
                             const QString &user)
{
    QStringList files;
    const QString login = user.isEmpty() ? localUserName() : user;
    for (const QString &file : settings.identityFiles)
        files.append(expandTokens(file, alias, host.toLower(), login));
    return files;
}

// The hops to a target. Each hop is a connection of its own for ssh, so a hop named by an
// alias gets that alias's host name, user, port and identity files; the user and port written
// in the ProxyJump value win. Only the first hop is reached directly, so only its own
// ProxyJump (followed the same way) adds hops in front; ssh gives the later hops theirs on
// its command line, which overrides their configuration. A hop that leads back to an alias
// already on the way (ssh stops with a loop error) is left out.
QList<SSHJumpHost> jumpChain(const Configuration &configuration, const QList<JumpEntry> &entries,
                             const QSet<QString> &visited)
{
    QList<SSHJumpHost> chain;
    bool first = true;
    for (const JumpEntry &entry : entries) {
        if (visited.contains(entry.host))
            continue;
        const HostSettings settings = settingsFor(configuration, entry.host);
        SSHJumpHost hop;
        hop.host = hostFor(settings, entry.host);
        hop.user = entry.user.isEmpty() ? settings.user.value_or(QString()) : entry.user;
        hop.port = entry.port.value_or(settings.port.value_or(22));
        hop.identityFiles = identityFilesFor(settings, entry.host, hop.host, hop.user);
        if (first && settings.proxyJump)
            chain += jumpChain(configuration, parseProxyJump(*settings.proxyJump), visited + QSet{entry.host});
        chain.append(hop);
        first = false;
    }
    return chain;
}

bool isNegative(const QString &value)
{
    return value == QLatin1String("no") || value == QLatin1String("false") || value == QLatin1String("0");
}

SSHConnectionProfile profileFor(const Configuration &configuration, const QString &alias)
{
    const HostSettings settings = settingsFor(configuration, alias);
    SSHConnectionProfile profile;
    profile.name = alias;
    profile.host = hostFor(settings, alias);
    profile.user = settings.user.value_or(QString());
    profile.port = settings.port.value_or(22);
    profile.identityFiles = identityFilesFor(settings, alias, profile.host, profile.user);
    if (settings.proxyJump)
        profile.jumpHosts = jumpChain(configuration, parseProxyJump(*settings.proxyJump), {alias});
    profile.portForwards = settings.forwards;
    profile.extraOptions = settings.extraOptions;
    if (settings.keepAliveInterval) {
        profile.keepAliveEnabled = *settings.keepAliveInterval > 0;
        profile.keepAliveIntervalSeconds = std::max<qint64>(5, *settings.keepAliveInterval);
    }
    if (settings.keepAliveCountMax)
        profile.keepAliveCountMax = std::max<qint64>(1, *settings.keepAliveCountMax);
    // ControlPersist 0 means "keep open" to ssh, not "off".
    const bool persistOff = settings.controlPersist && *settings.controlPersist != QLatin1String("0")
        && isNegative(*settings.controlPersist);
    if ((settings.controlMaster && isNegative(*settings.controlMaster)) || persistOff)
        profile.connectionReuseEnabled = false;
    else if (settings.controlPersist)
        profile.connectionReusePersistMinutes =
            persistMinutes(*settings.controlPersist).value_or(profile.connectionReusePersistMinutes);
    return profile.normalized();
}

}  // namespace

QList<SSHConnectionProfile> profiles(const Configuration &configuration)
{
    QStringList aliases;
    for (const HostBlock &block : configuration.blocks) {
        for (const QString &alias : concreteAliases(block.aliases)) {
            if (!aliases.contains(alias))
                aliases.append(alias);
        }
    }
    QList<SSHConnectionProfile> result;
    for (const QString &alias : aliases)
        result.append(profileFor(configuration, alias));
    return result;
}

std::optional<ImportResult> importProfiles(const QString &path, SSHConfigImportError *error)
{
    const std::optional<Configuration> configuration = readConfiguration(path, error);
    if (!configuration)
        return std::nullopt;
    return ImportResult{profiles(*configuration), configuration->skippedMatchBlocks};
}

}  // namespace OpenSSHConfigImporter
