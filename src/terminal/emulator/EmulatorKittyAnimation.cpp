// kitty animation frames: frames drawn from transmitted data (new ones, or frames edited in
// place), rectangles composed from one frame onto another, animation control, and frames
// deleted. An edit touches only the rectangle it names, and a large one is done in steps
// with the engine given up between them. A large composition is drawn behind the stream: the
// output after it goes on meanwhile, and compositions that follow it are gathered into it
// (the same one again) or take its place while it waits (onto the same frame: what it would
// have drawn was never seen), so a program that composes faster than it could be drawn costs
// what is drawn, and the output after it (a key's echo, the prompt after Ctrl-C) never waits
// for what is not.
#include "emulator/TerminalEmulator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace terminal {

namespace {

// Compositions queued behind the stream, the one being drawn among them. Past this many, the
// next onto a frame takes the place of one waiting for that frame; with none waiting there,
// the stream waits for them.
constexpr std::size_t maxQueuedEdits = 4;
// Compositions from another frame drawn at once, within the feed's budget; larger ones are
// drawn behind the stream.
constexpr std::size_t smallEditPixels = std::size_t(1) << 16;
// Blending a pixel costs about as much as copying sixteen: budgets and steps count a blended
// pixel as that many.
constexpr std::size_t blendCost = 16;
// Blends of one composition gathered into one. Past a few dozen, any alpha but 0 is opaque.
constexpr int maxRepeats = 1 << 16;

// The alpha of one blend that amounts to `repeats` blends of a pixel of each alpha over the
// same place: the part of what lies beneath that shows through is (1 - alpha) to that power,
// and a colour blended over itself stays that colour.
std::array<std::uint8_t, 256> repeatedAlphas(int repeats)
{
    std::array<std::uint8_t, 256> alphas {};
    for (int alpha = 0; alpha < 256; ++alpha)
        alphas[std::size_t(alpha)] =
            std::uint8_t(std::lround(255.0 * (1.0 - std::pow(1.0 - alpha / 255.0, double(repeats)))));
    return alphas;
}

// Draws `width` x `height` pixels of `from` at (fromX, fromY) onto `onto` at (x, y): replacing
// them, or blended by the source's alpha (both straight, not premultiplied), `repeats` times.
void compose(TerminalImage &onto, int x, int y, const TerminalImage &from, int fromX, int fromY, int width,
             int height, bool replace, int repeats)
{
    const std::array<std::uint8_t, 256> alphas = repeatedAlphas(replace ? 1 : repeats);
    for (int row = 0; row < height; ++row) {
        const std::uint32_t *source = from.pixels.data() + std::size_t(fromY + row) * std::size_t(from.width) + fromX;
        std::uint32_t *target = onto.pixels.data() + std::size_t(y + row) * std::size_t(onto.width) + x;
        if (replace) {
            // The rectangles never overlap (a frame onto itself is refused when they would).
            std::copy_n(source, width, target);
            continue;
        }
        for (int column = 0; column < width; ++column) {
            const std::uint32_t s = (source[column] & 0xFFFFFF) | std::uint32_t(alphas[source[column] >> 24]) << 24;
            const std::uint32_t sa = s >> 24;
            if (sa == 255) {
                target[column] = s;
                continue;
            }
            if (sa == 0)
                continue;
            const std::uint32_t d = target[column];
            const std::uint32_t da = d >> 24;
            const std::uint32_t outA = sa + da * (255 - sa) / 255;
            if (outA == 0) {
                target[column] = 0;
                continue;
            }
            auto channel = [&](int shift) {
                const std::uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                return ((sc * sa * 255 + dc * da * (255 - sa)) / (outA * 255)) & 0xFF;
            };
            target[column] = outA << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
        }
    }
}

enum class EditStep { Drawn, More, Gone };

// Draws the next rows of `edit`, about `pixels` of them (at least one row).
EditStep drawEditRows(ImageStore &images, KittyFrameEdit &edit, std::size_t pixels)
{
    TerminalImage *target = images.editableFrame(edit.stored, edit.frame);
    std::shared_ptr<const TerminalImage> held = edit.source;
    if (!held && edit.sourceFrame != edit.frame)
        held = images.frame(edit.stored, edit.sourceFrame);
    const TerminalImage *source = held ? held.get() : target;
    if (!target || !source)
        return EditStep::Gone;  // the picture left the cache meanwhile
    const int left = edit.height - edit.rowsDone;
    if (!edit.replace)
        pixels /= blendCost;
    const int rows = int(std::clamp<std::size_t>(pixels / std::size_t(std::max(1, edit.width)), 1,
                                                 std::size_t(std::max(1, left))));
    if (left > 0)
        compose(*target, edit.x, edit.y + edit.rowsDone, *source, edit.fromX, edit.fromY + edit.rowsDone, edit.width,
                std::min(rows, left), edit.replace, edit.repeats);
    edit.rowsDone += rows;
    return edit.rowsDone < edit.height ? EditStep::More : EditStep::Drawn;
}

bool sameEdit(const KittyFrameEdit &a, const KittyFrameEdit &b)
{
    return a.stored == b.stored && a.frame == b.frame && a.x == b.x && a.y == b.y && a.source == b.source
        && a.sourceFrame == b.sourceFrame && a.fromX == b.fromX && a.fromY == b.fromY && a.width == b.width
        && a.height == b.height && a.replace == b.replace;
}

// Whether `edit` draws over every pixel `queued` would draw.
bool covers(const KittyFrameEdit &edit, const KittyFrameEdit &queued)
{
    return edit.stored == queued.stored && edit.frame == queued.frame && queued.x >= edit.x && queued.y >= edit.y
        && queued.x + queued.width <= edit.x + edit.width && queued.y + queued.height <= edit.y + edit.height;
}

// Whether `edit` reads pixels `queued` draws: a frame composed onto itself is read as the
// compositions queued before it leave it.
bool readsWhatItDraws(const KittyFrameEdit &edit, const KittyFrameEdit &queued)
{
    return !edit.source && edit.stored == queued.stored && edit.sourceFrame == queued.frame
        && edit.fromX < queued.x + queued.width && queued.x < edit.fromX + edit.width
        && edit.fromY < queued.y + queued.height && queued.y < edit.fromY + edit.height;
}

// Whether `edit` makes `queued` void: it replaces every pixel `queued` would draw, or draws over
// them all before any of them was drawn (no one saw what `queued` would have drawn).
bool voids(const KittyFrameEdit &edit, const KittyFrameEdit &queued)
{
    return covers(edit, queued) && (edit.replace || queued.rowsDone == 0);
}

}  // namespace

