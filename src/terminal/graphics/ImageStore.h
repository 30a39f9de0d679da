#pragma once

#include "graphics/TerminalImage.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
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
    // What each image (and each further animation frame) costs beside its pixels, counted
    // against the limit.
    static constexpr std::size_t imageOverheadBytes = 256;
    // Animation frames one picture may have (the picture itself is frame 1); their pixels
    // count against the same limit.
    static constexpr int maxFrames = 1024;
    static constexpr int defaultFrameGapMs = 40;
    // However short the gaps a program asks for, frames change at most this often.
    static constexpr int minFrameGapMs = 10;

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

    // ---- Animation ----
    // Frame numbers are 1-based; frame 1 is the picture itself. The frame on show is what
    // image() returns. A gap below zero makes a frame one the animation passes over.
    int frameCount(std::uint32_t id) const;
    std::shared_ptr<const TerminalImage> frame(std::uint32_t id, int number) const;
    enum class FrameEdit { Done, NoImage, NoFrame, TooLarge };
    // Replaces frame `number`, or adds it after the last when it is frameCount() + 1. The
    // frame has the picture's size; `gap` (milliseconds) when given. Adding may evict other
    // pictures, never this one: past the limit or maxFrames the edit is refused.
    FrameEdit setFrame(std::uint32_t id, int number, std::shared_ptr<const TerminalImage> frame,
                       std::optional<int> gap);
    FrameEdit setFrameGap(std::uint32_t id, int number, int gap);
    // Whether setFrame() would add one more frame to picture `id` (making room among the
    // other pictures if need be).
    bool frameFits(std::uint32_t id) const;
    // Frame `number` becomes frame `from`'s pixels, shared until either is edited.
    FrameEdit shareFrame(std::uint32_t id, int number, int from);
    // Frame `number` to edit in place (copied first when anyone else holds it), or nullptr.
    // Its size stays; callers change pixels only.
    TerminalImage *editableFrame(std::uint32_t id, int number);
    // Takes frame `number` out; the frames after it move up, and the frame on show stays on
    // show (when it is the one taken, the next takes its place). A picture keeps at least
    // one frame: the only one is never taken.
    FrameEdit removeFrame(std::uint32_t id, int number);
    enum class Animation { Stopped, Loading, Running };
    // Any of: the state (Loading stops at the last frame until more come; Running loops),
    // the frame on show, and the loops (0 for endless, otherwise how many times it restarts).
    FrameEdit animate(std::uint32_t id, std::optional<Animation> state, std::optional<int> current,
                      std::optional<int> loops);
    // The animation clock is the view's (milliseconds of a steady clock): it asks when the
    // next frame is due, and moves the animations on when its timer fires. The store keeps
    // no timer of its own.
    bool hasRunningAnimation() const { return !m_running.empty(); }
    std::optional<std::int64_t> nextFrameDue() const;
    // Shows the next frame of every running animation whose frame is due at `now`; true
    // when any frame on show changed.
    bool advanceAnimations(std::int64_t now);

private:
    struct Frame {
        std::shared_ptr<const TerminalImage> image;
        int gap = defaultFrameGapMs;
    };
    struct Entry {
        std::vector<Frame> frames;  // frame 1 first
        std::size_t current = 0;    // the frame on show
        Animation animation = Animation::Stopped;
        int loopsLeft = -1;            // -1: endless
        std::int64_t shownAt = -1;     // when the frame on show came up (-1: not yet timed)
        std::size_t cost = 0;
        std::list<std::uint32_t>::iterator recency;
        std::set<std::uint32_t> placements;
    };
    void erasePlacement(std::map<std::uint32_t, ImagePlacement>::iterator it);
    void forgetVirtual(const ImagePlacement &placement, std::uint32_t id);
    void evictUntil(std::size_t room);
    void erase(std::unordered_map<std::uint32_t, Entry>::iterator it);
    static std::int64_t gapOf(const Entry &entry);
    void show(Entry &entry, std::size_t frame);

    std::size_t m_limit;
    std::size_t m_used = 0;
    std::uint32_t m_nextImage = 1;
    std::uint32_t m_nextPlacement = 1;
    std::unordered_map<std::uint32_t, Entry> m_images;
    std::list<std::uint32_t> m_recency;  // least recently shown first
    std::map<std::uint32_t, ImagePlacement> m_placements;  // oldest first
    // Virtual placements by the picture and placement numbers placeholder cells carry.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> m_virtual;
    std::set<std::uint32_t> m_running;  // pictures whose animation runs
};

}  // namespace terminal
