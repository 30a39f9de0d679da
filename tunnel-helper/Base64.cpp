/*
 * Turns bytes into base64 text and back. Encoding looks six-bit values up in the alphabet;
 * decoding uses the reverse table, built at compile time, which also marks line breaks, padding
 * and foreign characters. The decoder handles whole groups quickly and, from the first group that
 * is not four plain characters, passes the remaining text to a slower loop that skips line breaks
 * and checks the padding.
 */
#include "Base64.h"

#include <array>
#include <cstdint>

namespace Base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;
constexpr std::uint8_t kSkipped = 0xFE;  // line breaks inside the text
constexpr std::uint8_t kPadding = 0xFD;

constexpr std::array<std::uint8_t, 256> makeDecodeTable()
{
    std::array<std::uint8_t, 256> table{};
    // Filled before the alphabet is entered, since 0 is the value of "A" and would make foreign
    // characters decode.
    table.fill(kInvalid);
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    table['\n'] = kSkipped;
    table['\r'] = kSkipped;
    table['='] = kPadding;
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecodeTable = makeDecodeTable();

}  // namespace

std::string encode(const char *bytes, std::size_t size)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes);
    std::string out;
    // Four characters for each group of three bytes, the last one rounded up: 4 bytes give
    // (4+2)/3*4 = 8.
    out.resize((size + 2) / 3 * 4);
    char *o = out.data();
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    if (const std::size_t rest = size - i; rest > 0) {
        // Missing bytes count as zero bits: the single byte 0x4D gives v = 0x4D0000 and "TQ==".
        const std::uint32_t v = (in[i] << 16) | (rest == 2 ? in[i + 1] << 8 : 0);
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    return out;
}

bool decodeStrict(std::string_view text, std::string &out)
{
    // An upper bound, cut to the real length at the end; line breaks and padding make the result
    // shorter.
    out.resize(text.size() / 4 * 3);
    char *o = out.data();
    // Fast path: whole groups of four alphabet characters (every special value is >= 64).
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        const std::uint8_t a = kDecodeTable[in[i]], b = kDecodeTable[in[i + 1]];
        const std::uint8_t c = kDecodeTable[in[i + 2]], d = kDecodeTable[in[i + 3]];
        // The OR is below 64 exactly when all four values are. The break leaves i at the group's
        // start, so the slow loop reads that group again from its first character.
        if ((a | b | c | d) >= 64)
            break;
        *o++ = static_cast<char>((a << 2) | (b >> 4));
        *o++ = static_cast<char>((b << 4) | (c >> 2));
        *o++ = static_cast<char>((c << 6) | d);
    }
    // The rest, one character at a time: line breaks, padding and errors.
    std::uint8_t quad[4];
    int filled = 0;
    bool padded = false;
    for (const char c : text.substr(i)) {
        const std::uint8_t value = kDecodeTable[static_cast<unsigned char>(c)];
        if (value == kSkipped)
            continue;
        if (value == kInvalid || padded)
            return false;  // a foreign character, or anything after the padding
        if (value == kPadding) {
            // Padding may only fill the last one or two places of a group.
            if (filled < 2)
                return false;
            quad[filled++] = kPadding;
            if (filled < 4)
                continue;
            padded = true;
            if (quad[2] == kPadding) {
                // "TQ==" passes, as Q is 16 with its low four bits clear; "TR==" is refused, since
                // R is 17 and would decode to the same byte.
                if ((quad[1] & 0x0F) != 0)
                    return false;
                *o++ = static_cast<char>((quad[0] << 2) | (quad[1] >> 4));
            } else {
                if ((quad[2] & 0x03) != 0)
                    return false;
                *o++ = static_cast<char>((quad[0] << 2) | (quad[1] >> 4));
                *o++ = static_cast<char>((quad[1] << 4) | (quad[2] >> 2));
            }
            filled = 0;
            continue;
        }
        if (filled >= 2 && quad[filled - 1] == kPadding)
            return false;  // "xx=x": a character after padding inside the group
        quad[filled++] = value;
        if (filled == 4) {
            *o++ = static_cast<char>((quad[0] << 2) | (quad[1] >> 4));
            *o++ = static_cast<char>((quad[1] << 4) | (quad[2] >> 2));
            *o++ = static_cast<char>((quad[2] << 6) | quad[3]);
            filled = 0;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    // A group still open here lacks its padding, so "TQ" fails; empty text succeeds with empty
    // output.
    return filled == 0;
}

}  // namespace Base64
