#include "ssh/OpenSSHConfigImporter.h"

#include "platform/L10n.h"
#include "ssh/SSHConfigMaterializer.h"

#include <QHash>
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

// Option lines that keep a connection as ssh makes it where the written configuration would
// otherwise differ: the writer adds "IdentitiesOnly yes" to a host with identity files, which
// makes ssh offer no key from the agent; a configuration without it offers them.
QStringList identityOptionLines(const HostSettings &settings, const QStringList &identityFiles)
{
    if (identityFiles.isEmpty()
        || SSHConfigMaterializer::optionKeywords(settings.extraOptions).contains(QStringLiteral("identitiesonly")))
        return {};
    return {QStringLiteral("IdentitiesOnly no")};
}

// A hop's own keep-alive: the hop is a connection of its own for ssh, with its own values,
// which the writer would otherwise replace with the target's.
QStringList keepAliveOptionLines(const HostSettings &settings)
{
    QStringList lines;
    if (settings.keepAliveInterval)
        lines.append(QStringLiteral("ServerAliveInterval ") + QString::number(*settings.keepAliveInterval));
    if (settings.keepAliveCountMax)
        lines.append(QStringLiteral("ServerAliveCountMax ") + QString::number(*settings.keepAliveCountMax));
    return lines;
}

// One Host line made ready for many hosts: patterns without wildcards are looked up, only
// wildcard patterns are tried one by one.
struct HostLine {
    QSet<QString> names;
    QStringList patterns;
    QSet<QString> excludedNames;
    QStringList excludedPatterns;

    explicit HostLine(const QStringList &arguments)
    {
        for (const QString &argument : arguments) {
            QString pattern = argument.trimmed();
            const bool excluded = pattern.startsWith(QLatin1Char('!'));
            if (excluded)
                pattern = pattern.mid(1).trimmed();
            if (pattern.isEmpty())
                continue;
            const bool wildcard = pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?'));
            if (wildcard)
                (excluded ? excludedPatterns : patterns).append(pattern);
            else
                (excluded ? excludedNames : names).insert(pattern);
        }
    }

    // As hostLineMatches; `steps` counts the work, which ends (no match) past `stepLimit`.
    bool matches(const QString &alias, qint64 &steps, qint64 stepLimit) const
    {
        ++steps;
        if (excludedNames.contains(alias))
            return false;
        for (const QString &pattern : excludedPatterns) {
            if (wildcardMatches(pattern, alias, steps, stepLimit))
                return false;
        }
        if (names.contains(alias))
            return true;
        for (const QString &pattern : patterns) {
            if (wildcardMatches(pattern, alias, steps, stepLimit))
                return true;
        }
        return false;
    }
};

// Gathers the settings of hosts without trying every block for every host: a block one of
// whose Host lines names hosts only outright can apply to those hosts alone and is tried only
// for them; the others (lines before any Host line, wildcard blocks) are tried for every host.
// Work beyond `maximumSteps` ends the evaluation with a refusal.
class Evaluator
{
public:
    explicit Evaluator(const Configuration &configuration)
        : m_configuration(configuration)
    {
        m_lines.reserve(configuration.blocks.size());
        for (qsizetype index = 0; index < configuration.blocks.size(); ++index) {
            QList<HostLine> lines;
            qsizetype naming = -1;
            for (const QStringList &condition : configuration.blocks.at(index).conditions) {
                lines.append(HostLine(condition));
                if (naming < 0 && lines.last().patterns.isEmpty())
                    naming = lines.size() - 1;
            }
            if (naming >= 0) {
                for (const QString &name : std::as_const(lines.at(naming).names))
                    m_named[name].append(index);
            } else {
                m_general.append(index);
            }
            m_lines.append(std::move(lines));
        }
    }

    const std::optional<QString> &refusal() const { return m_refusal; }

    // Whether the work of the first `done` of `total` hosts, spread over all of them, stays
    // within the bound; a hundredth of the bound is spent before a few costly first hosts
    // decide.
    bool paceHolds(qsizetype done, qsizetype total)
    {
        if (m_steps < maximumSteps / 100 || m_steps / done * total <= maximumSteps)
            return true;
        m_refusal = L10n::format("ssh.import.limit.work", maximumSteps);
        return false;
    }

    // Nothing once the work is beyond the bound.
    std::optional<HostSettings> settingsFor(const QString &host)
    {
        const QString alias = host.trimmed();
        HostSettings settings;
        if (alias.isEmpty()) {
            // No pattern matches an empty name: only the lines before any Host line apply.
            for (const qsizetype index : m_general) {
                if (m_lines.at(index).isEmpty())
                    applyBlock(settings, index);
            }
            return checked(std::move(settings));
        }
        static const QList<qsizetype> none;
        const auto found = m_named.constFind(alias);
        const QList<qsizetype> &named = found == m_named.cend() ? none : *found;
        // Both lists are in file order; taken together in that order, as ssh reads them.
        qsizetype general = 0;
        qsizetype own = 0;
        while (general < m_general.size() || own < named.size()) {
            const bool takeOwn = general == m_general.size() || (own < named.size() && named.at(own) < m_general.at(general));
            const qsizetype index = takeOwn ? named.at(own++) : m_general.at(general++);
            if (applies(index, alias))
                applyBlock(settings, index);
            if (m_steps > maximumSteps)
                return checked(std::move(settings));
        }
        return checked(std::move(settings));
    }

    // Nothing when a bound was passed (see refusal()).
    std::optional<SSHConnectionProfile> profileFor(const QString &alias);

private:
    bool applies(qsizetype index, const QString &alias)
    {
        for (const HostLine &line : m_lines.at(index)) {
            if (!line.matches(alias, m_steps, maximumSteps))
                return false;
        }
        return true;
    }

