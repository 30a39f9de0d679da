#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace terminal {

// The targets of OSC 8 hyperlinks; cells refer to them by a small id (0 means no link).
// Links with the same id and target share one entry, so a link drawn in pieces highlights
// as one. Bounded in entries and in bytes: when full, new links are not recorded until the
// owner gives back the entries no cell uses (keepOnly), whose ids are then handed out again.
class HyperlinkTable {
public:
    // Id for a link, or 0 when the target is empty or too long or the table is full. An id
    // parameter longer than limits::maxHyperlinkIdLength is not kept: the link has none.
    std::uint32_t intern(std::string_view target, std::string_view linkId);
    // Whether intern() would give a link with this target and id no entry for want of room.
    bool isFullFor(std::string_view target, std::string_view linkId) const;
    // The target of an id ("" for 0 or unknown ids).
    std::string_view target(std::uint32_t id) const;
    // Frees every entry whose id is not marked in `used` (indexed by id).
    void keepOnly(const std::vector<bool> &used);
    void clear();

    // Entries held, and the bytes they are counted at against limits::maxHyperlinkBytes.
    int size() const { return int(m_byKey.size()); }
    std::size_t memoryUsage() const { return m_bytes; }
    // One more than the largest id in use: the size a `used` vector needs.
    std::uint32_t idBound() const { return std::uint32_t(m_entries.size()) + 1; }

private:
    struct Entry {
        std::string key;  // link id, "\n", target ("" for a free entry)
        std::size_t targetOffset = 0;
    };
    static std::string_view keptId(std::string_view linkId);
    static std::size_t cost(std::size_t keyBytes);

    std::deque<Entry> m_entries;  // id - 1; a deque keeps the keys the map points into in place
    std::unordered_map<std::string_view, std::uint32_t> m_byKey;
    std::vector<std::uint32_t> m_free;
    std::size_t m_bytes = 0;
};

}  // namespace terminal
