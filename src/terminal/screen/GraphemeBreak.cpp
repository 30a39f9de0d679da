#include "screen/GraphemeBreak.h"

#include "screen/CharacterProperties.h"

namespace terminal::GraphemeBreak {

namespace {

using Class = GraphemeClass;

// The state after a pictograph, any extenders and a zero-width joiner: another pictograph
// joins (the emoji-sequence rule). Other states are the class of the last code point.
constexpr std::int32_t pictographJoiner = 0x100;

bool isControl(std::int32_t c)
{
    return c == std::int32_t(Class::CR) || c == std::int32_t(Class::LF) || c == std::int32_t(Class::Control);
}

// The pair rules, `left` being the state (or the class of the cluster's first code point).
bool breaks(std::int32_t left, Class right)
{
    const auto is = [](std::int32_t value, Class c) { return value == std::int32_t(c); };
    const std::int32_t r = std::int32_t(right);
    if (is(left, Class::CR) && right == Class::LF)
        return false;
    if (isControl(left) || isControl(r))
        return true;
    if (is(left, Class::L) && (right == Class::L || right == Class::V || right == Class::LV || right == Class::LVT))
        return false;
    if ((is(left, Class::LV) || is(left, Class::V)) && (right == Class::V || right == Class::T))
        return false;
    if ((is(left, Class::LVT) || is(left, Class::T)) && right == Class::T)
        return false;
    if (right == Class::Extend || right == Class::ZeroWidthJoiner || right == Class::SpacingMark
        || is(left, Class::Prepend))
        return false;
    if (left == pictographJoiner && right == Class::ExtendedPictographic)
        return false;
    if (is(left, Class::RegionalIndicator) && right == Class::RegionalIndicator)
        return false;
    return true;
}

}  // namespace

bool between(char32_t previous, char32_t next, std::int32_t &state)
{
    const Class right = CharacterProperties::graphemeClass(next);
    const std::int32_t left = state ? state : std::int32_t(CharacterProperties::graphemeClass(previous));
    const bool result = breaks(left, right);
    if (left == std::int32_t(Class::RegionalIndicator) && right == Class::RegionalIndicator)
        state = std::int32_t(Class::Other);  // a flag takes two indicators, no more
    else if (left == std::int32_t(Class::ExtendedPictographic) && right == Class::Extend)
        state = std::int32_t(Class::ExtendedPictographic);
    else if (left == std::int32_t(Class::ExtendedPictographic) && right == Class::ZeroWidthJoiner)
        state = pictographJoiner;
    else
        state = std::int32_t(right);
    return result;
}

}  // namespace terminal::GraphemeBreak
