#pragma once

#include <string>
#include <string_view>

// Standard base64 with "=" padding, as the frames carry payloads.
namespace Base64 {

std::string encode(const char *bytes, std::size_t size);

// Strict decoding: padding is required, the unused bits of the last character must be zero
// and nothing may follow the padding; line feeds and carriage returns are skipped anywhere.
// Returns false (leaving `out` unspecified) for anything else.
bool decodeStrict(std::string_view text, std::string &out);

}  // namespace Base64
