/*
 * Keeps pictures, their animation frames and their placements under numeric ids, within a byte
 * limit and caps on their numbers. Adding a picture, showing it or setting one of its frames moves
 * it to the back of a recency list; when room is needed, the picture at the front goes, along with
 * its placements. m_used is the sum of the entries' costs, and an id in m_recency or m_running
 * must have its entry in m_images, so single pictures are removed through erase(). For animation,
 * nextFrameDue() tells when advanceAnimations() next has work, both on the caller's clock.
 */
#include "graphics/ImageStore.h"

#include <algorithm>
#include <iterator>

namespace terminal {

namespace {

// The next free id; after four billion the ids come round, skipping 0 and those in use.
template<typename Map>
std::uint32_t nextId(std::uint32_t &next, const Map &used)
{
    // 0 is kept free because addImage and addPlacement return it for failure. The loop ends
    // because the caps on both maps leave ids unused.
    while (next == 0 || used.contains(next))
        ++next;
    return next++;
}

}  // namespace

void ImageStore::setLimitBytes(std::size_t bytes)
{
    m_limit = bytes;
    // Lowering the limit takes effect at once: the least recently used pictures go until the rest
    // fit.
    evictUntil(0);
}

std::uint32_t ImageStore::addImage(std::shared_ptr<const TerminalImage> image)
{
    if (!image || image->isNull())
        return 0;
    const std::size_t cost = image->byteSize() + imageOverheadBytes;
    // Checked before evicting, so a picture that could never fit does not empty the store first.
    if (cost > m_limit)
        return 0;
    evictUntil(cost);
    // Small pictures can reach the count cap while well under the byte limit, so it needs its own
    // loop.
    while (m_images.size() >= maxImages && !m_recency.empty())
        erase(m_images.find(m_recency.front()));
    const std::uint32_t id = nextId(m_nextImage, m_images);
    m_recency.push_back(id);
    Entry entry;
    entry.frames.push_back({std::move(image), defaultFrameGapMs});
    entry.cost = cost;
    // The entry keeps its own position in the list, so markShown, setFrame and erase reach it
    // without a search.
    entry.recency = std::prev(m_recency.end());
    m_images.emplace(id, std::move(entry));
    m_used += cost;
    return id;
}

std::shared_ptr<const TerminalImage> ImageStore::image(std::uint32_t id) const
{
    // Gives the frame now on show, which for an animated picture changes as advanceAnimations
    // runs.
    const auto it = m_images.find(id);
    return it == m_images.end() ? nullptr : it->second.frames[it->second.current].image;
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
    // The map is ordered by id, so its first entry is the lowest id, which is the oldest placement
    // until the ids come round.
    if (m_placements.size() >= maxPlacements)
        erasePlacement(m_placements.begin());
    const std::uint32_t id = nextId(m_nextPlacement, m_placements);
    if (placement.isVirtual) {
        // One virtual placement per picture and placement number: a new one replaces it.
        const auto key = std::pair(placement.virtualImage, placement.virtualPlacement);
        // Removing the old placement also drops its m_virtual entry, so the key is written only
        // afterwards.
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
    // `image` is matched against virtualImage, not against the store's own picture id. Placement 0
    // sorts before the others, so with keys (7,2) and (7,5) a search for (7,0) finds (7,2). A
    // search for (7,3) lands on (7,5) and is refused, since 3 was asked for by number.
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
    // Must come before the erase below, which destroys the placement whose key is read here.
    forgetVirtual(it->second, it->first);
    m_placements.erase(it);
}

void ImageStore::forgetVirtual(const ImagePlacement &placement, std::uint32_t id)
{
    if (!placement.isVirtual)
        return;
    const auto found = m_virtual.find(std::pair(placement.virtualImage, placement.virtualPlacement));
    // The key may belong to another placement by now; only the one that holds it may clear it.
    if (found != m_virtual.end() && found->second == id)
        m_virtual.erase(found);
}

void ImageStore::markShown(std::uint32_t placementId)
{
    const ImagePlacement *shown = placement(placementId);
    if (!shown)
        return;
    const auto it = m_images.find(shown->image);
    // Splicing moves the list node itself, so the stored recency iterator stays valid.
    if (it != m_images.end())
        m_recency.splice(m_recency.end(), m_recency, it->second.recency);
}

void ImageStore::clear()
{
    // The id counters are not reset, so an id handed out before the clear is not given out again
    // straight away and cannot soon name a different picture.
    m_images.clear();
    m_recency.clear();
    m_placements.clear();
    m_virtual.clear();
    m_running.clear();
    m_used = 0;
}

void ImageStore::evictUntil(std::size_t room)
{
    // Stops at an empty list even if `room` still does not fit, so callers compare the cost with
    // the limit themselves.
    while (!m_recency.empty() && m_used + room > m_limit)
        erase(m_images.find(m_recency.front()));
}

void ImageStore::erase(std::unordered_map<std::uint32_t, Entry>::iterator it)
{
    m_used -= it->second.cost;
    m_recency.erase(it->second.recency);
    m_running.erase(it->first);
    // Does not call erasePlacement, which would remove ids from this very set while the loop walks
    // it.
    for (std::uint32_t placement : it->second.placements) {
        if (const auto found = m_placements.find(placement); found != m_placements.end()) {
            forgetVirtual(found->second, placement);
            m_placements.erase(found);
        }
    }
    // Last, because the steps above still read the id, cost and placements through the iterator.
    m_images.erase(it);
}

// ---- Animation ----

int ImageStore::frameCount(std::uint32_t id) const
{
    const auto it = m_images.find(id);
    return it == m_images.end() ? 0 : int(it->second.frames.size());
}

std::shared_ptr<const TerminalImage> ImageStore::frame(std::uint32_t id, int number) const
{
    const auto it = m_images.find(id);
    if (it == m_images.end() || number < 1 || number > int(it->second.frames.size()))
        return nullptr;
    return it->second.frames[std::size_t(number - 1)].image;
}

// Replaces frame `number`, counted from 1, or appends when it is one past the last. A new frame
// must have the first frame's size. Without a gap, a replaced frame keeps its own and an appended
// one gets the default.
ImageStore::FrameEdit ImageStore::setFrame(std::uint32_t id, int number, std::shared_ptr<const TerminalImage> frame,
                                           std::optional<int> gap)
{
    auto it = m_images.find(id);
    if (it == m_images.end())
        return FrameEdit::NoImage;
    Entry &entry = it->second;
    const int count = int(entry.frames.size());
    if (number < 1 || number > count + 1)
        return FrameEdit::NoFrame;
    const TerminalImage &root = *entry.frames.front().image;
    if (!frame || frame->width != root.width || frame->height != root.height)
        return FrameEdit::NoFrame;
    const bool adding = number == count + 1;
    if (adding && count >= maxFrames)
        return FrameEdit::TooLarge;
    // What the frame occupies now and what it will occupy. With 90 used, a limit of 100, 20 before
    // and 35 after, the total would be 105, so another picture has to go.
    const std::size_t before = adding ? 0 : entry.frames[std::size_t(number - 1)].image->byteSize() + imageOverheadBytes;
    const std::size_t after = frame->byteSize() + imageOverheadBytes;
    // The picture being edited is the most recent one: others make room, never it.
    m_recency.splice(m_recency.end(), m_recency, entry.recency);
    // With the edited picture at the back, finding it at the front means that no other is left to
    // evict.
    while (m_used - before + after > m_limit && m_recency.front() != id)
        erase(m_images.find(m_recency.front()));
    if (m_used - before + after > m_limit)
        return FrameEdit::TooLarge;
    it = m_images.find(id);
    Entry &kept = it->second;
    m_used = m_used - before + after;
    kept.cost = kept.cost - before + after;
    if (adding) {
        kept.frames.push_back({std::move(frame), gap.value_or(defaultFrameGapMs)});
    } else {
        Frame &edited = kept.frames[std::size_t(number - 1)];
        edited.image = std::move(frame);
        if (gap)
            edited.gap = *gap;
    }
    return FrameEdit::Done;
}

bool ImageStore::frameFits(std::uint32_t id) const
{
    const auto it = m_images.find(id);
    if (it == m_images.end() || int(it->second.frames.size()) >= maxFrames)
        return false;
    // Leaves m_used out on purpose: setFrame may evict all other pictures, so only this one's cost
    // counts. The first frame stands for the new one because their sizes must match.
    return it->second.cost + it->second.frames.front().image->byteSize() + imageOverheadBytes <= m_limit;
}

ImageStore::FrameEdit ImageStore::shareFrame(std::uint32_t id, int number, int from)
{
    const auto it = m_images.find(id);
    if (it == m_images.end())
        return FrameEdit::NoImage;
    std::vector<Frame> &frames = it->second.frames;
    const int count = int(frames.size());
    if (number < 1 || number > count || from < 1 || from > count)
        return FrameEdit::NoFrame;
    // Both frames keep counting against the limit: an edit of either makes them two again.
    frames[std::size_t(number - 1)].image = frames[std::size_t(from - 1)].image;
    return FrameEdit::Done;
}

// The pointer is good only while the frame stays in place: replacing or removing it, or evicting
// the picture, may free the pixels. An edit must keep the picture's size, because costs are worked
// out again from byteSize() when a frame is replaced or removed.
TerminalImage *ImageStore::editableFrame(std::uint32_t id, int number)
{
    const auto it = m_images.find(id);
    if (it == m_images.end() || number < 1 || number > int(it->second.frames.size()))
        return nullptr;
    std::shared_ptr<const TerminalImage> &frame = it->second.frames[std::size_t(number - 1)].image;
    // Copy on write: a frame someone still holds (or another frame shares) stays as they
    // saw it. Every picture the store keeps was made as a mutable TerminalImage.
    if (frame.use_count() != 1)
        frame = std::make_shared<const TerminalImage>(*frame);
    return const_cast<TerminalImage *>(frame.get());
}

ImageStore::FrameEdit ImageStore::removeFrame(std::uint32_t id, int number)
{
    const auto it = m_images.find(id);
    if (it == m_images.end())
        return FrameEdit::NoImage;
    Entry &entry = it->second;
    // The last remaining frame cannot be removed, since other methods read frames.front() and the
    // current frame unchecked.
    if (number < 1 || number > int(entry.frames.size()) || entry.frames.size() == 1)
        return FrameEdit::NoFrame;
    const std::size_t index = std::size_t(number - 1);
    const std::size_t cost = entry.frames[index].image->byteSize() + imageOverheadBytes;
    m_used -= cost;
    entry.cost -= cost;
    // With five frames and index 3 on show, removing index 1 moves `current` to 2, the same
    // picture. Removing index 4 while it is on show leaves four frames, so `current` falls back to
    // 3.
    entry.frames.erase(entry.frames.begin() + std::ptrdiff_t(index));
    // The frame on show stays on show; in its place the one that took it.
    if (entry.current > index || entry.current == entry.frames.size())
        --entry.current;
    // A single frame has nothing to move on to, so it needs no timing.
    if (entry.frames.size() == 1) {
        entry.animation = Animation::Stopped;
        m_running.erase(id);
    }
    return FrameEdit::Done;
}

ImageStore::FrameEdit ImageStore::setFrameGap(std::uint32_t id, int number, int gap)
{
    const auto it = m_images.find(id);
    if (it == m_images.end())
        return FrameEdit::NoImage;
    if (number < 1 || number > int(it->second.frames.size()))
        return FrameEdit::NoFrame;
    // Stored as given: a negative gap makes advanceAnimations pass over the frame, and a small one
    // is raised to the minimum only when timed, in gapOf.
    it->second.frames[std::size_t(number - 1)].gap = gap;
    return FrameEdit::Done;
}

ImageStore::FrameEdit ImageStore::animate(std::uint32_t id, std::optional<Animation> state, std::optional<int> current,
                                          std::optional<int> loops)
{
    const auto it = m_images.find(id);
    if (it == m_images.end())
        return FrameEdit::NoImage;
    Entry &entry = it->second;
    // Checked before anything is changed, so a bad frame number leaves the loops and the state as
    // they were.
    if (current && (*current < 1 || *current > int(entry.frames.size())))
        return FrameEdit::NoFrame;
    if (current)
        show(entry, std::size_t(*current - 1));
    // -1 means without end. A positive count is the number of returns to the start: with 2, the
    // animation goes round twice and stops when it would do so a third time.
    if (loops)
        entry.loopsLeft = *loops <= 0 ? -1 : *loops;
    if (state) {
        entry.animation = *state;
        if (*state == Animation::Stopped) {
            m_running.erase(id);
        } else {
            m_running.insert(id);
            entry.shownAt = -1;  // the clock's next look times the frame on show
        }
    }
    return FrameEdit::Done;
}

std::int64_t ImageStore::gapOf(const Entry &entry)
{
    // The minimum also covers a frame with a negative gap that is on show, which would otherwise
    // be due before it was shown.
    return std::max<std::int64_t>(minFrameGapMs, entry.frames[entry.current].gap);
}

void ImageStore::show(Entry &entry, std::size_t frame)
{
    // Leaves shownAt alone; advanceAnimations sets it before calling this.
    entry.current = frame;
}

std::optional<std::int64_t> ImageStore::nextFrameDue() const
{
    // Stays empty when nothing runs, so the caller needs no timer then.
    std::optional<std::int64_t> due;
    for (std::uint32_t id : m_running) {
        const Entry &entry = m_images.at(id);
        // Not yet timed: due at once (the clock's next look starts its timing).
        const std::int64_t at = entry.shownAt < 0 ? 0 : entry.shownAt + gapOf(entry);
        due = due ? std::min(*due, at) : at;
    }
    return due;
}

bool ImageStore::advanceAnimations(std::int64_t now)
{
    bool changed = false;
    // Collected and erased after the loop, since erasing from m_running here would invalidate the
    // iterator the loop stands on.
    std::vector<std::uint32_t> stopped;
    for (std::uint32_t id : m_running) {
        Entry &entry = m_images.at(id);
        if (entry.shownAt < 0) {
            entry.shownAt = now;
            continue;
        }
        if (now < entry.shownAt + gapOf(entry))
            continue;
        // The next frame that is shown at all; a timer that fired late moves one frame on,
        // never several.
        const std::size_t count = entry.frames.size();
        std::size_t next = entry.current;
        bool wrapped = false;
        // With gaps 40, -1, 40 and index 0 on show, index 1 is passed over and 2 is chosen; from 2
        // it wraps to 0. If all gaps are negative, the search ends back at the current frame after
        // `count` steps.
        for (std::size_t step = 0; step < count; ++step) {
            next = (next + 1) % count;
            wrapped = wrapped || next == 0;
            if (entry.frames[next].gap >= 0)
                break;
        }
        // Set even when the frame stays, so a waiting animation looks again one gap later instead
        // of being due all the time.
        entry.shownAt = now;
        if (wrapped && entry.animation == Animation::Loading)
            continue;  // waits at the last frame for more
        if (wrapped && entry.loopsLeft == 0) {
            // Stops without calling show(), so the last frame stays visible.
            entry.animation = Animation::Stopped;
            stopped.push_back(id);
            continue;
        }
        if (wrapped && entry.loopsLeft > 0)
            --entry.loopsLeft;
        if (next != entry.current) {
            show(entry, next);
            changed = true;
        }
    }
    for (std::uint32_t id : stopped)
        m_running.erase(id);
    // True only when a visible frame changed; starting a timing or stopping an animation does not
    // count.
    return changed;
}

}  // namespace terminal
