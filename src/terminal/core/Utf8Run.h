#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace terminal {

// Reads UTF-8 text a character at a time for the fast print paths: well-formed multi-byte
// characters and the short stretches of printable ASCII between them (spaces, punctuation),
// so mixed text prints in one piece. It stops at the first byte a careful byte-at-a-time
// decoder must read (a malformed, overlong or cut sequence, a surrogate, a code point past
// U+10FFFF, a C1 control, any other control), at a long stretch of ASCII (the ASCII path's
// work) and where fewer than four bytes are left.
class Utf8Run {
public:
    // Printable ASCII stretches shorter than this go with the text around them.
    static constexpr std::ptrdiff_t shortAscii = 16;

    Utf8Run(const std::uint8_t *begin, const std::uint8_t *end) : m_p(begin), m_end(end), m_asciiEnd(begin) {}

    // The next character, not yet taken; false where the run stops.
    [[gnu::always_inline]] bool next(char32_t &c)
    {
        if (m_end - m_p < 4)
            return false;
        // The character's bytes in one load, the first lowest: a lead byte and its
        // continuation bytes are told apart in one test per length.
        std::uint32_t x;
        std::memcpy(&x, m_p, sizeof x);
        if constexpr (std::endian::native == std::endian::big)
            x = __builtin_bswap32(x);
        if ((x & 0xC0C0F0) == 0x8080E0) {  // three bytes first: the bulk of CJK text
            c = char32_t((x & 0x0F) << 12 | (x & 0x3F00) >> 2 | (x >> 16 & 0x3F));
            m_size = 3;
            return c >= 0x800 && c - 0xD800 >= 0x800;  // no overlong form, no surrogate
        }
        if ((x & 0x80) == 0) {
            if (m_p >= m_asciiEnd) {
                const std::uint8_t *stretch = printableAsciiEnd(m_p, std::min(m_end, m_p + shortAscii));
                if (stretch == m_p || stretch - m_p == shortAscii)
                    return false;
                m_asciiEnd = stretch;
            }
            c = x & 0x7F;
            m_size = 1;
            return true;
        }
        if ((x & 0xC0C0C0F8) == 0x808080F0) {
            c = char32_t((x & 0x07) << 18 | (x & 0x3F00) << 4 | (x >> 10 & 0xFC0) | (x >> 24 & 0x3F));
            m_size = 4;
            return c - 0x10000 <= 0xFFFFF;  // no overlong form, nothing past U+10FFFF
        }
        if ((x & 0xC0E0) == 0x80C0) {
            c = char32_t((x & 0x1F) << 6 | (x >> 8 & 0x3F));
            m_size = 2;
            return c >= 0xA0;  // no C1 control, no overlong form
        }
        return false;
    }
    // Takes the character next() gave.
    [[gnu::always_inline]] void take()
    {
        m_p += m_size;
    }
    const std::uint8_t *position() const { return m_p; }

    // The end of the run of printable ASCII (0x20-0x7E) that starts at `p`, found eight bytes
    // at a time. A byte is outside 0x20-0x7E exactly when it, it minus 0x20 or it plus one has
    // its top bit set; borrows and carries only spill into the bytes after one that fails, so
    // the first flagged byte is the first that fails.
    [[gnu::always_inline]] static const std::uint8_t *printableAsciiEnd(const std::uint8_t *p, const std::uint8_t *end)
    {
        constexpr std::uint64_t ones = 0x0101010101010101;
        constexpr std::uint64_t tops = 0x8080808080808080;
        while (end - p >= 8) {
            std::uint64_t x;
            std::memcpy(&x, p, sizeof x);
            if constexpr (std::endian::native == std::endian::big)
                x = __builtin_bswap64(x);  // the first byte lowest
            const std::uint64_t failing = (x | (x - 0x20 * ones) | (x + ones)) & tops;
            if (failing)
                return p + std::countr_zero(failing) / 8;
            p += 8;
        }
        while (p < end && std::uint8_t(*p - 0x20) < 0x5F)
            ++p;
        return p;
    }

private:
    const std::uint8_t *m_p;
    const std::uint8_t *m_end;
    const std::uint8_t *m_asciiEnd;  // the end of the short stretch of ASCII being read
    int m_size = 0;
};

}  // namespace terminal
