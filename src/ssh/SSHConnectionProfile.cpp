#include "ssh/SSHConnectionProfile.h"

#include "platform/PlainCoder.h"
#include "ssh/SSHJsonReader.h"

#include <QCollator>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// Plain text order: Unicode scalar values of the composed text, one by one, case-sensitive.
bool scalarLess(const QString &left, const QString &right)
{
    const QList<uint> a = left.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> b = right.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

QString trimmedHashes(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char('#'))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char('#'))
        --end;
    return text.mid(start, end - start);
}

}  // namespace

SSHSafetyConfirmationPolicy SSHConnectionProfile::defaultSafetyPolicy(TerminalEnvironmentKind environment)
{
    return environment == TerminalEnvironmentKind::production ? SSHSafetyConfirmationPolicy::forceConfirm
                                                              : SSHSafetyConfirmationPolicy::inherit;
}

QStringList SSHConnectionProfile::normalizedEntries(const QStringList &entries)
{
    QStringList result;
    for (const QString &entry : entries) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            result.append(trimmed);
    }
    return result;
}

QStringList SSHConnectionProfile::normalizedIdentityFiles(const QStringList &files)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &file : normalizedEntries(files)) {
        const QString canonical = file.normalized(QString::NormalizationForm_C);
        if (seen.contains(canonical))
            continue;
        seen.insert(canonical);
        result.append(file);
    }
    std::stable_sort(result.begin(), result.end(), scalarLess);
    return result;
}

QStringList SSHConnectionProfile::normalizedTags(const QStringList &tags)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &tag : tags) {
        // Only the outer blanks are trimmed; a blank uncovered by removing "#" stays.
        const QString cleaned = trimmedHashes(tag.trimmed());
        if (cleaned.isEmpty() || seen.contains(cleaned.toLower()))
            continue;
        seen.insert(cleaned.toLower());
        result.append(cleaned);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return result;
}

SSHConnectionProfile SSHConnectionProfile::normalized() const
{
    SSHConnectionProfile copy = *this;
    copy.name = name.trimmed();
    copy.host = host.trimmed();
    copy.user = user.trimmed();
    copy.groupName = groupName.trimmed();
    copy.port = std::clamp<qint64>(port, 1, 65535);
    copy.identityFiles = normalizedIdentityFiles(identityFiles);
    copy.jumpHosts.clear();
    for (const SSHJumpHost &hop : jumpHosts) {
        const SSHJumpHost clean = hop.normalized();
        if (!clean.host.isEmpty())
            copy.jumpHosts.append(clean);
    }
    copy.portForwards.clear();
    for (const SSHPortForward &forward : portForwards) {
        const SSHPortForward clean = forward.normalized();
        if (clean.isUsable())
            copy.portForwards.append(clean);
    }
    copy.extraOptions = normalizedEntries(extraOptions);
    copy.startupCommands = normalizedEntries(startupCommands);
    copy.keepAliveIntervalSeconds = std::clamp<qint64>(keepAliveIntervalSeconds, 5, 3600);
    copy.keepAliveCountMax = std::clamp<qint64>(keepAliveCountMax, 1, 20);
    copy.connectionReusePersistMinutes = std::clamp<qint64>(connectionReusePersistMinutes, 1, 1440);
    copy.automaticReconnectAttempts = std::clamp<qint64>(automaticReconnectAttempts, 0, 20);
    copy.automaticReconnectDelaySeconds = std::clamp<qint64>(automaticReconnectDelaySeconds, 1, 120);
    copy.connectionOpenCount = std::max<qint64>(0, connectionOpenCount);
    copy.tags = normalizedTags(tags);
    return copy;
}

