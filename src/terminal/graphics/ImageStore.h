#pragma once

#include "graphics/TerminalImage.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace terminal {

// The pictures of one terminal, beside its screen: decoded images by id and the placements
// that cells refer to. The pixels kept never exceed the byte limit: adding an image evicts
// the least recently shown ones first, and their placements with them (cells that still
// refer to them show nothing). Counts are bounded too, so a flood of tiny pictures cannot
// grow the bookkeeping without end.
class ImageStore {
public:
    static constexpr std::size_t defaultLimitBytes = 128u * 1024 * 1024;
    static constexpr std::size_t maxImages = 16384;
    static constexpr std::size_t maxPlacements = 65536;
    // What each image costs beside its pixels, counted against the limit.
    static constexpr std::size_t imageOverheadBytes = 256;

    explicit ImageStore(std::size_t limitBytes = defaultLimitBytes) : m_limit(limitBytes) {}

    std::size_t limitBytes() const { return m_limit; }
    // A smaller limit evicts at once.
    void setLimitBytes(std::size_t bytes);
    std::size_t usedBytes() const { return m_used; }
    std::size_t imageCount() const { return m_images.size(); }
    std::size_t placementCount() const { return m_placements.size(); }

    // Keeps `image` and returns its id, or 0 when it is empty or larger than the whole limit.
    std::uint32_t addImage(std::shared_ptr<const TerminalImage> image);
    std::shared_ptr<const TerminalImage> image(std::uint32_t id) const;
    // Forgets an image and its placements.
    void removeImage(std::uint32_t id);

    // Returns the placement's id, or 0 when its image is gone or its box is empty.
    std::uint32_t addPlacement(const ImagePlacement &placement);
    const ImagePlacement *placement(std::uint32_t id) const;
    // The placements that show image `id`.
    std::vector<std::uint32_t> placementsOf(std::uint32_t id) const;
    // The virtual placement that placeholder cells naming `image` and `placement` show (with
    // `placement` 0: the one of that picture with the lowest placement number), or none.
    std::uint32_t virtualPlacement(std::uint32_t image, std::uint32_t placement) const;
    void removePlacement(std::uint32_t id);
    // The placement was painted: its image becomes the last one eviction takes.
    void markShown(std::uint32_t placementId);
    void clear();

private:
    struct Entry {
        std::shared_ptr<const TerminalImage> image;
        std::size_t cost = 0;
        std::list<std::uint32_t>::iterator recency;
        std::set<std::uint32_t> placements;
    };
    void erasePlacement(std::map<std::uint32_t, ImagePlacement>::iterator it);
    void forgetVirtual(const ImagePlacement &placement, std::uint32_t id);
    void evictUntil(std::size_t room);
    void erase(std::unordered_map<std::uint32_t, Entry>::iterator it);

    std::size_t m_limit;
    std::size_t m_used = 0;
    std::uint32_t m_nextImage = 1;
    std::uint32_t m_nextPlacement = 1;
    std::unordered_map<std::uint32_t, Entry> m_images;
    std::list<std::uint32_t> m_recency;  // least recently shown first
    std::map<std::uint32_t, ImagePlacement> m_placements;  // oldest first
    // Virtual placements by the picture and placement numbers placeholder cells carry.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> m_virtual;
};

}  // namespace terminal
