// The SSH profile store reading its stored value ("ssh.connectionProfiles.v1" in the user
// defaults file): the input is the stored JSON text.
#include "FuzzEnvironment.h"

#include "platform/UserDefaults.h"
#include "ssh/SSHConnectionStore.h"

#include <QJsonObject>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = FuzzEnvironment::home() + QStringLiteral("/.config/Tidewell/defaults.json");
    QJsonObject stored;
    stored.insert(QString::fromLatin1(SSHConnectionStore::storageKey), QString::fromUtf8(FuzzEnvironment::bytes(data, size)));
    FuzzEnvironment::writeFile(path, QJsonDocument(stored).toJson());
    UserDefaults defaults(path);
    bool unreadable = false;
    for (const SSHConnectionProfile &profile : SSHConnectionStore::loadProfiles(defaults, &unreadable)) {
        FuzzEnvironment::checkRoundTrip(profile, "stored ssh profile round trip");
        (void)profile.normalized();
    }
    return 0;
}
