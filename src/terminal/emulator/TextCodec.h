#pragma once

#include <optional>
#include <string>
#include <string_view>

// Decoding of the texts that arrive inside OSC strings.
namespace terminal::TextCodec {

// Decodes UTF-8 leniently (bad bytes become U+FFFD), drops control characters and keeps at
// most `maxCharacters`, so a title can never smuggle a control sequence into whoever shows it.
std::string cleanText(std::string_view text, int maxCharacters);
// The value of a hex digit, or -1.
int hexDigit(char c);
// "%2F" escapes decoded; nullopt for a malformed escape.
std::optional<std::string> percentDecode(std::string_view text);
// Standard base64 with optional padding; nullopt for anything else.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace terminal::TextCodec
