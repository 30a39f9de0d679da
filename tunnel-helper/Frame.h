#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One tunnel frame as the helper reads and writes it; the fields keep the order of the wire
// form. An absent key reads as 0, empty text or no channel; channel 0 is a present channel.
struct Frame {
    std::int64_t version = 0;
    std::string token;
    std::string type;
    std::optional<std::uint32_t> channel;
    std::string data;  // standard base64 with padding
    std::string message;

    // The compact JSON object in field order followed by a line feed; "channel" only when
    // present, "data" and "message" only when not empty.
    std::string encodeLine() const;
};
