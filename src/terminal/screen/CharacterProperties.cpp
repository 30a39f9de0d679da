#include "screen/CharacterProperties.h"

#include <utf8proc.h>

#include <algorithm>
#include <vector>

namespace terminal::CharacterProperties {

std::uint8_t compute(char32_t c)
{
    if (c < 0x7F)
        return 1;
    const utf8proc_property_t *property = utf8proc_get_property(utf8proc_int32_t(c));
    std::uint8_t info = std::uint8_t(std::clamp(int(property->charwidth), 0, 2));
    switch (property->boundclass) {
    case UTF8PROC_BOUNDCLASS_OTHER:
    case UTF8PROC_BOUNDCLASS_CONTROL:
    case UTF8PROC_BOUNDCLASS_CR:
    case UTF8PROC_BOUNDCLASS_LF:
    case UTF8PROC_BOUNDCLASS_LV:
    case UTF8PROC_BOUNDCLASS_LVT:
        break;
    case UTF8PROC_BOUNDCLASS_L:
        info |= JoinsNext;
        break;
    case UTF8PROC_BOUNDCLASS_PREPEND:
        info |= JoinsNext | Extends;
        break;
    case UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC:
        info |= Pictographic;
        break;
    default:
        info |= Extends;
        break;
    }
    if ((info & WidthMask) == 0 || (info & (Extends | JoinsNext)))
        info |= Clusters;
    return info;
}

namespace {

const std::vector<std::uint8_t> &builtTable()
{
    static const std::vector<std::uint8_t> values = [] {
        std::vector<std::uint8_t> built(tableSize);
        for (char32_t i = 0; i < tableSize; ++i)
            built[i] = compute(i);
        return built;
    }();
    return values;
}

}  // namespace

const std::uint8_t *const table = builtTable().data();

}  // namespace terminal::CharacterProperties