std::uint32_t TerminalEmulator::kittyImageId(const KittyGraphicsCommand &command) const
{
    if (command.id != 0 || command.number == 0)
        return command.id;
    const auto named = m_kitty.numbers.find(command.number);
    return named == m_kitty.numbers.end() ? 0 : named->second;
}

std::uint32_t TerminalEmulator::kittyStoredImage(const KittyGraphicsCommand &command) const
{
    const std::uint32_t id = kittyImageId(command);
    const auto found = m_kitty.images.find(id);
    return id == 0 || found == m_kitty.images.end() ? 0 : found->second;
}

void TerminalEmulator::kittyFrameReply(const KittyGraphicsCommand &command, ImageStore::FrameEdit result)
{
    switch (result) {
    case ImageStore::FrameEdit::Done:
        kittyReply(command, "OK");
        break;
    case ImageStore::FrameEdit::NoImage:
        kittyReply(command, "ENOENT:no such image");
        break;
    case ImageStore::FrameEdit::NoFrame:
        kittyReply(command, "ENOENT:no such frame");
        break;
    case ImageStore::FrameEdit::TooLarge:
        kittyReply(command, "EFBIG:frames past the image cache");
        break;
    }
}

void TerminalEmulator::editKittyFrame(KittyFrameEdit edit, std::function<void(bool)> done)
{
    const std::size_t area = std::size_t(std::max(0, edit.width)) * std::size_t(std::max(0, edit.height))
                             * (edit.replace ? 1 : blendCost);
    auto step = [this, edit = std::move(edit), done](std::size_t pixels) mutable {
        const EditStep result = drawEditRows(m_images, edit, pixels);
        if (result == EditStep::More)
            return false;
        done(result == EditStep::Drawn);
        return true;
    };
    if (takePictureBudget(area)) {
        step(std::numeric_limits<std::size_t>::max());
        return;
    }
    deferPictureWork({}, [step]() mutable { return step(frameEditStepPixels); });
}

