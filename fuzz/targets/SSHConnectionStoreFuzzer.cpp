// The SSH profile store reading its stored value ("ssh.connectionProfiles.v1" in the user
// defaults file): the input is the stored JSON text.
#include "FuzzEnvironment.h"

#include "platform/UserDefaults.h"
#include "ssh/SSHConnectionStore.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzEnvironment::writeStoredValue(SSHConnectionStore::storageKey, FuzzEnvironment::bytes(data, size));
    UserDefaults defaults(FuzzEnvironment::defaultsPath());
    bool unreadable = false;
    for (const SSHConnectionProfile &profile : SSHConnectionStore::loadProfiles(defaults, &unreadable)) {
        FuzzEnvironment::checkRoundTrip(profile, "stored ssh profile round trip");
        (void)profile.normalized();
    }
    return 0;
}
