#include "screen/HyperlinkTable.h"

#include "core/Limits.h"

namespace terminal {

std::uint32_t HyperlinkTable::intern(const std::string &target, const std::string &linkId)
{
    if (target.empty() || target.size() > limits::maxHyperlinkLength)
        return 0;
    // Pieces of one link share an entry; links without an id share one per target, which
    // keeps a listing that links every file from filling the table.
    const std::string key = linkId + '\n' + target;
    if (auto found = m_byKey.find(key); found != m_byKey.end())
        return found->second;
    if (int(m_entries.size()) >= limits::maxHyperlinks)
        return 0;
    m_entries.push_back({target, linkId});
    const auto id = std::uint32_t(m_entries.size());
    m_byKey.emplace(key, id);
    return id;
}

const std::string &HyperlinkTable::target(std::uint32_t id) const
{
    static const std::string none;
    return id == 0 || id > m_entries.size() ? none : m_entries[id - 1].target;
}

void HyperlinkTable::clear()
{
    m_entries.clear();
    m_byKey.clear();
}

}  // namespace terminal
