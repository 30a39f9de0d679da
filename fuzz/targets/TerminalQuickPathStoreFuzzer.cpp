// The quick path store and its blacklist reading their files: the input is the file.
#include "FuzzEnvironment.h"

#include "intelligence/TerminalQuickPathStore.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = FuzzEnvironment::bytes(data, size);
    FuzzEnvironment::writeFile(TerminalQuickPathStore::fileURL(), bytes);
    for (const TerminalQuickPathRecord &record : TerminalQuickPathStore::load())
        FuzzEnvironment::checkRoundTrip(record, "quick path round trip");
    FuzzEnvironment::writeFile(TerminalQuickPathBlacklistStore::fileURL(), bytes);
    (void)TerminalQuickPathBlacklistStore::load();
    return 0;
}
