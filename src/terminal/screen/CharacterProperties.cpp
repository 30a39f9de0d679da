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

GraphemeClass computeGraphemeClass(char32_t c)
{
    switch (utf8proc_get_property(utf8proc_int32_t(c))->boundclass) {
    case UTF8PROC_BOUNDCLASS_CR:
        return GraphemeClass::CR;
    case UTF8PROC_BOUNDCLASS_LF:
        return GraphemeClass::LF;
    case UTF8PROC_BOUNDCLASS_CONTROL:
        return GraphemeClass::Control;
    case UTF8PROC_BOUNDCLASS_EXTEND:
        return GraphemeClass::Extend;
    case UTF8PROC_BOUNDCLASS_L:
        return GraphemeClass::L;
    case UTF8PROC_BOUNDCLASS_V:
        return GraphemeClass::V;
    case UTF8PROC_BOUNDCLASS_T:
        return GraphemeClass::T;
    case UTF8PROC_BOUNDCLASS_LV:
        return GraphemeClass::LV;
    case UTF8PROC_BOUNDCLASS_LVT:
        return GraphemeClass::LVT;
    case UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR:
        return GraphemeClass::RegionalIndicator;
    case UTF8PROC_BOUNDCLASS_SPACINGMARK:
        return GraphemeClass::SpacingMark;
    case UTF8PROC_BOUNDCLASS_PREPEND:
        return GraphemeClass::Prepend;
    case UTF8PROC_BOUNDCLASS_ZWJ:
        return GraphemeClass::ZeroWidthJoiner;
    case UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC:
        return GraphemeClass::ExtendedPictographic;
    default:
        return GraphemeClass::Other;  // the classes older Unicode versions had take no part in the rules
    }
}

namespace {

struct Tables {
    std::vector<std::uint8_t> properties;
    std::vector<GraphemeClass> classes;
};

const Tables &builtTables()
{
    static const Tables tables = [] {
        Tables built {std::vector<std::uint8_t>(tableSize), std::vector<GraphemeClass>(tableSize)};
        for (char32_t i = 0; i < tableSize; ++i) {
            built.properties[i] = compute(i);
            built.classes[i] = computeGraphemeClass(i);
        }
        return built;
    }();
    return tables;
}

}  // namespace

const std::uint8_t *const table = builtTables().properties.data();
const GraphemeClass *const graphemeClasses = builtTables().classes.data();

}  // namespace terminal::CharacterProperties
