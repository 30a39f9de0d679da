// The local profile store reading its stored value ("terminal.localProfiles.v1" in the user
// defaults file): the input is the stored JSON text. Every profile it keeps must survive a
// save and a new load unchanged.
#include "FuzzEnvironment.h"

#include "platform/UserDefaults.h"
#include "preferences/TerminalProfileStore.h"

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
    stored.insert(QString::fromLatin1(TerminalProfileStore::storageKey),
                  QString::fromUtf8(FuzzEnvironment::bytes(data, size)));
    FuzzEnvironment::writeFile(path, QJsonDocument(stored).toJson());
    UserDefaults defaults(path);
    TerminalProfileStore store(defaults);
    for (const TerminalProfile &profile : store.profiles())
        FuzzEnvironment::checkRoundTrip(profile, "stored profile round trip");
    if (store.profiles().isEmpty())
        FuzzEnvironment::fail("the store always holds a default profile");
    return 0;
}