bool TerminalEmulator::queueKittyFrameEdit(KittyFrameEdit edit)
{
    std::deque<KittyFrameEdit> &edits = m_kitty.edits;
    if (!edits.empty() && sameEdit(edits.back(), edit)) {
        // The same pixels again, or the same blend once more (before any of it was drawn).
        if (edit.replace)
            return true;
        if (edits.back().rowsDone == 0) {
            edits.back().repeats = std::min(edits.back().repeats + 1, maxRepeats);
            return true;
        }
    }
    // Whether `edit` or a composition queued after `queued` reads what it draws (a frame
    // composed onto itself): it is drawn, else what reads it would come out otherwise.
    const auto readLater = [&](std::deque<KittyFrameEdit>::const_iterator queued) {
        return readsWhatItDraws(edit, *queued)
            || std::any_of(std::next(queued), edits.cend(),
                           [&](const KittyFrameEdit &later) { return readsWhatItDraws(later, *queued); });
    };
    // Pixels drawn over before they were drawn: what would have drawn them never is.
    for (auto queued = edits.cbegin(); queued != edits.cend();)
        queued = voids(edit, *queued) && !readLater(queued) ? edits.erase(queued) : std::next(queued);
    if (edits.size() >= maxQueuedEdits) {
        // note: shed compositions. More come than can be drawn: the oldest one still waiting
        // to be drawn onto this frame gives way (no one saw what it would have drawn). A few
        // compositions in a row are all drawn; a flood of them is drawn as far as there is
        // time, the last one always. One being drawn is finished first, so a frame never shows
        // half of one and half of the next.
        auto waiting = edits.cbegin();
        while (waiting != edits.cend()
               && (waiting->stored != edit.stored || waiting->frame != edit.frame || waiting->rowsDone != 0
                   || readLater(waiting)))
            ++waiting;
        if (waiting == edits.cend())
            return false;
        edits.erase(waiting);
    }
    edits.push_back(std::move(edit));
    return true;
}

bool TerminalEmulator::kittyFrameQueued(std::uint32_t stored, int frame) const
{
    return std::any_of(m_kitty.edits.begin(), m_kitty.edits.end(),
                       [&](const KittyFrameEdit &edit) { return edit.stored == stored && edit.frame == frame; });
}

bool TerminalEmulator::drawQueuedFrameEdits(std::size_t pixels)
{
    std::deque<KittyFrameEdit> &edits = m_kitty.edits;
    if (!edits.empty() && drawEditRows(m_images, edits.front(), pixels) != EditStep::More)
        edits.pop_front();
    return edits.empty();
}

void TerminalEmulator::afterQueuedFrameEdits(std::function<void()> then)
{
    deferPictureWork({}, [this, then = std::move(then)] {
        if (!drawQueuedFrameEdits(frameEditStepPixels))
            return false;
        then();
        return true;
    });
}

