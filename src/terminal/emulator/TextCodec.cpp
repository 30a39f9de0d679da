/*
 * Stateless decoders that differ in how they meet bad input: cleanText puts U+FFFD for what it
 * cannot read and carries on, while percentDecode and base64Decode return nothing rather than part
 * of a result. What those two return is raw bytes, neither checked as UTF-8 nor rid of control
 * characters.
 */
#include "emulator/TextCodec.h"

#include "screen/Utf8.h"

namespace terminal::TextCodec {

std::string cleanText(std::string_view text, int maxCharacters)
{
    std::string out;
    int count = 0;
    for (std::size_t i = 0; i < text.size() && count < maxCharacters;) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t c;
        int length;
        if (b < 0x80) {
            c = b;
            length = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F;
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F;
            length = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07;
            length = 4;
        } else {
            c = 0xFFFD;
            length = 1;
        }
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool valid = i + std::size_t(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms and surrogates are refused too. Only the lead byte is consumed, so
        // decoding resumes at the very next byte: E2 41 gives U+FFFD, then "A".
        if (!valid || (length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
            c = 0xFFFD;
            length = 1;
        }
        i += std::size_t(length);
        // Tested on the decoded value, so C2 9B, a C1 control in two bytes, goes as well. Dropped
        // characters do not count towards the maximum.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
            continue;
        appendUtf8(out, c);
        ++count;
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0)
            return std::nullopt;
        out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
        i += 2;
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else if (c == '=') {
            ++padding;
            continue;
        } else {
            return std::nullopt;
        }
        if (padding > 0)
            return std::nullopt;  // data after padding
        // Bits above the low `bits` ones are stale and harmless, since the mask below cuts them
        // off. "TWE=" leaves 6, 12, then 10 bits: "M" comes out at 12, "a" at 10, and the last 2
        // bits are dropped.
        buffer = (buffer << 6) | unsigned(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xFF);
        }
    }
    if (padding > 2)
        return std::nullopt;
    return out;
}

}  // namespace terminal::TextCodec
