/*
 * Cleans, saves and loads connection profiles. normalized() returns a tidied copy: texts trimmed,
 * numbers clamped into their ranges, hops without a host and unusable forwards dropped. toJson()
 * and fromJson() use the same key names and neither calls normalized(), so cleaning is a separate
 * step for the caller. normalizedTags() and carriesTag() strip a stored tag in the same way, so a
 * tag matches whether or not its profile has been cleaned yet.
 */
#include "ssh/SSHConnectionProfile.h"

#include "platform/JsonRecordReader.h"
#include "platform/PlainCoder.h"

#include <QCollator>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// std::clamp needs minimum <= maximum; an out-of-range value becomes the nearer bound instead of
// being rejected.
qint64 clamped(qint64 value, SSHConnectionProfile::NumberRange range)
{
    return std::clamp(value, range.minimum, range.maximum);
}

// The entries under `key`, each read by its own type; one unreadable entry makes the profile
// unreadable.
template <typename Entry>
bool readEntries(JsonRecordReader &read, const QString &key, QList<Entry> &out)
{
    QJsonArray entries;
    if (!read.optionalArray(key, entries))
        return false;
    // as_const keeps the loop from detaching the implicitly shared array.
    for (const QJsonValue element : std::as_const(entries)) {
        const std::optional<Entry> entry = Entry::fromJson(element);
        // Entries read before the bad one stay in `out`; fromJson() discards the whole profile
        // then, so they do not get out.
        if (!entry)
            return read.fail(key, "a list of readable entries");
        out.append(*entry);
    }
    return true;
}

// Strips "#" from both ends only: "##prod#" ends with start 2 and end 6 and gives "prod", while
// "a#b" stays whole. For "###" start meets end and the result is empty.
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

// Trims each entry and drops the blank ones. Order and duplicates are kept, unlike in the identity
// file and tag lists built below.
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

// Drops repeated paths, keeping the first of each in its original position. The comparison is
// case-sensitive.
QStringList SSHConnectionProfile::normalizedIdentityFiles(const QStringList &files)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &file : normalizedEntries(files)) {
        // An accented letter can be one code point or a letter plus a combining mark; form C makes
        // both compare equal. The composed text serves only for the comparison, and the path is
        // kept as it was written, because a file system may tell the two spellings apart.
        const QString canonical = file.normalized(QString::NormalizationForm_C);
        if (seen.contains(canonical))
            continue;
        seen.insert(canonical);
        result.append(file);
    }
    return result;
}

// Cleans tags, drops repeats without regard to case, and sorts what remains. The first spelling
// wins: "#Prod" followed by "prod" leaves just "Prod".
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
    // Most profiles have one tag or none, and cleaning runs for every profile a store saves.
    if (result.size() < 2)
        return result;
    // The collator orders by the rules of the locale rather than by code point, and the stable
    // sort keeps tags it considers equal in the order they were entered.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return result;
}

// Cleans the profile's own tags but not the argument, so `tag` must come without outer blanks or
// "#": asking for "#prod" finds nothing even when the profile carries it.
bool SSHConnectionProfile::carriesTag(const QString &tag) const
{
    return std::any_of(tags.cbegin(), tags.cend(), [&tag](const QString &own) {
        return trimmedHashes(own.trimmed()).compare(tag, Qt::CaseInsensitive) == 0;
    });
}

SSHConnectionProfile SSHConnectionProfile::normalized() const
{
    // Starting from a full copy lets the fields not touched below, such as the id, the switches,
    // the environment and the safety policy, pass through unchanged.
    SSHConnectionProfile copy = *this;
    copy.name = name.trimmed();
    copy.host = host.trimmed();
    copy.user = user.trimmed();
    copy.groupName = groupName.trimmed();
    copy.port = clamped(port, portRange);
    copy.identityFiles = normalizedIdentityFiles(identityFiles);
    copy.jumpHosts.clear();
    // Reads the member list while filling the copy's, which was just cleared. The host is tested
    // after cleaning, so one made only of blanks can be caught too; the remaining hops keep their
    // order.
    for (const SSHJumpHost &hop : jumpHosts) {
        const SSHJumpHost clean = hop.normalized();
        if (!clean.host.isEmpty())
            copy.jumpHosts.append(clean);
    }
    copy.portForwards.clear();
    for (const SSHPortForward &forward : portForwards) {
        const SSHPortForward clean = forward.normalized();
        // Usability is judged on the cleaned forward, the form that is stored.
        if (clean.isUsable())
            copy.portForwards.append(clean);
    }
    copy.extraOptions = normalizedEntries(extraOptions);
    copy.startupCommands = normalizedEntries(startupCommands);
    copy.keepAliveIntervalSeconds = clamped(keepAliveIntervalSeconds, keepAliveIntervalRange);
    copy.keepAliveCountMax = clamped(keepAliveCountMax, keepAliveCountRange);
    copy.connectionReusePersistMinutes = clamped(connectionReusePersistMinutes, connectionReusePersistRange);
    copy.automaticReconnectAttempts = clamped(automaticReconnectAttempts, automaticReconnectAttemptsRange);
    copy.automaticReconnectDelaySeconds = clamped(automaticReconnectDelaySeconds, automaticReconnectDelayRange);
    // A negative count becomes 0; there is no upper limit. The explicit qint64 is needed because
    // the literal 0 is an int and std::max takes one type.
    copy.connectionOpenCount = std::max<qint64>(0, connectionOpenCount);
    copy.tags = normalizedTags(tags);
    return copy;
}