// a=f: the data drawn into a frame: frame r when given (it must exist), else a new frame
// after the last, which starts as a copy of frame c or as the background colour Y.
void TerminalEmulator::kittyFrame(const KittyGraphicsCommand &command, TerminalImage data)
{
    const std::uint32_t stored = kittyStoredImage(command);
    // Only the frames' size is read here: a frame held meanwhile would be copied to be edited.
    int rootWidth = 0, rootHeight = 0;
    if (const std::shared_ptr<const TerminalImage> root = m_images.frame(stored, 1)) {
        rootWidth = root->width;
        rootHeight = root->height;
    } else {
        kittyReply(command, "ENOENT:no such image");
        return;
    }
    const int count = m_images.frameCount(stored);
    const int edited = command.rows;
    const int base = edited > 0 ? edited : command.columns;
    if (edited < 0 || edited > count || base < 0 || base > count) {
        kittyReply(command, "ENOENT:no such frame");
        return;
    }
    const int x = std::clamp(command.sourceX, 0, rootWidth), y = std::clamp(command.sourceY, 0, rootHeight);
    const int width = std::min(data.width, rootWidth - x), height = std::min(data.height, rootHeight - y);
    const bool replace = command.offsetX == 1;
    std::optional<int> gap;
    if (command.gapGiven && command.z != 0)
        gap = command.z;
    if (edited > 0) {
        // The data is drawn into the frame itself: only the rectangle it covers changes.
        KittyFrameEdit edit;
        edit.stored = stored;
        edit.frame = edited;
        edit.x = x;
        edit.y = y;
        edit.source = std::make_shared<const TerminalImage>(std::move(data));
        edit.width = width;
        edit.height = height;
        edit.replace = replace;
        editKittyFrame(edit, [this, command, stored, edited, gap](bool found) {
            if (!found)
                kittyReply(command, "ENOENT:no such frame");
            else
                kittyFrameReply(command, gap ? m_images.setFrameGap(stored, edited, *gap) : ImageStore::FrameEdit::Done);
        });
        return;
    }
    // A new frame is a whole picture's pixels: made only when the cache will keep it, and
    // away from the engine when it is large.
    if (!m_images.frameFits(stored)) {
        kittyFrameReply(command, ImageStore::FrameEdit::TooLarge);
        return;
    }
    auto canvas = std::make_shared<TerminalImage>();
    auto build = [canvas, baseFrame = base > 0 ? m_images.frame(stored, base) : nullptr, rootWidth, rootHeight,
                  rgba = command.background, data = std::move(data), x, y, width, height, replace] {
        if (baseFrame) {
            *canvas = *baseFrame;
        } else {
            canvas->width = rootWidth;
            canvas->height = rootHeight;
            canvas->pixels.assign(std::size_t(rootWidth) * std::size_t(rootHeight), (rgba & 0xFF) << 24 | rgba >> 8);
        }
        compose(*canvas, x, y, data, 0, 0, width, height, replace, 1);
    };
    auto keep = [this, command, stored, count, canvas, gap] {
        kittyFrameReply(command, m_images.setFrame(stored, count + 1, canvas, gap));
        return true;
    };
    if (takePictureBudget(std::size_t(rootWidth) * std::size_t(rootHeight))) {
        build();
        keep();
    } else {
        deferPictureWork(std::move(build), std::move(keep));
    }
}

// a=a: s the state (1 stopped, 2 running until the last frame and waiting for more,
// 3 running in a loop), r with z the gap of a frame, c the frame on show, v the loops
// (1 endless, n: n - 1 times round).
void TerminalEmulator::kittyAnimate(const KittyGraphicsCommand &command)
{
    const std::uint32_t stored = kittyStoredImage(command);
    if (!stored) {
        kittyReply(command, "ENOENT:no such image");
        return;
    }
    if (command.rows > 0 && command.gapGiven) {
        if (const auto result = m_images.setFrameGap(stored, command.rows, command.z); result != ImageStore::FrameEdit::Done) {
            kittyFrameReply(command, result);
            return;
        }
    }
    std::optional<ImageStore::Animation> state;
    switch (command.width) {
    case 1: state = ImageStore::Animation::Stopped; break;
    case 2: state = ImageStore::Animation::Loading; break;
    case 3: state = ImageStore::Animation::Running; break;
    default: break;
    }
    std::optional<int> current;
    if (command.columns > 0)
        current = command.columns;
    std::optional<int> loops;
    if (command.height > 0)
        loops = command.height - 1;
    kittyFrameReply(command, m_images.animate(stored, state, current, loops));
}

