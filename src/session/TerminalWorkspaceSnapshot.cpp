/*
 * Turns a workspace snapshot into JSON and back. Writing goes from the snapshot to its tabs and on
 * to their profiles; reading takes the same path and gives up at the first part it cannot read, so
 * a partly read snapshot is never returned. The error text is passed up through an optional
 * pointer. An SSH profile goes through two helpers that convert its date, while its other fields
 * are left to the profile's own JSON code.
 */
#include "session/TerminalWorkspaceSnapshot.h"

#include "platform/IsoDate.h"
#include "platform/JsonRecordReader.h"
#include "platform/PlainCoder.h"

#include <QJsonArray>

using Kind = TerminalWorkspaceSnapshot::Tab::Kind;

// This text is stored in the file as "kind", so changing it affects snapshots already saved. A new
// kind would be written as "local" until it gets its own text here.
QString rawValue(Kind value)
{
    return value == Kind::ssh ? QStringLiteral("ssh") : QStringLiteral("local");
}

// The compiler does not check this list; a kind added to the enum has to be added here by hand.
template <>
QList<Kind> allCases<Kind>()
{
    return {Kind::local, Kind::ssh};
}

namespace {

// Has to match the key that the profile's own JSON uses, since the helpers below replace the value
// under it.
const QString lastConnectedKey = QStringLiteral("lastConnectedAt");

// The SSH profile's own JSON form keeps its one date as seconds since 2001, as the profile
// list in the user defaults needs it; every date in the snapshot file is ISO-8601 text.
QJsonObject sshProfileJson(const SSHConnectionProfile &profile)
{
    QJsonObject object = profile.toJson();
    // insert overwrites the number that toJson stored under the same key. Without a date the
    // object stays as the profile wrote it.
    if (profile.lastConnectedAt)
        object.insert(lastConnectedKey, IsoDate::secondsText(*profile.lastConnectedAt));
    return object;
}

std::optional<SSHConnectionProfile> sshProfileFromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("\"sshProfile\" is not an object");
        return std::nullopt;
    }
    QJsonObject object = json.toObject();
    const QJsonValue date = object.value(lastConnectedKey);
    // Text must parse as a date, a missing or null value passes through, and anything else is
    // refused. A bare number is thus an error here, although the profile's own form uses one.
    if (date.isString()) {
        const std::optional<QDateTime> parsed = IsoDate::fromText(date.toString());
        if (!parsed) {
            if (error)
                *error = QStringLiteral("\"sshProfile.lastConnectedAt\" is not an ISO-8601 date");
            return std::nullopt;
        }
        // Puts back the number the profile's decoder expects: 2001-01-01T00:01:00Z becomes 60.
        object.insert(lastConnectedKey, PlainCoder::referenceSeconds(*parsed));
    } else if (!date.isUndefined() && !date.isNull()) {
        if (error)
            *error = QStringLiteral("\"sshProfile.lastConnectedAt\" is not an ISO-8601 date");
        return std::nullopt;
    }
    QString failedKey;
    std::optional<SSHConnectionProfile> profile = SSHConnectionProfile::fromJson(object, &failedKey);
    if (!profile && error)
        *error = QStringLiteral("\"sshProfile.%1\" is unreadable").arg(failedKey);
    return profile;
}

}  // namespace

TerminalWorkspaceSnapshot::Tab TerminalWorkspaceSnapshot::Tab::local(const std::optional<QString> &directory,
                                                                     const std::optional<TerminalProfile> &profile)
{
    Tab tab;
    // Stored without checking that the folder exists; that is looked at when the tab is restored.
    tab.localDirectory = directory;
    if (profile)
        tab.localProfile = profile->normalized();
    return tab;
}

TerminalWorkspaceSnapshot::Tab TerminalWorkspaceSnapshot::Tab::ssh(const SSHConnectionProfile &profile)
{
    Tab tab;
    tab.kind = Kind::ssh;
    tab.sshProfile = profile.normalized();
    return tab;
}

