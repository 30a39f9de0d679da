// The local profile store reading its stored value ("terminal.localProfiles.v1" in the user
// defaults file): the input is the stored JSON text. Every profile it keeps must survive a
// save and a new load unchanged.
#include "FuzzEnvironment.h"

#include "platform/UserDefaults.h"
#include "preferences/TerminalProfileStore.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzEnvironment::writeStoredValue(TerminalProfileStore::storageKey, FuzzEnvironment::bytes(data, size));
    UserDefaults defaults(FuzzEnvironment::defaultsPath());
    TerminalProfileStore store(defaults);
    for (const TerminalProfile &profile : store.profiles())
        FuzzEnvironment::checkRoundTrip(profile, "stored profile round trip");
    if (store.profiles().isEmpty())
        FuzzEnvironment::fail("the store always holds a default profile");
    return 0;
}
