/*
 * Cleans, labels and stores one hop of a route. toJson() and fromJson() carry the fields across as
 * they stand, while routeLabel() works on a normalized() copy, so untidy input stays in the record
 * and is tidied only where a cleaned copy is asked for.
 */
#include "ssh/SSHJumpHost.h"

#include "platform/JsonRecordReader.h"
#include "platform/PlainCoder.h"
#include "ssh/SSHConnectionProfile.h"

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
    copy.extraOptions = SSHConnectionProfile::normalizedEntries(extraOptions);
    return copy;
}

QString SSHJumpHost::routeLabel() const
{
    const SSHJumpHost clean = normalized();
    // The tests run on trimmed text, so a name of only blanks counts as empty: name " ", user "ann
    // " and host " gw" give "ann@gw".
    if (!clean.name.isEmpty())
        return clean.name;
    if (!clean.user.isEmpty())
        return clean.user + QLatin1Char('@') + clean.host;
    return clean.host;
}

QJsonObject SSHJumpHost::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), PlainCoder::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("host"), host},
        {QStringLiteral("user"), user},
        {QStringLiteral("port"), port},
        {QStringLiteral("identityFiles"), QJsonArray::fromStringList(identityFiles)},
    };
    if (!extraOptions.isEmpty())
        object.insert(QStringLiteral("extraOptions"), QJsonArray::fromStringList(extraOptions));
    return object;
}

std::optional<SSHJumpHost> SSHJumpHost::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    JsonRecordReader read(value.toObject());
    SSHJumpHost hop;
    // The chain stops at the first failed read, and the half-filled hop is dropped. Only
    // extraOptions goes through optionalTexts(), matching toJson(), which leaves that key out when
    // the list is empty.
    if (!read.uuid(QStringLiteral("id"), hop.id) || !read.text(QStringLiteral("name"), hop.name)
        || !read.text(QStringLiteral("host"), hop.host) || !read.text(QStringLiteral("user"), hop.user)
        || !read.integer(QStringLiteral("port"), hop.port)
        || !read.texts(QStringLiteral("identityFiles"), hop.identityFiles)
        || !read.optionalTexts(QStringLiteral("extraOptions"), hop.extraOptions))
        return std::nullopt;
    return hop;
}
