/*
 * Reads recorded probe output and its manifest from the fixtures folder and turns them into values
 * for the route tests. The manifest is parsed once and shared by the port, profile and capture
 * lookups, while a capture's text is read from disk again on each call. A missing file or name
 * adds a test failure, but the call still returns, with empty or default values.
 */
#include "RouteFixtures.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace RouteFixtures {
namespace {

QString folder() { return TestEnvironment::sourcePath(QStringLiteral("tests/ssh/route/fixtures/")); }

QByteArray read(const QString &name)
{
    QFile file(folder() + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString() << " (run fixtures/capture.sh)";
    return file.readAll();
}

const QJsonObject &manifest()
{
    // Parsed on first use and kept for the whole run. If the text is not a JSON object the result
    // is an empty object, and the ports then read as 0.
    static const QJsonObject object = QJsonDocument::fromJson(read(QStringLiteral("manifest.json"))).object();
    return object;
}

}  // namespace

Capture capture(const QString &name)
{
    // A missing key at either level gives an empty object, so the one isEmpty() check catches them
    // all.
    const QJsonObject entry = manifest().value(QStringLiteral("captures")).toObject().value(name).toObject();
    if (entry.isEmpty())
        ADD_FAILURE() << "no capture named " << name.toStdString();
    return {QString::fromUtf8(read(name + QStringLiteral(".txt"))), entry.value(QStringLiteral("command")).toString(),
            qint32(entry.value(QStringLiteral("exitStatus")).toInt())};
}

int targetPort() { return manifest().value(QStringLiteral("targetPort")).toInt(); }
int jumpPort() { return manifest().value(QStringLiteral("jumpPort")).toInt(); }
int closedPort() { return manifest().value(QStringLiteral("closedPort")).toInt(); }

SSHConnectionProfile profile(const QString &host, int port, const std::optional<std::pair<QString, int>> &jump)
{
    SSHConnectionProfile result;
    result.id = QUuid::fromString(manifest().value(QStringLiteral("profileId")).toString());
    result.name = QStringLiteral("capture");
    result.host = host;
    result.port = port;
    result.user = QStringLiteral("root");
    if (jump) {
        SSHJumpHost hop;
        hop.host = jump->first;
        hop.port = jump->second;
        hop.user = QStringLiteral("root");
        result.jumpHosts.append(hop);
    }
    return result;
}

}  // namespace RouteFixtures