// a=c: a rectangle of frame c (from X, Y; w x h, the whole frame when not given) drawn onto
// frame r at x, y, blended unless C=1, in place.
void TerminalEmulator::kittyCompose(const KittyGraphicsCommand &command)
{
    const std::uint32_t stored = kittyStoredImage(command);
    if (!stored) {
        kittyReply(command, "ENOENT:no such image");
        return;
    }
    if (!m_images.frame(stored, command.columns) || !m_images.frame(stored, command.rows)) {
        kittyReply(command, "ENOENT:no such frame");
        return;
    }
    // Every frame has the picture's size. Only that is read here: a frame held meanwhile would
    // be copied to be edited.
    const long long frameWidth = m_images.frame(stored, 1)->width, frameHeight = m_images.frame(stored, 1)->height;
    const long long width = command.sourceWidth > 0 ? command.sourceWidth : frameWidth;
    const long long height = command.sourceHeight > 0 ? command.sourceHeight : frameHeight;
    const long long fromX = command.offsetX, fromY = command.offsetY, x = command.sourceX, y = command.sourceY;
    if (fromX < 0 || fromY < 0 || x < 0 || y < 0 || fromX + width > frameWidth || fromY + height > frameHeight
        || x + width > frameWidth || y + height > frameHeight) {
        kittyReply(command, "EINVAL:the rectangle is out of bounds");
        return;
    }
    if (command.columns == command.rows && fromX < x + width && x < fromX + width && fromY < y + height
        && y < fromY + height) {
        kittyReply(command, "EINVAL:the rectangles overlap");
        return;
    }
    const bool ontoItself = command.columns == command.rows;
    if (!ontoItself && kittyFrameQueued(stored, command.columns)) {
        // From a frame queued compositions still draw onto: once they are drawn.
        afterQueuedFrameEdits([this, command] { kittyCompose(command); });
        return;
    }
    KittyFrameEdit edit;
    edit.stored = stored;
    edit.frame = command.rows;
    edit.x = int(x);
    edit.y = int(y);
    edit.sourceFrame = command.columns;
    edit.fromX = int(fromX);
    edit.fromY = int(fromY);
    edit.width = int(width);
    edit.height = int(height);
    edit.replace = command.cursorMovement == 1;
    const auto reply = [this, command](bool found) {
        kittyFrameReply(command, found ? ImageStore::FrameEdit::Done : ImageStore::FrameEdit::NoFrame);
    };
    // A frame onto itself is read as it is when the composition is drawn: compositions queued
    // before it onto that frame are drawn before it.
    if (!ontoItself)
        edit.source = m_images.frame(stored, command.columns);
    if (!ontoItself && edit.replace && width == frameWidth && height == frameHeight) {
        // One whole frame replacing another: they share its pixels until either is edited, and
        // what was queued onto it is never drawn.
        std::erase_if(m_kitty.edits, [&](const KittyFrameEdit &queued) { return covers(edit, queued); });
        kittyFrameReply(command, m_images.shareFrame(stored, command.rows, command.columns));
        return;
    }
    // A small one at once; a large one behind the stream, where the same one again gathers
    // into it and one drawn over it before it was drawn takes its place. It is answered now:
    // nothing the stream does before it is drawn reads its frame, and a picture that leaves
    // the cache meanwhile would have left it drawn too.
    const std::size_t area = std::size_t(width) * std::size_t(height) * (edit.replace ? 1 : blendCost);
    if (m_kitty.edits.empty() && area <= smallEditPixels && area <= m_pictureBudget) {
        editKittyFrame(edit, reply);  // takes its budget
        return;
    }
    if (!queueKittyFrameEdit(std::move(edit))) {
        afterQueuedFrameEdits([this, command] { kittyCompose(command); });
        return;
    }
    reply(true);
}

// a=d with d=f or F: frame r of the picture i (or I) is taken out, or with no r every frame
// after the first, so the picture is still again. A picture keeps its first frame; with F
// taking its only frame forgets the picture, as F frees what it deletes.
void TerminalEmulator::kittyDeleteFrames(const KittyGraphicsCommand &command, bool freeImage)
{
    const std::uint32_t id = kittyImageId(command);
    const std::uint32_t stored = kittyStoredImage(command);
    if (!stored)
        return;
    const int count = m_images.frameCount(stored);
    if (command.rows <= 0) {
        for (int frame = count; frame > 1; --frame)
            m_images.removeFrame(stored, frame);
        return;
    }
    if (command.rows > count)
        return;
    if (count == 1) {
        if (freeImage)
            forgetKittyImage(id, true);
        return;
    }
    m_images.removeFrame(stored, command.rows);
}

}  // namespace terminal
