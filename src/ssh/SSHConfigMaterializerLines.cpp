// The pure text side of the configuration writer: aliases, Host blocks and their lines.
#include "platform/AppPaths.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/ShellQuoting.h"

#include <QRegularExpression>

#include <pwd.h>

namespace SSHConfigMaterializer {
namespace {

// Spelled in lower case because optionKeyword() lowercases what it returns; a capital letter here
// would make the comparisons below miss.
const QString serverAliveInterval = QStringLiteral("serveraliveinterval");
const QString serverAliveCountMax = QStringLiteral("serveralivecountmax");
const QString connectTimeout = QStringLiteral("connecttimeout");

// Characters that could end a line of the file early or hide in it: C0 controls except the
// tab (a legal separator), DEL, C1 controls and the Unicode line and paragraph separators.
bool isControlCharacter(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit < 0x20 && unit != u'\t') || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029;
}

// Dropping a line break joins the text on both sides of it: "Compression yes", a line feed and
// "Port 1" come out as the single line "Compression yesPort 1". Tabs stay.
QString withoutControlCharacters(const QString &line)
{
    QString result;
    result.reserve(line.size());
    for (const QChar character : line) {
        if (!isControlCharacter(character))
            result.append(character);
    }
    return result;
}

}  // namespace

// Derived from the profile's id alone, so renaming a host leaves the aliases as they were. The
// names count from 1 while the list counts from 0: jumpAliases[0] ends in "-jump-1", and
// configText() looks it up by list index.
SSHHostAliases hostAliases(const SSHConnectionProfile &profile)
{
    const QString base = QStringLiteral("tidewell-") + profile.id.toString(QUuid::WithoutBraces).toLower();
    SSHHostAliases aliases{base + QStringLiteral("-target"), {}};
    for (qsizetype number = 1; number <= profile.jumpHosts.size(); ++number)
        aliases.jumpAliases.append(base + QStringLiteral("-jump-") + QString::number(number));
    return aliases;
}

// Names the directive of the first bad value found, checking hosts, then users, key files and
// forwards, over the target and its hops together. Such values are refused, while
// filteredOptionLines() strips the same characters from options and carries on.
std::optional<SSHConfigError> unsafeValue(const SSHConnectionProfile &profile)
{
    const auto unsafe = [](const QString &value) {
        // The tab is tested separately because isControlCharacter() lets it pass as a separator.
        return std::any_of(value.cbegin(), value.cend(),
                           [](QChar character) { return character == u'\t' || isControlCharacter(character); });
    };
    const auto refused = [](const char *directive) {
        return SSHConfigError{SSHConfigError::Kind::unsafeValue, QString::fromLatin1(directive)};
    };
    const SSHConnectionProfile clean = profile.normalized();
    // The pointers refer into `clean`, which has to outlive this list unchanged.
    QList<const SSHJumpHost *> hops;
    for (const SSHJumpHost &hop : clean.jumpHosts)
        hops.append(&hop);
    if (unsafe(clean.host) || std::any_of(hops.cbegin(), hops.cend(), [&](auto hop) { return unsafe(hop->host); }))
        return refused("HostName");
    if (unsafe(clean.user) || std::any_of(hops.cbegin(), hops.cend(), [&](auto hop) { return unsafe(hop->user); }))
        return refused("User");
    QStringList identityFiles = clean.identityFiles;
    for (const SSHJumpHost *hop : hops)
        identityFiles += hop->identityFiles;
    if (std::any_of(identityFiles.cbegin(), identityFiles.cend(), unsafe))
        return refused("IdentityFile");
    for (const SSHPortForward &forward : clean.portForwards) {
        if (unsafe(forward.bindHost) || unsafe(forward.destinationHost)) {
            switch (forward.kind) {
            case SSHPortForwardKind::local: return refused("LocalForward");
            case SSHPortForwardKind::remote: return refused("RemoteForward");
            case SSHPortForwardKind::dynamic: return refused("DynamicForward");
            }
        }
    }
    return std::nullopt;
}

