/*
 * Writes a frame as one line of JSON. encodeLine emits the members in a fixed order and sends its
 * text values through appendQuoted, which copies plain runs and consults a table built at compile
 * time for the bytes to escape. Because line feeds inside values are escaped, the one that ends
 * the line is the only raw one in it.
 */
#include "Frame.h"

#include <array>

namespace {

// Control characters must be escaped; "<", ">" and "&" are escaped too so that a frame never
// carries markup-significant characters literally.
constexpr std::array<bool, 256> makeEscapeTable()
{
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    for (const unsigned char c : {'"', '\\', '<', '>', '&'})
        table[c] = true;
    return table;
}

constexpr std::array<bool, 256> kNeedsEscape = makeEscapeTable();

void appendQuoted(std::string &out, const std::string &text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up are not in the table, so UTF-8 text passes unchanged.
        if (!kNeedsEscape[byte])
            continue;
        // Plain runs (all of a base64 payload) are copied in one go.
        out.append(text, runStart, i - runStart);
        runStart = i + 1;
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    // The run after the last escape, or the whole text if nothing was escaped.
    out.append(text, runStart, std::string::npos);
    out.push_back('"');
}

}  // namespace

std::string Frame::encodeLine() const
{
    std::string line;
    line.reserve(64 + token.size() + type.size() + data.size() + message.size());
    line += "{\"v\":";
    line += std::to_string(version);
    line += ",\"token\":";
    appendQuoted(line, token);
    line += ",\"type\":";
    appendQuoted(line, type);
    if (channel) {
        line += ",\"channel\":";
        line += std::to_string(*channel);
    }
    if (!data.empty()) {
        line += ",\"data\":";
        appendQuoted(line, data);
    }
    if (!message.empty()) {
        line += ",\"message\":";
        appendQuoted(line, message);
    }
    line += "}\n";
    return line;
}
