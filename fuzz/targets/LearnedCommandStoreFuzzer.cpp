// The learned command store and its blacklist reading their files: the input is the file.
#include "FuzzEnvironment.h"

#include "intelligence/LearnedCommandStore.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Runs once before the first input, so the stores find the temporary home from their first
    // use.
    FuzzEnvironment::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = FuzzEnvironment::bytes(data, size);
    // Truncates the file, so nothing of the previous input is left in it.
    FuzzEnvironment::writeFile(LearnedCommandStore::fileURL(), bytes);
    const QList<LearnedCommandRecord> records = LearnedCommandStore::load();
    for (const LearnedCommandRecord &record : records)
        FuzzEnvironment::checkRoundTrip(record, "learned command round trip");
    // Judges only lists that already fit recordLimit; those must not come back above it.
    if (LearnedCommandStore::newestRecords(records).size() > LearnedCommandStore::recordLimit
        && records.size() <= LearnedCommandStore::recordLimit)
        FuzzEnvironment::fail("trimming never adds records");
    // The blacklist gets the same bytes, and its load only has to return.
    FuzzEnvironment::writeFile(LearnedCommandBlacklistStore::fileURL(), bytes);
    (void)LearnedCommandBlacklistStore::load();
    return 0;
}
