#include "screen/HyperlinkTable.h"

#include "core/Limits.h"

namespace terminal {

namespace {

// What one entry costs beside its text: the map node, the entry and the allocations.
constexpr std::size_t entryOverhead = 96;

}  // namespace

std::string_view HyperlinkTable::keptId(std::string_view linkId)
{
    return linkId.size() > limits::maxHyperlinkIdLength ? std::string_view() : linkId;
}

std::size_t HyperlinkTable::cost(std::size_t keyBytes)
{
    return keyBytes + entryOverhead;
}

bool HyperlinkTable::isFullFor(std::string_view target, std::string_view linkId) const
{
    const std::size_t keyBytes = keptId(linkId).size() + 1 + target.size();
    return (m_free.empty() && m_entries.size() >= std::size_t(limits::maxHyperlinks))
        || m_bytes + cost(keyBytes) > limits::maxHyperlinkBytes;
}

std::uint32_t HyperlinkTable::intern(std::string_view target, std::string_view linkId)
{
    if (target.empty() || target.size() > limits::maxHyperlinkLength)
        return 0;
    linkId = keptId(linkId);
    // Pieces of one link share an entry; links without an id share one per target, which
    // keeps a listing that links every file from filling the table.
    std::string key;
    key.reserve(linkId.size() + 1 + target.size());
    key.append(linkId).append(1, '\n').append(target);
    if (auto found = m_byKey.find(key); found != m_byKey.end())
        return found->second;
    if (isFullFor(target, linkId))
        return 0;
    std::uint32_t id;
    if (!m_free.empty()) {
        id = m_free.back();
        m_free.pop_back();
    } else {
        m_entries.emplace_back();
        id = std::uint32_t(m_entries.size());
    }
    Entry &entry = m_entries[id - 1];
    entry.key = std::move(key);
    entry.targetOffset = linkId.size() + 1;
    m_byKey.emplace(entry.key, id);
    m_bytes += cost(entry.key.size());
    return id;
}

std::string_view HyperlinkTable::target(std::uint32_t id) const
{
    if (id == 0 || id > m_entries.size() || m_entries[id - 1].key.empty())
        return {};
    const Entry &entry = m_entries[id - 1];
    return std::string_view(entry.key).substr(entry.targetOffset);
}

void HyperlinkTable::keepOnly(const std::vector<bool> &used)
{
    for (std::uint32_t id = 1; id <= m_entries.size(); ++id) {
        Entry &entry = m_entries[id - 1];
        if (entry.key.empty() || (id < used.size() && used[id]))
            continue;
        m_byKey.erase(entry.key);
        m_bytes -= cost(entry.key.size());
        entry.key = std::string();  // gives the memory back
        entry.targetOffset = 0;
        m_free.push_back(id);
    }
}

void HyperlinkTable::clear()
{
    m_byKey.clear();
    m_entries.clear();
    m_free.clear();
    m_bytes = 0;
}

}  // namespace terminal
