/*
 * Checks the command line and stores it in normalised form. Host, port and token are handled in
 * that order and the first failure ends the parse, so fields accepted before it stay set in the
 * output. Trimming walks the host one UTF-8 sequence at a time, since a space may take several
 * bytes.
 */
#include "HelperArguments.h"

#include <cstdint>

namespace {

// Decodes one UTF-8 sequence at `text[i]`; returns its length, or 0 when it is malformed.
std::size_t decodeUtf8(const std::string &text, std::size_t i, char32_t &codePoint)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte give the length: 0xC2 >> 5 is 6, so two bytes. A stray
    // continuation byte matches no case and yields 0.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    // The mask strips the length marker. For C2 A0 it is 0x1F, leaving 2; the loop then makes (2
    // << 6) | 0x20 = 0xA0, a no-break space.
    codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

bool isUnicodeSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

// Removes leading and trailing white space, Unicode spaces included.
std::string trimmed(const std::string &text)
{
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last non-space sequence
    bool seenContent = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        std::size_t length = decodeUtf8(text, i, c);
        const bool space = length != 0 && isUnicodeSpace(c);
        if (length == 0)
            length = 1;  // a malformed byte is content
        if (!space) {
            if (!seenContent)
                begin = i;
            seenContent = true;
            // Moves on only for content, so inner spaces survive: " a b " ends with begin 1 and
            // end 4, giving "a b".
            end = i + length;
        }
        i += length;
    }
    return seenContent ? text.substr(begin, end - begin) : std::string();
}

// An optional sign followed by decimal digits and nothing else, within 1 to 65535.
bool parsePort(const std::string &text, std::string &port)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Rejects empty text and a sign on its own.
    if (i == text.size())
        return false;
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
        // Tested after each digit, so value never passes 655359 and cannot wrap, however long the
        // text is.
        if (value > 65535)
            return false;
    }
    if (negative || value == 0)
        return false;
    // Rebuilt from the number, which drops a plus sign and leading zeros: "+0080" becomes "80".
    port = std::to_string(value);
    return true;
}

bool isValidToken(const std::string &token)
{
    if (token.empty() || token.size() > 128)
        return false;
    for (const char c : token) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric)
            return false;
    }
    return true;
}

}  // namespace

bool HelperArguments::parse(const std::vector<std::string> &arguments, const char *environmentToken,
                            HelperArguments &out, std::string &error)
{
    // With three arguments the variable is ignored, even when set; with two and no variable the
    // count check below fails.
    const bool tokenFromEnvironment = arguments.size() == 2 && environmentToken != nullptr;
    if (arguments.size() != 3 && !tokenFromEnvironment) {
        error = "expected target host, target port, and session token";
        return false;
    }
    out.host = trimmed(arguments[0]);
    if (out.host.empty()) {
        error = "target host is empty";
        return false;
    }
    if (!parsePort(arguments[1], out.port)) {
        error = "target port is invalid";
        return false;
    }
    const std::string token = tokenFromEnvironment ? std::string(environmentToken) : arguments[2];
    if (!isValidToken(token)) {
        error = "session token is invalid";
        return false;
    }
    out.token = token;
    return true;
}
