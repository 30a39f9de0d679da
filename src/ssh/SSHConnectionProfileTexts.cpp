// The texts, search and forward lists derived from a profile.
#include "ssh/SSHConnectionProfile.h"

#include "platform/L10n.h"
#include "ssh/SSHConfigMaterializer.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

QString SSHConnectionProfile::destination() const
{
    // Trims for itself, so it also serves profiles that were never cleaned. The port is left out:
    // two profiles that differ only in their port get the same text here.
    const QString trimmedHost = host.trimmed();
    const QString trimmedUser = user.trimmed();
    return trimmedUser.isEmpty() ? trimmedHost : trimmedUser + QLatin1Char('@') + trimmedHost;
}

QString SSHConnectionProfile::displayName() const
{
    // A name made only of blanks counts as none, so the profile is then shown by its destination.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? destination() : trimmed;
}

QString SSHConnectionProfile::groupDisplayName() const
{
    const QString trimmed = groupName.trimmed();
    return trimmed.isEmpty() ? L10n::string(QStringLiteral("ssh.group.ungrouped")) : trimmed;
}

namespace {

// A hop's label with its port when that is not ssh's own, so that two profiles for one host
// on different ports read differently: "edge:2200", "ops@[fe80::1]:2222".
QString withPort(const QString &label, const QString &name, const QString &user, const QString &host, qint64 port)
{
    if (port == 22)
        return label;
    // A named hop keeps its name, and its user and host stay hidden even with a port of its own.
    if (!name.isEmpty())
        return name + QLatin1Char(':') + QString::number(port);
    // The endpoint is built from the host alone and the user goes in front afterwards, so the
    // brackets of an IPv6 address enclose nothing but the address.
    const QString endpoint = SSHConfigMaterializer::forwardEndpoint(host, port);
    return user.isEmpty() ? endpoint : user + QLatin1Char('@') + endpoint;
}

}  // namespace

QString SSHConnectionProfile::routeSummary() const
{
    // Taken from the cleaned copy, so a jump host that cleaning drops does not appear as a hop.
    const SSHConnectionProfile clean = normalized();
    QStringList parts{L10n::string(QStringLiteral("ssh.route.local"))};
    for (const SSHJumpHost &hop : clean.jumpHosts)
        parts.append(withPort(hop.routeLabel(), hop.name, hop.user, hop.host, hop.port));
    // The target is passed without a name, so the route ends in its address and not its display
    // name. With a hop "edge" on 2200 and the target ops@db on 22, the parts after the first are
    // "edge:2200" and "ops@db".
    parts.append(withPort(clean.destination(), QString(), clean.user.trimmed(), clean.host.trimmed(), clean.port));
    return parts.join(QStringLiteral(" -> "));
}

std::optional<QString> SSHConnectionProfile::recentSummary() const
{
    if (!lastConnectedAt)
        return std::nullopt;
    const QLocale locale;
    // Converted before date and time are taken apart, as the stored moment may be in UTC: 23:30
    // UTC is 01:30 on the next day at UTC+2, so the date changes too.
    const QDateTime local = lastConnectedAt->toLocalTime();
    const QString when = locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                         + locale.toString(local.time(), QLocale::ShortFormat);
    return L10n::format(QStringLiteral("ssh.recent.summary"), when, connectionOpenCount);
}

QString SSHConnectionProfile::configFilePath() const
{
    return SSHConfigMaterializer::configFilePath(*this);
}

QStringList SSHConnectionProfile::capabilityLines() const
{
    const SSHConnectionProfile clean = normalized();
    const QSet<QString> keywords = SSHConfigMaterializer::optionKeywords(clean.extraOptions);
    // The lookup is exact and the names passed below are in lower case, so a keyword is found only
    // if the set holds it in that form.
    const auto has = [&keywords](std::initializer_list<const char *> names) {
        for (const char *keyword : names) {
            if (keywords.contains(QLatin1String(keyword)))
                return true;
        }
        return false;
    };
    QStringList lines;
    // The user's own option lines come first: one of these keywords is enough to report the
    // setting as manual, whatever the profile's switch and numbers say.
    if (has({"serveraliveinterval", "serveralivecountmax"}))
        lines.append(L10n::string(QStringLiteral("ssh.capability.keep_alive.manual")));
    else if (clean.keepAliveEnabled)
        lines.append(L10n::format(QStringLiteral("ssh.capability.keep_alive.enabled"), clean.keepAliveIntervalSeconds,
                                  clean.keepAliveCountMax));
    else
        lines.append(L10n::string(QStringLiteral("ssh.capability.keep_alive.disabled")));

    if (has({"controlmaster", "controlpersist", "controlpath"}))
        lines.append(L10n::string(QStringLiteral("ssh.capability.reuse.manual")));
    else if (clean.connectionReuseEnabled)
        lines.append(L10n::format(QStringLiteral("ssh.capability.reuse.enabled"), clean.connectionReusePersistMinutes));
    else
        lines.append(L10n::string(QStringLiteral("ssh.capability.reuse.disabled")));

    // Zero attempts is a valid stored value, so the switch alone does not decide: switched on with
    // 0 attempts reads as disabled.
    if (clean.automaticReconnectEnabled && clean.automaticReconnectAttempts > 0)
        lines.append(L10n::format(QStringLiteral("ssh.capability.reconnect.enabled"), clean.automaticReconnectAttempts,
                                  clean.automaticReconnectDelaySeconds));
    else
        lines.append(L10n::string(QStringLiteral("ssh.capability.reconnect.disabled")));

    // This line depends on the forwards left after cleaning, so the list has three lines without
    // them and four with them.
    if (!clean.normalizedPortForwards().isEmpty()) {
        lines.append(has({"exitonforwardfailure"})
                         ? L10n::string(QStringLiteral("ssh.capability.forward_failure.manual"))
                         : L10n::string(QStringLiteral("ssh.capability.forward_failure.enabled")));
    }
    return lines;
}