    void applyBlock(HostSettings &settings, qsizetype index)
    {
        const QList<ParsedLine> &options = m_configuration.blocks.at(index).options;
        m_steps += options.size();
        for (const ParsedLine &line : options)
            apply(settings, line);
    }

    std::optional<HostSettings> checked(HostSettings &&settings)
    {
        if (m_steps <= maximumSteps)
            return std::move(settings);
        if (!m_refusal)
            m_refusal = L10n::format("ssh.import.limit.work", maximumSteps);
        return std::nullopt;
    }

    std::optional<QList<SSHJumpHost>> jumpChain(const QList<JumpEntry> &entries, const QSet<QString> &visited);

    const Configuration &m_configuration;
    QList<QList<HostLine>> m_lines;
    QHash<QString, QList<qsizetype>> m_named;
    QList<qsizetype> m_general;
    qint64 m_steps = 0;
    std::optional<QString> m_refusal;
    QString m_target;
};

// The hops to a target. Each hop is a connection of its own for ssh, so a hop named by an
// alias gets that alias's host name, user, port and identity files; the user and port written
// in the ProxyJump value win. Only the first hop is reached directly, so only its own
// ProxyJump (followed the same way) adds hops in front; ssh gives the later hops theirs on
// its command line, which overrides their configuration. A hop that leads back to an alias
// already on the way (ssh stops with a loop error) is left out.
std::optional<QList<SSHJumpHost>> Evaluator::jumpChain(const QList<JumpEntry> &entries, const QSet<QString> &visited)
{
    QList<SSHJumpHost> chain;
    bool first = true;
    for (const JumpEntry &entry : entries) {
        if (visited.contains(entry.host))
            continue;
        // Each hop is a profile's worth of work, and a chain of every host through the next
        // would make the import grow with the square of the hosts.
        if (visited.size() + chain.size() > maximumJumpHops) {
            m_refusal = L10n::format("ssh.import.limit.jump_chain", m_target, maximumJumpHops);
            return std::nullopt;
        }
        const std::optional<HostSettings> settings = settingsFor(entry.host);
        if (!settings)
            return std::nullopt;
        SSHJumpHost hop;
        hop.host = hostFor(*settings, entry.host);
        hop.user = entry.user.isEmpty() ? settings->user.value_or(QString()) : entry.user;
        hop.port = entry.port.value_or(settings->port.value_or(22));
        hop.identityFiles = identityFilesFor(*settings, entry.host, hop.host, hop.user);
        hop.extraOptions = settings->extraOptions + keepAliveOptionLines(*settings)
                           + identityOptionLines(*settings, hop.identityFiles);
        if (first && settings->proxyJump) {
            const std::optional<QList<SSHJumpHost>> before =
                jumpChain(parseProxyJump(*settings->proxyJump), visited + QSet{entry.host});
            if (!before)
                return std::nullopt;
            chain += *before;
        }
        chain.append(hop);
        first = false;
    }
    return chain;
}

bool isNegative(const QString &value)
{
    return value == QLatin1String("no") || value == QLatin1String("false") || value == QLatin1String("0");
}

std::optional<SSHConnectionProfile> Evaluator::profileFor(const QString &alias)
{
    const std::optional<HostSettings> found = settingsFor(alias);
    if (!found)
        return std::nullopt;
    const HostSettings &settings = *found;
    SSHConnectionProfile profile;
    profile.name = alias;
    profile.host = hostFor(settings, alias);
    profile.user = settings.user.value_or(QString());
    profile.port = settings.port.value_or(22);
    profile.identityFiles = identityFilesFor(settings, alias, profile.host, profile.user);
    if (settings.proxyJump) {
        m_target = alias;
        const std::optional<QList<SSHJumpHost>> chain = jumpChain(parseProxyJump(*settings.proxyJump), {alias});
        if (!chain)
            return std::nullopt;
        profile.jumpHosts = *chain;
    }
    profile.portForwards = settings.forwards;
    profile.extraOptions = settings.extraOptions + identityOptionLines(settings, profile.identityFiles);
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

void refuse(SSHConfigImportError *error, const QString &detail)
{
    if (error)
        *error = SSHConfigImportError{SSHConfigImportError::Kind::tooLarge, QString(), detail};
}

}  // namespace

std::optional<QList<SSHConnectionProfile>> profiles(const Configuration &configuration, SSHConfigImportError *error)
{
    QStringList aliases;
    QSet<QString> seen;
    for (const HostBlock &block : configuration.blocks) {
        for (const QString &alias : concreteAliases(block.aliases)) {
            if (seen.contains(alias))
                continue;
            if (aliases.size() == maximumHosts) {
                refuse(error, L10n::format("ssh.import.limit.hosts", maximumHosts));
                return std::nullopt;
            }
            seen.insert(alias);
            aliases.append(alias);
        }
    }
    Evaluator evaluator(configuration);
    QList<SSHConnectionProfile> result;
    result.reserve(aliases.size());
    for (const QString &alias : aliases) {
        std::optional<SSHConnectionProfile> profile = evaluator.profileFor(alias);
        if (!profile || !evaluator.paceHolds(result.size() + 1, aliases.size())) {
            refuse(error, evaluator.refusal().value_or(QString()));
            return std::nullopt;
        }
        result.append(std::move(*profile));
    }
    return result;
}

std::optional<ImportResult> importProfiles(const QString &path, SSHConfigImportError *error)
{
    const std::optional<Configuration> configuration = readConfiguration(path, error);
    if (!configuration)
        return std::nullopt;
    std::optional<QList<SSHConnectionProfile>> made = profiles(*configuration, error);
    if (!made)
        return std::nullopt;
    return ImportResult{std::move(*made), configuration->skippedMatchBlocks};
}

}  // namespace OpenSSHConfigImporter
