#include "graphics/ImageStore.h"

#include <iterator>

namespace terminal {

namespace {

// The next free id; after four billion the ids come round, skipping 0 and those in use.
template<typename Map>
std::uint32_t nextId(std::uint32_t &next, const Map &used)
{
    while (next == 0 || used.contains(next))
        ++next;
    return next++;
}

}  // namespace

void ImageStore::setLimitBytes(std::size_t bytes)
{
    m_limit = bytes;
    evictUntil(0);
}

std::uint32_t ImageStore::addImage(std::shared_ptr<const TerminalImage> image)
{
    if (!image || image->isNull())
        return 0;
    const std::size_t cost = image->byteSize() + imageOverheadBytes;
    if (cost > m_limit)
        return 0;
    evictUntil(cost);
    while (m_images.size() >= maxImages && !m_recency.empty())
        erase(m_images.find(m_recency.front()));
    const std::uint32_t id = nextId(m_nextImage, m_images);
    m_recency.push_back(id);
    m_images.emplace(id, Entry {std::move(image), cost, std::prev(m_recency.end())});
    m_used += cost;
    return id;
}

std::shared_ptr<const TerminalImage> ImageStore::image(std::uint32_t id) const
{
    const auto it = m_images.find(id);
    return it == m_images.end() ? nullptr : it->second.image;
}

void ImageStore::removeImage(std::uint32_t id)
{
    const auto it = m_images.find(id);
    if (it != m_images.end())
        erase(it);
}

std::uint32_t ImageStore::addPlacement(const ImagePlacement &placement)
{
    if (!m_images.contains(placement.image) || placement.columns <= 0 || placement.rows <= 0
        || placement.cellWidth <= 0 || placement.cellHeight <= 0)
        return 0;
    if (m_placements.size() >= maxPlacements)
        erasePlacement(m_placements.begin());
    const std::uint32_t id = nextId(m_nextPlacement, m_placements);
    if (placement.isVirtual) {
        // One virtual placement per picture and placement number: a new one replaces it.
        const auto key = std::pair(placement.virtualImage, placement.virtualPlacement);
        if (const auto old = m_virtual.find(key); old != m_virtual.end())
            removePlacement(old->second);
        m_virtual[key] = id;
    }
    m_placements.emplace(id, placement);
    m_images.at(placement.image).placements.insert(id);
    return id;
}

const ImagePlacement *ImageStore::placement(std::uint32_t id) const
{
    const auto it = m_placements.find(id);
    return it == m_placements.end() ? nullptr : &it->second;
}

std::vector<std::uint32_t> ImageStore::placementsOf(std::uint32_t id) const
{
    const auto it = m_images.find(id);
    if (it == m_images.end())
        return {};
    return {it->second.placements.begin(), it->second.placements.end()};
}

std::uint32_t ImageStore::virtualPlacement(std::uint32_t image, std::uint32_t placement) const
{
    const auto found = m_virtual.lower_bound(std::pair(image, placement));
    if (found == m_virtual.end() || found->first.first != image || (placement != 0 && found->first.second != placement))
        return 0;
    return found->second;
}

void ImageStore::removePlacement(std::uint32_t id)
{
    const auto it = m_placements.find(id);
    if (it != m_placements.end())
        erasePlacement(it);
}

void ImageStore::erasePlacement(std::map<std::uint32_t, ImagePlacement>::iterator it)
{
    const auto image = m_images.find(it->second.image);
    if (image != m_images.end())
        image->second.placements.erase(it->first);
    forgetVirtual(it->second, it->first);
    m_placements.erase(it);
}

void ImageStore::forgetVirtual(const ImagePlacement &placement, std::uint32_t id)
{
    if (!placement.isVirtual)
        return;
    const auto found = m_virtual.find(std::pair(placement.virtualImage, placement.virtualPlacement));
    if (found != m_virtual.end() && found->second == id)
        m_virtual.erase(found);
}

void ImageStore::markShown(std::uint32_t placementId)
{
    const ImagePlacement *shown = placement(placementId);
    if (!shown)
        return;
    const auto it = m_images.find(shown->image);
    if (it != m_images.end())
        m_recency.splice(m_recency.end(), m_recency, it->second.recency);
}

void ImageStore::clear()
{
    m_images.clear();
    m_recency.clear();
    m_placements.clear();
    m_virtual.clear();
    m_used = 0;
}

void ImageStore::evictUntil(std::size_t room)
{
    while (!m_recency.empty() && m_used + room > m_limit)
        erase(m_images.find(m_recency.front()));
}

void ImageStore::erase(std::unordered_map<std::uint32_t, Entry>::iterator it)
{
    m_used -= it->second.cost;
    m_recency.erase(it->second.recency);
    for (std::uint32_t placement : it->second.placements) {
        if (const auto found = m_placements.find(placement); found != m_placements.end()) {
            forgetVirtual(found->second, placement);
            m_placements.erase(found);
        }
    }
    m_images.erase(it);
}

}  // namespace terminal