// Writes the hops in route order and the target last, chaining them through previousAlias. With
// two hops, jump-1 has no ProxyJump, jump-2 names jump-1, and the target names jump-2.
QString configText(const SSHConnectionProfile &profile, const SSHHostAliases &aliases, const QString &controlPath,
                   const QString &configPath)
{
    const QStringList options = filteredOptionLines(profile.extraOptions);
    const QStringList jumpOptions = jumpHostKeepAliveLines(profile, options);
    QStringList lines{QString::fromLatin1(headerLine)};
    QString previousAlias;
    for (qsizetype index = 0; index < profile.jumpHosts.size(); ++index) {
        const SSHJumpHost &hop = profile.jumpHosts.at(index);
        const QString alias = aliases.jumpAliases.value(index);
        const QStringList hopOptions = filteredOptionLines(hop.extraOptions);
        // The hop's own keep-alive wins over the profile's (ssh takes the first value).
        const QSet<QString> ownKeywords = optionKeywords(hopOptions);
        QStringList keepAlive = jumpOptions;
        keepAlive.removeIf([&ownKeywords](const QString &line) {
            return ownKeywords.contains(optionKeyword(line).value_or(QString()));
        });
        // connectTimeoutLines() gets both lists, so a ConnectTimeout from the profile's options or
        // from the hop's own keeps the generated one out.
        lines += hostBlockLines(alias, hop.host, hop.user, hop.port, hop.identityFiles, previousAlias,
                                keepAlive + connectTimeoutLines(profile, keepAlive + hopOptions) + hopOptions);
        previousAlias = alias;
    }
    // The profile's options come last, yet still prevail over these generated lines: the helpers
    // leave out a directive that `options` already sets.
    QStringList targetOptions = connectionReuseLines(profile, options, controlPath) + keepAliveLines(profile, options)
                                + connectTimeoutLines(profile, options) + portForwardLines(profile, options) + options;
    // With connection reuse on and at least one hop, the target reaches the last hop through a
    // ProxyCommand. Clearing previousAlias keeps hostBlockLines() from adding a ProxyJump as well.
    // Without a configPath there is no file for the inner ssh to read, so ProxyJump stays.
    if (profile.connectionReuseEnabled && !previousAlias.isEmpty() && !configPath.isEmpty()) {
        targetOptions.prepend(sharedRouteProxyCommand(configPath, previousAlias));
        previousAlias.clear();
    }
    lines += hostBlockLines(aliases.targetAlias, profile.host, profile.user, profile.port, profile.identityFiles,
                            previousAlias, targetOptions);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Builds one Host block; the leading empty string becomes the blank line between blocks.
// extraLines go last, so for a directive that takes its first value, the lines built here win over
// a repeat among them.
QStringList hostBlockLines(const QString &alias, const QString &host, const QString &user, qint64 port,
                           const QStringList &identityFiles, const QString &proxyJumpAlias,
                           const QStringList &extraLines)
{
    QStringList lines{QString(), QStringLiteral("Host ") + alias, QStringLiteral("  HostName ") + host,
                      QStringLiteral("  Port ") + QString::number(port)};
    // With no User line, ssh picks the login name by its own rules; an empty value would be a
    // malformed directive.
    if (!user.isEmpty())
        lines.append(QStringLiteral("  User ") + user);
    // The tilde is expanded before quoting, so with /home/u as home, ~/.ssh/key is written as
    // "/home/u/.ssh/key".
    for (const QString &file : identityFiles)
        lines.append(QStringLiteral("  IdentityFile ") + quotedPath(expandedTilde(file.trimmed())));
    // An option line of the host's own says otherwise (an imported host that offers the agent's
    // keys too); ssh would take the first of the two.
    if (!identityFiles.isEmpty() && !optionKeywords(extraLines).contains(QStringLiteral("identitiesonly")))
        lines.append(QStringLiteral("  IdentitiesOnly yes"));
    if (!proxyJumpAlias.isEmpty())
        lines.append(QStringLiteral("  ProxyJump ") + proxyJumpAlias);
    for (const QString &line : extraLines)
        lines.append(QStringLiteral("  ") + line);
    return lines;
}

// Builds the ProxyCommand line that configText() puts into the target's block. The inner ssh reads
// the same file through -F, because jumpAlias is defined there. %h and %p keep their single
// percent sign so that ssh fills in the target's host and port; the brackets keep an IPv6 host
// apart from the port. The alias goes in unquoted, which holds for hostAliases() names: letters,
// digits and hyphens.
QString sharedRouteProxyCommand(const QString &configPath, const QString &jumpAlias)
{
    // "%" starts a token in the command: doubled, it stands for itself.
    const auto word = [](const QString &text) {
        return singleQuotedShellWord(text).replace(QLatin1Char('%'), QStringLiteral("%%"));
    };
    // The route as ssh itself would start it for ProxyJump, kept as long as an ssh uses it.
    return QStringLiteral("ProxyCommand ") + word(routeKeeperExecutable()) + QLatin1Char(' ') + word(sshExecutable())
           + QStringLiteral(" -F ") + word(configPath) + QStringLiteral(" -W '[%h]:%p' ") + jumpAlias;
}

// Collects what hops inherit from the profile: its own lines for these three keywords, copied as
// written even when keep-alive is off, then generated values for the gaps. With
// "ServerAliveInterval 5" in the options and 30 and 3 in the profile, the result is
// "ServerAliveInterval 5" and "ServerAliveCountMax 3".
QStringList jumpHostKeepAliveLines(const SSHConnectionProfile &profile, const QStringList &options)
{
    QStringList lines;
    QSet<QString> taken;
    for (const QString &option : options) {
        const std::optional<QString> keyword = optionKeyword(option);
        // An empty optional compares unequal to a string, so a blank or comment line fails all
        // three tests and *keyword is read only when it holds a value.
        if (keyword == serverAliveInterval || keyword == serverAliveCountMax || keyword == connectTimeout) {
            lines.append(option);
            taken.insert(*keyword);
        }
    }
    if (profile.keepAliveEnabled) {
        if (!taken.contains(serverAliveInterval))
            lines.append(QStringLiteral("ServerAliveInterval ") + QString::number(profile.keepAliveIntervalSeconds));
        if (!taken.contains(serverAliveCountMax))
            lines.append(QStringLiteral("ServerAliveCountMax ") + QString::number(profile.keepAliveCountMax));
    }
    return lines;
}

// Unlike the hop variant, this does not copy matching option lines: configText() appends all of
// `options` to the target's block itself, and a copy would appear twice.
QStringList keepAliveLines(const SSHConnectionProfile &profile, const QStringList &options)
{
    if (!profile.keepAliveEnabled)
        return {};
    const QSet<QString> keywords = optionKeywords(options);
    QStringList lines;
    if (!keywords.contains(serverAliveInterval))
        lines.append(QStringLiteral("ServerAliveInterval ") + QString::number(profile.keepAliveIntervalSeconds));
    if (!keywords.contains(serverAliveCountMax))
        lines.append(QStringLiteral("ServerAliveCountMax ") + QString::number(profile.keepAliveCountMax));
    return lines;
}

// The timeout takes its seconds from the keep-alive interval and does not depend on
// keepAliveEnabled: an interval of 30 gives "ConnectTimeout 30" either way.
QStringList connectTimeoutLines(const SSHConnectionProfile &profile, const QStringList &options)
{
    if (optionKeywords(options).contains(connectTimeout))
        return {};
    return {QStringLiteral("ConnectTimeout ") + QString::number(profile.keepAliveIntervalSeconds)};
}

// The three directives are decided one by one, so an option that sets just ControlPersist still
// gets the generated ControlMaster and ControlPath.
QStringList connectionReuseLines(const SSHConnectionProfile &profile, const QStringList &options,
                                 const QString &controlPath)
{
    if (!profile.connectionReuseEnabled)
        return {};
    const QSet<QString> keywords = optionKeywords(options);
    QStringList lines;
    if (!keywords.contains(QStringLiteral("controlmaster")))
        lines.append(QStringLiteral("ControlMaster auto"));
    // The "m" suffix matters: ssh reads a bare number as seconds, so 10 minutes has to be written
    // "10m".
    if (!keywords.contains(QStringLiteral("controlpersist")))
        lines.append(QStringLiteral("ControlPersist ") + QString::number(profile.connectionReusePersistMinutes)
                     + QLatin1Char('m'));
    if (!keywords.contains(QStringLiteral("controlpath")))
        lines.append(QStringLiteral("ControlPath ") + quotedPath(controlPath));
    return lines;
}

// Forwards that are not usable after normalizing are skipped. If none is left the result is empty,
// without even ExitOnForwardFailure.
QStringList portForwardLines(const SSHConnectionProfile &profile, const QStringList &options)
{
    QList<SSHPortForward> forwards;
    for (const SSHPortForward &forward : profile.portForwards) {
        const SSHPortForward clean = forward.normalized();
        if (clean.isUsable())
            forwards.append(clean);
    }
    if (forwards.isEmpty())
        return {};
    QStringList lines;
    if (!optionKeywords(options).contains(QStringLiteral("exitonforwardfailure")))
        lines.append(QStringLiteral("ExitOnForwardFailure yes"));
    for (const SSHPortForward &forward : forwards) {
        // Without a bind host the port stands alone and ssh chooses the listening address. A local
        // forward from 8080 to db:5432 becomes "LocalForward 8080 db:5432".
        const QString listener = forward.bindHost.isEmpty() ? QString::number(forward.bindPort)
                                                            : forwardEndpoint(forward.bindHost, forward.bindPort);
        const QString destination = forwardEndpoint(forward.destinationHost, forward.destinationPort);
        switch (forward.kind) {
        case SSHPortForwardKind::local:
            lines.append(QStringLiteral("LocalForward ") + listener + QLatin1Char(' ') + destination);
            break;
        case SSHPortForwardKind::remote:
            lines.append(QStringLiteral("RemoteForward ") + listener + QLatin1Char(' ') + destination);
            break;
        case SSHPortForwardKind::dynamic:
            lines.append(QStringLiteral("DynamicForward ") + listener);
            break;
        }
    }
    return lines;
}

// Leaves out ControlPath options that point at sockets under configDirectory() with the "cm-"
// prefix. With such a line gone, connectionReuseLines() no longer finds the keyword and writes the
// current controlPath. Other lines stay in order, blank lines and comments included.
QStringList filteredOptionLines(const QStringList &options)
{
    const QString socketPrefix = configDirectory() + QStringLiteral("/cm-");
    QStringList lines;
    for (const QString &entry : options) {
        // A line break inside an option would start a directive of its own.
        const QString option = withoutControlCharacters(entry);
        if (optionKeyword(option) == QLatin1String("controlpath")) {
            if (const std::optional<QString> value = optionValue(option)) {
                // Quotes come off before the tilde is expanded; otherwise a quoted "~/..." would
                // not start with a tilde and would slip past the prefix test.
                QString path = unquoted(*value).trimmed();
                if (path.startsWith(QLatin1Char('~')))
                    path = expandedTilde(path);
                if (path.startsWith(socketPrefix))
                    continue;
            }
        }
        lines.append(option);
    }
    return lines;
}

// A host containing colons gets brackets, or its last group would run into the port: ::1 with 8080
// gives [::1]:8080. A host that already has a bracket at either end is left as it is.
QString forwardEndpoint(const QString &host, qint64 port)
{
    const QString trimmed = host.trimmed();
    if (trimmed.contains(QLatin1Char(':')) && !trimmed.startsWith(QLatin1Char('['))
        && !trimmed.endsWith(QLatin1Char(']')))
        return QLatin1Char('[') + trimmed + QStringLiteral("]:") + QString::number(port);
    return trimmed + QLatin1Char(':') + QString::number(port);
}

// Gives the directive name in lower case, so "ServerAliveInterval=30" yields
// "serveraliveinterval". Blank lines, comments and lines made up of separators yield nothing.
std::optional<QString> optionKeyword(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[ \\t=]+"));
    const QStringList pieces = trimmed.split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.first().toLower();
}

QSet<QString> optionKeywords(const QStringList &lines)
{
    QSet<QString> keywords;
    for (const QString &line : lines) {
        if (const std::optional<QString> keyword = optionKeyword(line))
            keywords.insert(*keyword);
    }
    return keywords;
}

// Cuts at the first separator and keeps the rest whole, so "SetEnv A=B" gives "A=B". For
// "ControlPath = /tmp/x" the cut falls on the space, and the leading "=" is removed afterwards. A
// keyword without a value gives nothing.
std::optional<QString> optionValue(const QString &line)
{
    const QString trimmed = line.trimmed();
    static const QRegularExpression separator(QStringLiteral("[ \\t=]"));
    const qsizetype at = trimmed.indexOf(separator);
    if (at < 0)
        return std::nullopt;
    QString rest = trimmed.mid(at + 1).trimmed();
    if (rest.startsWith(QLatin1Char('=')))
        rest = rest.mid(1).trimmed();
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

// Removes one matching pair of quotes and leaves escapes inside untouched, so it does not undo the
// escaping of quotedPath(). The length test keeps a lone quote character from counting as both
// ends.
QString unquoted(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.size() >= 2) {
        const QChar first = trimmed.front();
        const QChar last = trimmed.back();
        if ((first == u'"' && last == u'"') || (first == u'\'' && last == u'\''))
            return trimmed.mid(1, trimmed.size() - 2);
    }
    return trimmed;
}

QString quotedPath(const QString &path)
{
    QString escaped = path;
    // Backslashes go first: done second, this step would also double the ones added before quotes.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString expandedTilde(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // For "~build/x" the slash is at 6, which gives the name "build" and the rest "/x". "~" and
    // "~/x" give an empty name, meaning the current home.
    const QString userName = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (userName.isEmpty())
        return AppPaths::home() + rest;
    // getpwnam() returns storage that a later call may overwrite, so the directory is copied into
    // a QString at once. An unknown user leaves the path unexpanded.
    const passwd *entry = getpwnam(userName.toLocal8Bit().constData());
    if (!entry || !entry->pw_dir)
        return path;
    return QString::fromLocal8Bit(entry->pw_dir) + rest;
}

// An empty argument has to be written as a quoted empty word; left bare it would vanish and shift
// the arguments after it.
QString shellCommandLine(const QString &executable, const QStringList &arguments)
{
    QStringList words;
    for (const QString &word : QStringList{executable} + arguments)
        words.append(word.isEmpty() || requiresShellQuoting(word) ? singleQuotedShellWord(word) : word);
    return words.join(QLatin1Char(' '));
}

}  // namespace SSHConfigMaterializer