QString SSHConnectionProfile::capabilitySummary() const
{
    return (QStringList{L10n::string(QStringLiteral("ssh.capability.summary"))} + capabilityLines())
        .join(QLatin1Char('\n'));
}

QStringList SSHConnectionProfile::searchableTexts() const
{
    // These are the stored fields, not the cleaned ones. Repeats, such as a name that is also the
    // display name, do no harm, since a search only asks whether a word occurs somewhere.
    QStringList texts{displayName(), name, host, user, destination(), groupName, localizedName(environment),
                      shortName(environment)};
    // The fixed English words are found whatever language the localized group title is in.
    if (isFavorite)
        texts << L10n::string(QStringLiteral("ssh.group.favorites")) << QStringLiteral("favorite")
              << QStringLiteral("star");
    if (lastConnectedAt)
        texts << L10n::string(QStringLiteral("ssh.group.recent")) << QStringLiteral("recent");
    texts << normalizedTags(tags);
    for (const SSHJumpHost &hop : jumpHosts)
        texts << hop.routeLabel() << hop.host << hop.user << hop.name;
    return texts;
}

QString SSHConnectionProfile::searchHaystack() const
{
    // Lower case here has to match the lower case in searchWords(), because containsWords()
    // compares exactly.
    return searchableTexts().join(QLatin1Char('\n')).toLower();
}

QStringList SSHConnectionProfile::searchWords(const QString &searchText)
{
    // With Unicode properties a no-break space separates words too. "  Prod  DB " gives "prod" and
    // "db"; blank text gives an empty list.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return searchText.toLower().split(whiteSpace, Qt::SkipEmptyParts);
}

// An empty word list gives true.
bool SSHConnectionProfile::containsWords(const QString &haystack, const QStringList &words)
{
    // A word holds no blank, so it never runs across the line break between two texts.
    return std::all_of(words.cbegin(), words.cend(), [&haystack](const QString &word) { return haystack.contains(word); });
}

bool SSHConnectionProfile::matches(const QString &searchText, const std::optional<QString> &selectedTag) const
{
    // The tag is checked first, so a profile without it is turned away before its texts are
    // gathered.
    if (selectedTag && !carriesTag(*selectedTag))
        return false;
    const QStringList words = searchWords(searchText);
    // Without words the haystack is not built. The words may come from different texts: "db prod"
    // finds a profile named "db" with the tag "prod".
    return words.isEmpty() || containsWords(searchHaystack(), words);
}

QList<SSHPortForward> SSHConnectionProfile::normalizedPortForwards() const
{
    // Each call cleans the whole profile, not just its forwards.
    return normalized().portForwards;
}

QString SSHConnectionProfile::portForwardSummary() const
{
    QStringList lines;
    for (const SSHPortForward &forward : normalizedPortForwards())
        lines.append(forward.summaryLine());
    return lines.join(QLatin1Char('\n'));
}

QList<SSHPortForwardAccessEntry> SSHConnectionProfile::portForwardAccessEntries() const
{
    QList<SSHPortForwardAccessEntry> entries;
    for (const SSHPortForward &forward : normalizedPortForwards()) {
        const std::optional<QString> url = forward.accessURLString();
        if (!url)
            continue;
        // Two forwards may lead to the same URL. The first one keeps its place and its kind, and
        // later ones are dropped.
        const bool known = std::any_of(entries.cbegin(), entries.cend(),
                                       [&url](const SSHPortForwardAccessEntry &entry) { return entry.urlString == *url; });
        if (!known)
            entries.append({forward.kind, *url});
    }
    return entries;
}

QString SSHConnectionProfile::portForwardCopyText() const
{
    const QString summary = portForwardSummary();
    QStringList accessLines;
    for (const SSHPortForwardAccessEntry &entry : portForwardAccessEntries()) {
        // Any kind other than local takes the dynamic wording, so a new kind with an access URL
        // would need its own case here.
        const QString line = entry.kind == SSHPortForwardKind::local
                                 ? L10n::format(QStringLiteral("ssh.port_forward.access.local"), entry.urlString)
                                 : L10n::format(QStringLiteral("ssh.port_forward.access.dynamic"), entry.urlString);
        if (!line.isEmpty())
            accessLines.append(line);
    }
    const QString access = accessLines.join(QLatin1Char('\n'));
    // The heading appears only when both parts have text. With neither, this returns the empty
    // access text.
    if (summary.isEmpty())
        return access;
    if (access.isEmpty())
        return summary;
    return summary + QStringLiteral("\n\n") + L10n::string(QStringLiteral("ssh.port_forward.access"))
           + QLatin1Char('\n') + access;
}
