#include "ssh/SSHJumpHost.h"

#include "platform/PlainCoder.h"
#include "ssh/SSHConnectionProfile.h"
#include "ssh/SSHJsonReader.h"

#include <QJsonArray>

#include <algorithm>

SSHJumpHost SSHJumpHost::normalized() const
{
    SSHJumpHost copy = *this;
    copy.name = name.trimmed();
    copy.host = host.trimmed();
    copy.user = user.trimmed();
    copy.port = std::clamp<qint64>(port, 1, 65535);
    copy.identityFiles = SSHConnectionProfile::normalizedIdentityFiles(identityFiles);
    return copy;
}

QString SSHJumpHost::routeLabel() const
{
    const SSHJumpHost clean = normalized();
    if (!clean.name.isEmpty())
        return clean.name;
    if (!clean.user.isEmpty())
        return clean.user + QLatin1Char('@') + clean.host;
    return clean.host;
}

QJsonObject SSHJumpHost::toJson() const
{
    return {
        {QStringLiteral("id"), PlainCoder::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("host"), host},
        {QStringLiteral("user"), user},
        {QStringLiteral("port"), port},
        {QStringLiteral("identityFiles"), QJsonArray::fromStringList(identityFiles)},
    };
}

std::optional<SSHJumpHost> SSHJumpHost::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    SSHJsonReader reader(value.toObject(), SSHJsonReader::Keys::required);
    SSHJumpHost hop;
    hop.id = reader.uuid(QStringLiteral("id"));
    hop.name = reader.text(QStringLiteral("name"));
    hop.host = reader.text(QStringLiteral("host"));
    hop.user = reader.text(QStringLiteral("user"));
    hop.port = reader.integer(QStringLiteral("port"));
    hop.identityFiles = reader.texts(QStringLiteral("identityFiles"));
    if (!reader.isReadable())
        return std::nullopt;
    return hop;
}
