#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace terminal {

// The targets of OSC 8 hyperlinks; cells refer to them by a small id (0 means no link).
// Links with the same id and target share one entry, so a link drawn in pieces highlights
// as one. Bounded: when full, new links are not recorded.
class HyperlinkTable {
public:
    // Id for a link, or 0 when the target is empty, too long or the table is full.
    std::uint32_t intern(const std::string &target, const std::string &linkId);
    // The target of an id ("" for 0 or unknown ids).
    const std::string &target(std::uint32_t id) const;
    void clear();

private:
    struct Entry {
        std::string target;
        std::string linkId;
    };
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::uint32_t> m_byKey;
};

}  // namespace terminal