// Writes the fields as they stand. A key renamed here must be renamed in fromJson() as well, or
// the saved value is silently replaced by the default on loading.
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
    // A profile that has never connected gets no key at all, which loads back as an empty
    // optional.
    if (lastConnectedAt)
        object.insert(QStringLiteral("lastConnectedAt"), PlainCoder::referenceSeconds(*lastConnectedAt));
    return object;
}

// Returns nothing if any field is unreadable. `failedKey` may be null; otherwise it receives the
// key that failed, or an empty text when the value is not an object and no single key is to blame.
// On success it is left untouched.
std::optional<SSHConnectionProfile> SSHConnectionProfile::fromJson(const QJsonValue &value, QString *failedKey)
{
    if (!value.isObject()) {
        if (failedKey)
            failedKey->clear();
        return std::nullopt;
    }
    // A missing key keeps the default the profile starts with.
    JsonRecordReader read(value.toObject());
    SSHConnectionProfile profile;
    // Held as an optional, apart from the profile, to tell a missing key from a stored "inherit"
    // policy.
    std::optional<SSHSafetyConfirmationPolicy> safetyPolicy;
    // The && chain stops at the first field that fails, so the reader's failed key names that one
    // and later fields are not read.
    const bool ok =
        read.optionalUuid(QStringLiteral("id"), profile.id) && read.optionalText(QStringLiteral("name"), profile.name)
        && read.optionalText(QStringLiteral("host"), profile.host)
        && read.optionalText(QStringLiteral("user"), profile.user)
        && read.optionalInteger(QStringLiteral("port"), profile.port)
        && read.optionalTexts(QStringLiteral("identityFiles"), profile.identityFiles)
        && readEntries(read, QStringLiteral("jumpHosts"), profile.jumpHosts)
        && readEntries(read, QStringLiteral("portForwards"), profile.portForwards)
        && read.optionalTexts(QStringLiteral("extraOptions"), profile.extraOptions)
        && read.optionalTexts(QStringLiteral("startupCommands"), profile.startupCommands)
        && read.optionalBoolean(QStringLiteral("keepAliveEnabled"), profile.keepAliveEnabled)
        && read.optionalInteger(QStringLiteral("keepAliveIntervalSeconds"), profile.keepAliveIntervalSeconds)
        && read.optionalInteger(QStringLiteral("keepAliveCountMax"), profile.keepAliveCountMax)
        && read.optionalBoolean(QStringLiteral("connectionReuseEnabled"), profile.connectionReuseEnabled)
        && read.optionalInteger(QStringLiteral("connectionReusePersistMinutes"), profile.connectionReusePersistMinutes)
        && read.optionalBoolean(QStringLiteral("automaticReconnectEnabled"), profile.automaticReconnectEnabled)
        && read.optionalInteger(QStringLiteral("automaticReconnectAttempts"), profile.automaticReconnectAttempts)
        && read.optionalInteger(QStringLiteral("automaticReconnectDelaySeconds"), profile.automaticReconnectDelaySeconds)
        && read.optionalBoolean(QStringLiteral("remoteShellIntegrationEnabled"), profile.remoteShellIntegrationEnabled)
        && read.optionalBoolean(QStringLiteral("isFavorite"), profile.isFavorite)
        && read.optionalDate(QStringLiteral("lastConnectedAt"), profile.lastConnectedAt,
                             JsonRecordReader::DateForm::referenceSeconds)
        && read.optionalInteger(QStringLiteral("connectionOpenCount"), profile.connectionOpenCount)
        && read.optionalChoice(QStringLiteral("environment"), profile.environment)
        && read.optionalChoice(QStringLiteral("safetyPolicy"), safetyPolicy)
        && read.optionalText(QStringLiteral("groupName"), profile.groupName)
        && read.optionalTexts(QStringLiteral("tags"), profile.tags);
    if (!ok) {
        if (failedKey)
            *failedKey = read.failedKey();
        return std::nullopt;
    }
    // Must follow the reading of the environment, from which the default is derived. A production
    // record without a policy gets forceConfirm, while one that stores inherit keeps inherit.
    profile.safetyPolicy = safetyPolicy.value_or(defaultSafetyPolicy(profile.environment));
    return profile;
}
