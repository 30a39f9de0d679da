/*
 * Splits one graphics command into control keys and payload. parse() writes straight into the
 * caller's command, so an absent key leaves what the struct already held, and a repeated key
 * overwrites the earlier one. The payload stays a view into the given text, still encoded, and is
 * valid only as long as that text.
 */
#include "graphics/KittyGraphicsCommand.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace terminal {

namespace {

// Reads a long long first, so that a number outside T's range is clamped rather than refused: -5
// for an unsigned id becomes 0. Trailing text, or a number too large even for long long, leaves
// `out` alone.
template<typename T>
void readNumber(std::string_view text, T &out)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return;
    value = std::clamp<long long>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    out = T(value);
}

}  // namespace

bool KittyGraphicsCommand::parse(std::string_view apc, KittyGraphicsCommand &command)
{
    if (apc.empty() || apc.front() != 'G')
        return false;
    apc.remove_prefix(1);
    const auto semicolon = apc.find(';');
    std::string_view control = apc.substr(0, semicolon);
    command.payload = semicolon == std::string_view::npos ? std::string_view() : apc.substr(semicolon + 1);
    while (!control.empty()) {
        const auto comma = control.find(',');
        const std::string_view pair = control.substr(0, comma);
        control = comma == std::string_view::npos ? std::string_view() : control.substr(comma + 1);
        // A key is one letter, so the shortest usable pair has three characters, as in "a=T". This
        // also guarantees that value.front() has a character to read.
        if (pair.size() < 3 || pair[1] != '=')
            continue;
        const std::string_view value = pair.substr(2);
        const char letter = value.front();
        switch (pair[0]) {
        case 'a': command.action = letter; break;
        case 't': command.medium = letter; break;
        case 'f': readNumber(value, command.format); break;
        case 'o': command.compression = letter; break;
        case 'm': command.more = value == "1"; command.moreGiven = true; break;
        case 'i': readNumber(value, command.id); break;
        case 'I': readNumber(value, command.number); break;
        case 'p': readNumber(value, command.placement); break;
        case 's': readNumber(value, command.width); break;
        case 'v': readNumber(value, command.height); break;
        case 'q': readNumber(value, command.quiet); command.quietGiven = true; break;
        case 'x': readNumber(value, command.sourceX); break;
        case 'y': readNumber(value, command.sourceY); break;
        case 'w': readNumber(value, command.sourceWidth); break;
        case 'h': readNumber(value, command.sourceHeight); break;
        case 'X': readNumber(value, command.offsetX); break;
        case 'Y':
            // One key fills two fields, as its meaning depends on the action: 4278190335 fits the
            // unsigned background, while offsetY is clamped to 2147483647.
            readNumber(value, command.offsetY);
            readNumber(value, command.background);
            break;
        case 'c': readNumber(value, command.columns); break;
        case 'r': readNumber(value, command.rows); break;
        case 'C': readNumber(value, command.cursorMovement); break;
        case 'z':
            readNumber(value, command.z);
            command.gapGiven = true;
            break;
        case 'U': command.virtualPlacement = value == "1"; break;
        case 'd': command.deleteWhat = letter; break;
        default: break;
        }
    }
    return true;
}

}  // namespace terminal
