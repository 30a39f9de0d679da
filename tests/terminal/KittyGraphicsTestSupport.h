#pragma once
// Building kitty graphics commands for the tests: zlib, the APC frame, the OK reply and the
// PNG fixture.
#include "ImageTestSupport.h"

#include <zlib.h>

#include <string>
#include <string_view>

namespace terminaltest {

inline std::string compressed(std::string_view bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.data()), uLong(bytes.size()));
    out.resize(size);
    return out;
}

inline std::string png() { return fixture("quadrants.png"); }

inline std::string apc(const std::string &keys, const std::string &payload = {})
{
    return "\x1B_G" + keys + (payload.empty() ? "" : ";" + payload) + "\x1B\\";
}

inline std::string ok(const std::string &keys) { return "\x1B_G" + keys + ";OK\x1B\\"; }

}  // namespace terminaltest
