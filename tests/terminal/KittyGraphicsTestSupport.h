#pragma once
// Building kitty graphics commands for the tests: base64, zlib, the APC frame, the OK reply
// and the picture fixtures.
#include "TerminalTestSupport.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace terminaltest {

inline std::string base64(std::string_view bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = unsigned(std::uint8_t(bytes[i])) << 16 | unsigned(std::uint8_t(bytes[i + 1])) << 8
            | std::uint8_t(bytes[i + 2]);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = unsigned(std::uint8_t(bytes[i])) << 16;
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = unsigned(std::uint8_t(bytes[i])) << 16 | unsigned(std::uint8_t(bytes[i + 1])) << 8;
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return out;
}

inline std::string compressed(std::string_view bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.data()), uLong(bytes.size()));
    out.resize(size);
    return out;
}

inline std::string fixture(const char *name)
{
    std::ifstream in(std::filesystem::path(TIDEWELL_SOURCE_DIR) / "tests/terminal/images" / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string png() { return fixture("quadrants.png"); }

inline std::string apc(const std::string &keys, const std::string &payload = {})
{
    return "\x1B_G" + keys + (payload.empty() ? "" : ";" + payload) + "\x1B\\";
}

inline std::string ok(const std::string &keys) { return "\x1B_G" + keys + ";OK\x1B\\"; }

}  // namespace terminaltest
