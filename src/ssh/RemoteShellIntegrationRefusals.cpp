/*
 * Keeps one dictionary in the user defaults, from profile id to a SHA-256 digest of the profile,
 * and answers by comparing the stored digest with a fresh one.
 */
#include "ssh/RemoteShellIntegrationRefusals.h"

#include "platform/UserDefaults.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace RemoteShellIntegrationRefusals {
namespace {

const QString key = QStringLiteral("ssh.remoteShellIntegrationRefused");

QString digest(const SSHConnectionProfile &profile)
{
    // Normalized first, so two forms that normalize alike give the same digest.
    QJsonObject object = profile.normalized().toJson();
    for (const char *bookkeeping : {"lastConnectedAt", "connectionOpenCount", "isFavorite"})
        object.remove(QLatin1String(bookkeeping));
    return QString::fromLatin1(
        QCryptographicHash::hash(QJsonDocument(object).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256).toHex());
}

}  // namespace

bool isRefused(const SSHConnectionProfile &profile, UserDefaults &defaults)
{
    const std::optional<QJsonObject> refused = defaults.dictionaryValue(key);
    // A profile without an entry yields an empty string, which never equals the 64 hex digits of a
    // digest.
    return refused && refused->value(profile.id.toString(QUuid::WithoutBraces)).toString() == digest(profile);
}

void remember(const SSHConnectionProfile &profile, UserDefaults &defaults)
{
    // The whole dictionary is read and written back to keep the other profiles' entries; an older
    // digest under this id is replaced.
    QJsonObject refused = defaults.dictionaryValue(key).value_or(QJsonObject());
    refused.insert(profile.id.toString(QUuid::WithoutBraces), digest(profile));
    defaults.setDictionary(key, refused);
}

}  // namespace RemoteShellIntegrationRefusals
