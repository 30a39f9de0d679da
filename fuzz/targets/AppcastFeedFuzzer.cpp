// The update feed as a server (or anything between) may send it.
#include "FuzzEnvironment.h"

#include "platform/AppcastFeed.h"
#include "platform/SoftwareVersion.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // There is no minimum size, so an empty feed is parsed too.
    const AppcastFeed::ParseResult result = AppcastFeed::parse(FuzzEnvironment::bytes(data, size), QStringLiteral("linux"));
    for (const AppcastItem &item : result.items) {
        if (!AppcastFeed::isOpenableLink(item.downloadURL))
            FuzzEnvironment::fail("offered downloads are http or https links");
        if (!SoftwareVersion::parse(item.version))
            FuzzEnvironment::fail("offered items have a version");
    }
    // The result is dropped: with a fixed current version, the comparison only has to get through
    // whatever versions the feed offered, including an empty list.
    if (const std::optional<SoftwareVersion> current = SoftwareVersion::parse(QStringLiteral("1.2.3")))
        (void)AppcastFeed::newestUpdate(result.items, *current);
    return 0;
}
