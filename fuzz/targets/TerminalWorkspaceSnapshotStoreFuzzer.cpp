// The saved workspace read back at launch: the input is "last-workspace.json".
#include "FuzzEnvironment.h"

#include "session/TerminalWorkspaceSnapshotStore.h"

#include <cstdint>

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzEnvironment::writeFile(TerminalWorkspaceSnapshotStore::fileURL(), FuzzEnvironment::bytes(data, size));
    // Input that load() turns down ends here without a failure; only a snapshot it did return goes
    // on to the round-trip check.
    if (const std::optional<TerminalWorkspaceSnapshot> snapshot = TerminalWorkspaceSnapshotStore::load())
        FuzzEnvironment::checkRoundTrip(*snapshot, "workspace snapshot round trip");
    return 0;
}