QJsonObject TerminalWorkspaceSnapshot::Tab::toJson() const
{
    // The optional values are written whenever they are set, whatever the kind is.
    QJsonObject object{{QStringLiteral("kind"), rawValue(kind)}};
    if (localDirectory)
        object.insert(QStringLiteral("localDirectory"), *localDirectory);
    if (sshProfile)
        object.insert(QStringLiteral("sshProfile"), sshProfileJson(*sshProfile));
    if (localProfile)
        object.insert(QStringLiteral("localProfile"), localProfile->toJson());
    return object;
}

// The kind is not checked against the profiles: an ssh tab without "sshProfile" decodes, and
// makeSessionForSnapshotTab later refuses it as an unsupported tab.
std::optional<TerminalWorkspaceSnapshot::Tab> TerminalWorkspaceSnapshot::Tab::fromJson(const QJsonValue &json,
                                                                                      QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("a tab is not an object");
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    JsonRecordReader reader(object, error);
    Tab tab;
    if (!reader.choice(QStringLiteral("kind"), tab.kind) ||
        !reader.optionalText(QStringLiteral("localDirectory"), tab.localDirectory))
        return std::nullopt;
    const QJsonValue ssh = object.value(QStringLiteral("sshProfile"));
    if (!ssh.isUndefined() && !ssh.isNull()) {
        tab.sshProfile = sshProfileFromJson(ssh, error);
        if (!tab.sshProfile)
            return std::nullopt;
    }
    const QJsonValue local = object.value(QStringLiteral("localProfile"));
    if (!local.isUndefined() && !local.isNull()) {
        // A string of its own, because the caller's pointer may be null and the text gets the key
        // put in front.
        QString profileError;
        tab.localProfile = TerminalProfile::fromJson(local, &profileError);
        if (!tab.localProfile) {
            if (error)
                *error = QStringLiteral("\"localProfile\": ") + profileError;
            return std::nullopt;
        }
    }
    return tab;
}

QJsonObject TerminalWorkspaceSnapshot::toJson() const
{
    QJsonArray tabArray;
    for (const Tab &tab : tabs)
        tabArray.append(tab.toJson());
    return {{QStringLiteral("schemaVersion"), schemaVersion},
            {QStringLiteral("appVersion"), appVersion},
            {QStringLiteral("savedAt"), IsoDate::secondsText(savedAt)},
            {QStringLiteral("selectedIndex"), selectedIndex},
            {QStringLiteral("tabs"), tabArray}};
}

// The selected index is not compared with the number of tabs here; restoreSnapshot clamps it.
std::optional<TerminalWorkspaceSnapshot> TerminalWorkspaceSnapshot::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("the snapshot is not an object");
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    JsonRecordReader reader(object, error);
    // A required integer that fits an int.
    const auto readInt = [&](const QString &key, int &out) {
        qint64 value = 0;
        // The bounds make the cast below lossless: 3000000000 is refused because an int ends at
        // 2147483647.
        if (!reader.integer(key, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
            return false;
        out = int(value);
        return true;
    };
    TerminalWorkspaceSnapshot snapshot;
    QJsonArray tabs;
    // The reads stop at the first failure, so the error concerns the first bad key in this order,
    // not in the order of the file.
    if (!readInt(QStringLiteral("schemaVersion"), snapshot.schemaVersion) ||
        !reader.text(QStringLiteral("appVersion"), snapshot.appVersion) ||
        !reader.date(QStringLiteral("savedAt"), snapshot.savedAt) ||
        !readInt(QStringLiteral("selectedIndex"), snapshot.selectedIndex) ||
        !reader.array(QStringLiteral("tabs"), tabs))
        return std::nullopt;
    for (const QJsonValue &value : std::as_const(tabs)) {
        // One unreadable tab rejects the whole snapshot, so a restore never quietly leaves a tab
        // out.
        std::optional<Tab> tab = Tab::fromJson(value, error);
        if (!tab)
            return std::nullopt;
        snapshot.tabs.append(*tab);
    }
    return snapshot;
}
