// The daily command statistics read from their file: the input is the file, read on a fixed
// day so the stored day can match.
#include "FuzzEnvironment.h"

#include "intelligence/PersistentCommandStatsStore.h"

#include <QDateTime>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzEnvironment::writeFile(PersistentCommandStatsStore::fileURL(), FuzzEnvironment::bytes(data, size));
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-14T09:30:00Z"), Qt::ISODate);
    PersistentCommandStatsStore store([now] { return now; });
    FuzzEnvironment::checkRoundTrip(store.today(), "statistics round trip");
    return 0;
}