QJsonObject SSHConnectionProfile::toJson() const
{
    QJsonArray hops;
    for (const SSHJumpHost &hop : jumpHosts)
        hops.append(hop.toJson());
    QJsonArray forwards;
    for (const SSHPortForward &forward : portForwards)
        forwards.append(forward.toJson());
    QJsonObject object{
        {QStringLiteral("id"), PlainCoder::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("host"), host},
        {QStringLiteral("user"), user},
        {QStringLiteral("port"), port},
        {QStringLiteral("identityFiles"), QJsonArray::fromStringList(identityFiles)},
        {QStringLiteral("jumpHosts"), hops},
        {QStringLiteral("portForwards"), forwards},
        {QStringLiteral("extraOptions"), QJsonArray::fromStringList(extraOptions)},
        {QStringLiteral("startupCommands"), QJsonArray::fromStringList(startupCommands)},
        {QStringLiteral("keepAliveEnabled"), keepAliveEnabled},
        {QStringLiteral("keepAliveIntervalSeconds"), keepAliveIntervalSeconds},
        {QStringLiteral("keepAliveCountMax"), keepAliveCountMax},
        {QStringLiteral("connectionReuseEnabled"), connectionReuseEnabled},
        {QStringLiteral("connectionReusePersistMinutes"), connectionReusePersistMinutes},
        {QStringLiteral("automaticReconnectEnabled"), automaticReconnectEnabled},
        {QStringLiteral("automaticReconnectAttempts"), automaticReconnectAttempts},
        {QStringLiteral("automaticReconnectDelaySeconds"), automaticReconnectDelaySeconds},
        {QStringLiteral("remoteShellIntegrationEnabled"), remoteShellIntegrationEnabled},
        {QStringLiteral("isFavorite"), isFavorite},
        {QStringLiteral("connectionOpenCount"), connectionOpenCount},
        {QStringLiteral("environment"), rawValue(environment)},
        {QStringLiteral("safetyPolicy"), rawValue(safetyPolicy)},
        {QStringLiteral("groupName"), groupName},
        {QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
    };
    if (lastConnectedAt)
        object.insert(QStringLiteral("lastConnectedAt"), PlainCoder::referenceSeconds(*lastConnectedAt));
    return object;
}

std::optional<SSHConnectionProfile> SSHConnectionProfile::fromJson(const QJsonValue &value, QString *failedKey)
{
    if (!value.isObject()) {
        if (failedKey)
            failedKey->clear();
        return std::nullopt;
    }
    SSHJsonReader reader(value.toObject(), SSHJsonReader::Keys::optional);
    SSHConnectionProfile profile;
    profile.id = reader.uuid(QStringLiteral("id"));
    profile.name = reader.text(QStringLiteral("name"));
    profile.host = reader.text(QStringLiteral("host"));
    profile.user = reader.text(QStringLiteral("user"));
    profile.port = reader.integer(QStringLiteral("port"), 22);
    profile.identityFiles = reader.texts(QStringLiteral("identityFiles"));
    for (const QJsonValue element : reader.array(QStringLiteral("jumpHosts"))) {
        const std::optional<SSHJumpHost> hop = SSHJumpHost::fromJson(element);
        if (!hop)
            reader.fail(QStringLiteral("jumpHosts"));
        else
            profile.jumpHosts.append(*hop);
    }
    for (const QJsonValue element : reader.array(QStringLiteral("portForwards"))) {
        const std::optional<SSHPortForward> forward = SSHPortForward::fromJson(element);
        if (!forward)
            reader.fail(QStringLiteral("portForwards"));
        else
            profile.portForwards.append(*forward);
    }
    profile.extraOptions = reader.texts(QStringLiteral("extraOptions"));
    profile.startupCommands = reader.texts(QStringLiteral("startupCommands"));
    profile.keepAliveEnabled = reader.boolean(QStringLiteral("keepAliveEnabled"), true);
    profile.keepAliveIntervalSeconds = reader.integer(QStringLiteral("keepAliveIntervalSeconds"), 30);
    profile.keepAliveCountMax = reader.integer(QStringLiteral("keepAliveCountMax"), 6);
    profile.connectionReuseEnabled = reader.boolean(QStringLiteral("connectionReuseEnabled"), true);
    profile.connectionReusePersistMinutes = reader.integer(QStringLiteral("connectionReusePersistMinutes"), 10);
    profile.automaticReconnectEnabled = reader.boolean(QStringLiteral("automaticReconnectEnabled"), true);
    profile.automaticReconnectAttempts = reader.integer(QStringLiteral("automaticReconnectAttempts"), 3);
    profile.automaticReconnectDelaySeconds = reader.integer(QStringLiteral("automaticReconnectDelaySeconds"), 3);
    profile.remoteShellIntegrationEnabled = reader.boolean(QStringLiteral("remoteShellIntegrationEnabled"), true);
    profile.isFavorite = reader.boolean(QStringLiteral("isFavorite"), false);
    profile.lastConnectedAt = reader.date(QStringLiteral("lastConnectedAt"));
    profile.connectionOpenCount = reader.integer(QStringLiteral("connectionOpenCount"), 0);
    profile.environment = reader.enumeration<TerminalEnvironmentKind>(QStringLiteral("environment"))
                              .value_or(TerminalEnvironmentKind::development);
    profile.safetyPolicy = reader.enumeration<SSHSafetyConfirmationPolicy>(QStringLiteral("safetyPolicy"))
                               .value_or(defaultSafetyPolicy(profile.environment));
    profile.groupName = reader.text(QStringLiteral("groupName"));
    profile.tags = reader.texts(QStringLiteral("tags"));
    if (!reader.isReadable()) {
        if (failedKey)
            *failedKey = reader.failedKey();
        return std::nullopt;
    }
    return profile;
}
