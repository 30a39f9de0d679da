#include "screen/CharacterProperties.h"

#include <utf8proc.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <vector>

namespace terminal::CharacterProperties {

namespace {

// The C library answers widths in the calling thread's locale: a UTF-8 one is made once and
// taken only while asking, so the program's own locale does not matter.
locale_t utf8Locale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}

// The width of a code point the ASCII test has passed, with `locale` taken.
int widthIn(locale_t locale, char32_t c)
{
    if (!locale)  // a C library without a UTF-8 locale: Unicode's own widths come closest
        return std::clamp(utf8proc_charwidth(utf8proc_int32_t(c)), 0, 2);
    const int width = ::wcwidth(wchar_t(c));
    return width < 0 ? 1 : width;
}

// Runs `ask` with the UTF-8 locale taken for this thread.
template <class Ask>
auto inUtf8Locale(Ask ask)
{
    const locale_t locale = utf8Locale();
    const locale_t previous = locale ? uselocale(locale) : locale_t(nullptr);
    auto answer = ask(locale);
    if (locale)
        uselocale(previous);
    return answer;
}

}  // namespace

int computeWidth(char32_t c)
{
    if (c < 0x7F)
        return 1;
    return inUtf8Locale([c](locale_t locale) { return widthIn(locale, c); });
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
    std::vector<std::uint8_t> widths;
    std::vector<GraphemeClass> classes;
};

const Tables &builtTables()
{
    static const Tables tables = [] {
        Tables built {std::vector<std::uint8_t>(tableSize, 1), std::vector<GraphemeClass>(tableSize)};
        inUtf8Locale([&built](locale_t locale) {
            for (char32_t i = 0x7F; i < tableSize; ++i)
                built.widths[i] = std::uint8_t(widthIn(locale, i));
            return true;
        });
        for (char32_t i = 0; i < tableSize; ++i)
            built.classes[i] = computeGraphemeClass(i);
        return built;
    }();
    return tables;
}

}  // namespace

const std::uint8_t *const widths = builtTables().widths.data();
const GraphemeClass *const graphemeClasses = builtTables().classes.data();

}  // namespace terminal::CharacterProperties
