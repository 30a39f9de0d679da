// The kitty graphics protocol (APC G): transmission (direct only, in chunks, RGB, RGBA or
// PNG, zlib-compressed or not), placement, deletion and queries, with the protocol's replies.
#include "emulator/TerminalEmulator.h"

#include "core/Geometry.h"
#include "graphics/ImageDecoding.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace terminal {

namespace {

// A transmission may hold this many bytes of pixels (and no more than the cache limit).
constexpr std::size_t maxKittyBytes = 64u * 1024 * 1024;

// A virtual placement's box spans at most this many cells a side (the placeholder marks
// name fewer rows and columns than that).
constexpr int maxVirtualCells = 1000;

// Whether a command may read or renumber the frames queued compositions draw onto (a frame
// drawn from data or from another frame, frames deleted): it waits for them. The others
// (placing, animating, querying, new pictures, placements or whole pictures deleted) go on
// meanwhile; a picture replaced or deleted takes its queued compositions with it.
bool readsQueuedFrames(const KittyGraphicsCommand &command)
{
    return command.action == 'f' || (command.action == 'd' && (command.deleteWhat == 'f' || command.deleteWhat == 'F'));
}

}  // namespace

// A payload that does not parse as a graphics command is dropped before any state changes.
// Otherwise it waits for queued frames if need be, then either feeds the upload in progress or
// starts something new. A pending upload takes the next graphics command as its next chunk,
// whatever action that command names.
void TerminalEmulator::apcDispatch(std::string_view payload)
{
    KittyGraphicsCommand command;
    if (!KittyGraphicsCommand::parse(payload, command))
        return;
    m_repeatable = false;
    // During an upload the first chunk's command decides, because later chunks need not repeat the
    // action. The lambda owns a copy of the payload, since the view may be gone when it runs, and
    // dispatches again from the start; so nothing of the upload may change before this return.
    if (!m_kitty.edits.empty() && readsQueuedFrames(m_kitty.upload ? m_kitty.upload->command : command)) {
        afterQueuedFrameEdits([this, payload = std::string(payload)] { apcDispatch(payload); });
        return;
    }
    const std::size_t limit = std::min(maxKittyBytes, m_images.limitBytes());
    if (m_kitty.upload) {
        // A further chunk: only m (and q) count in it. Each chunk is base64 of its own.
        KittyGraphicsState::Upload &upload = *m_kitty.upload;
        // A later chunk may change how much is answered; the value given last holds for the reply
        // to the whole transmission.
        if (command.quietGiven)
            upload.command.quiet = command.quiet;
        appendKittyChunk(upload, command.payload, limit);
        if (command.more)
            return;
        // The upload is moved out and cleared before the outcome is handled, so the next command
        // starts afresh whether this one succeeded or not. The upload reference dangles after the
        // reset; only finished may be used from there.
        KittyGraphicsState::Upload finished = std::move(upload);
        m_kitty.upload.reset();
        // Failures noted in earlier chunks are reported here, once, after the last chunk. At most
        // one of the two flags is set, because appendKittyChunk does nothing more after either.
        if (finished.tooLarge)
            kittyRefuse(finished.command, "EFBIG:image too large");
        else if (finished.badBase64)
            kittyRefuse(finished.command, "EINVAL:payload is not base64");
        else
            kittyTransmit(finished.command, std::move(finished.data));
        return;
    }
    switch (command.action) {
    case 't':
    case 'T':
    case 'q':
    case 'f':
        if (command.medium != 'd') {
            // A terminal must not read files or shared memory a program names.
            kittyReply(command, "EINVAL:only direct transmission is allowed");
            return;
        }
        if (command.more) {
            KittyGraphicsState::Upload upload;
            upload.command = command;
            // The kept command outlives this call, so it holds no payload; the bytes go into the
            // upload's data, taken from the local command, which still has its own.
            upload.command.payload = {};
            appendKittyChunk(upload, command.payload, limit);
            m_kitty.upload = std::move(upload);
            return;
        }
        // A transmission in one command takes the same path as a chunked one, as a list with a
        // single piece.
        if (std::optional<std::string> data = ImageDecoding::fromBase64(command.payload))
            kittyTransmit(command, {std::move(*data)});
        else
            kittyRefuse(command, "EINVAL:payload is not base64");
        return;
    case 'p':
        // Zero for the stored image makes kittyPut look the picture up by the command's id or
        // number.
        kittyPut(command, 0);
        return;
    case 'd':
        kittyDelete(command);
        return;
    case 'a':
        kittyAnimate(command);
        return;
    case 'c':
        kittyCompose(command);
        return;
    default:
        return;
    }
}

void TerminalEmulator::kittyReply(const KittyGraphicsCommand &command, std::string_view message)
{
    const bool ok = message == "OK";
    // Without an id or a number the program could not tell what the answer is about, so none is
    // sent. Quiet 1 suppresses only OK, quiet 2 and above the errors too.
    if ((command.id == 0 && command.number == 0) || command.quiet >= 2 || (ok && command.quiet == 1))
        return;
    // An id of 5 with placement 2 and no number gives i=5,p=2 before the semicolon. The placement
    // can always start with a comma, because the check above ensures that an id or number precedes
    // it.
    std::string keys;
    if (command.id)
        keys = "i=" + std::to_string(command.id);
    if (command.number)
        keys += (keys.empty() ? "I=" : ",I=") + std::to_string(command.number);
    if (command.placement)
        keys += ",p=" + std::to_string(command.placement);
    const std::string answer = "\x1B_G" + keys + ';' + std::string(message) + "\x1B\\";
    // A graphics reply handler, where one is set, gets the answer instead of the ordinary reply
    // path.
    if (m_graphicsReply)
        m_graphicsReply(answer);
    else
        reply(answer);
}

// A picture that could not be kept: the program hears why, and where it asked to show the
// picture the user sees a notice in its place.
void TerminalEmulator::kittyRefuse(const KittyGraphicsCommand &command, std::string_view message, bool unsupportedFormat)
{
    kittyReply(command, message);
    // Only T asked to show the picture at once; the other actions get the reply alone and leave
    // the screen as it is.
    if (command.action == 'T')
        printNotice(unsupportedFormat ? m_pictureNotices.unsupportedFormat : m_pictureNotices.unreadable);
}

void TerminalEmulator::appendKittyChunk(KittyGraphicsState::Upload &upload, std::string_view base64,
                                        std::size_t limit)
{
    // After a failure the remaining chunks are swallowed. The upload stays pending until its last
    // chunk, so that they are not taken for new commands.
    if (upload.tooLarge || upload.badBase64)
        return;
    // Four base64 characters hold at most three bytes, so 4096 characters count as 3072. Testing
    // this before decoding keeps a chunk over the limit from being decoded at all; the size added
    // below is the exact one.
    if (upload.size + base64.size() / 4 * 3 > limit) {
        upload.tooLarge = true;
        upload.data = {};
        return;
    }
    if (std::optional<std::string> piece = ImageDecoding::fromBase64(base64)) {
        upload.size += piece->size();
        // The pieces stay separate here and are joined in the deferred work, which spares this
        // path from copying a growing buffer.
        upload.data.push_back(std::move(*piece));
    } else {
        upload.badBase64 = true;
    }
}

namespace {

// A transmission's pixels decoded from its bytes: zlib, then PNG or raw RGB(A) data.
KittyPixels decodeKittyPixels(const KittyGraphicsCommand &command, std::string bytes, std::size_t limit)
{
    KittyPixels pixels;
    const bool raw = command.format == 24 || command.format == 32;
    // The sides are checked first, so the product is taken only of positive, bounded numbers. Four
    // bytes a pixel are counted for format 24 as well: 4096 by 4096 makes 67108864 bytes, exactly
    // 64 MiB, whichever raw format was sent.
    const bool rawSizeFits = raw && command.width > 0 && command.height > 0 && command.width <= ImageDecoding::maxSide
                             && command.height <= ImageDecoding::maxSide
                             && std::size_t(command.width) * std::size_t(command.height) * 4 <= limit;
    if (command.compression == 'z' && rawSizeFits) {
        // Straight into the picture: a large one is costly enough to make once.
        std::optional<TerminalImage> image =
            ImageDecoding::fromRawInflated(bytes, command.width, command.height, command.format / 8, limit);
        if (!image)
            pixels.error = "EINVAL:zlib data is damaged or too large";
        else if (image->isNull())
            pixels.error = "ENODATA:insufficient image data";
        else
            pixels.image = std::move(*image);
        return pixels;
    }
    // Compressed PNG data comes this way, and so does compressed raw data whose size does not fit.
    // The latter is inflated first, so damaged data is reported as such before the bad size is.
    std::optional<std::string> data = std::move(bytes);
    if (command.compression == 'z') {
        data = ImageDecoding::inflate(*data, limit);
        if (!data) {
            pixels.error = "EINVAL:zlib data is damaged or too large";
            return pixels;
        }
    } else if (command.compression != 0) {
        pixels.error = "EINVAL:unknown compression";
        return pixels;
    }
    if (command.format == 100) {
        ImageDecoding::Decoded decoded = ImageDecoding::fromEncoded(*data, limit, ImageDecoding::EncodedFormats::Png);
        if (decoded.problem != ImageDecoding::DecodeProblem::None) {
            pixels.error = "EBADPNG:not a PNG image or too large";
            pixels.unsupportedFormat = decoded.problem == ImageDecoding::DecodeProblem::UnsupportedFormat;
        }
        // The image is moved even after a problem; that does no harm, because kittyKeep looks at
        // the error first and then ignores the image.
        pixels.image = std::move(decoded.image);
    } else if (raw) {
        if (!rawSizeFits) {
            pixels.error = "EINVAL:bad image size";
            return pixels;
        }
        pixels.image = ImageDecoding::fromRaw(*data, command.width, command.height, command.format / 8);
        if (pixels.image.isNull())
            pixels.error = "ENODATA:insufficient image data";
    } else {
        pixels.error = "EINVAL:unknown format";
        // This flag only chooses which notice kittyRefuse prints for a T command; the reply is the
        // same without it.
        pixels.unsupportedFormat = true;
    }
    return pixels;
}

}  // namespace

// Decoding (the pieces joined first) is done away from the engine lock; what the picture
// becomes, after it.
void TerminalEmulator::kittyTransmit(KittyGraphicsCommand command, std::vector<std::string> pieces)
{
    // An empty list counts as empty too. Only frames take this shortcut; for the other actions
    // empty data goes on to decoding like any other.
    const bool empty =
        std::all_of(pieces.begin(), pieces.end(), [](const std::string &piece) { return piece.empty(); });
    if (command.action == 'f' && empty) {
        kittyFrame(command, TerminalImage {});  // a frame that is its base frame (or background) alone
        return;
    }
    command.payload = {};
    // The decoding step writes the pixels and the finishing step reads them, so both closures
    // share ownership, and the result lives until the later one is done with it.
    auto pixels = std::make_shared<KittyPixels>();
    // The limit is worked out now and captured, so the decoding closure never touches the
    // emulator. It is mutable because it moves the pieces out, and may therefore run only once.
    deferPictureWork(
        [pixels, command, pieces = std::move(pieces), limit = std::min(maxKittyBytes, m_images.limitBytes())]() mutable {
            *pixels = decodeKittyPixels(command, ImageDecoding::joined(std::move(pieces)), limit);
        },
        [this, pixels, command] {
            kittyKeep(command, std::move(*pixels));
            return true;
        });
}

void TerminalEmulator::kittyKeep(KittyGraphicsCommand command, KittyPixels pixels)
{
    // The order matters: errors end every action, queries and frames leave before anything is
    // added to the store, and only t and T get as far as addImage.
    if (!pixels.error.empty()) {
        kittyRefuse(command, pixels.error, pixels.unsupportedFormat);
        return;
    }
    if (command.action == 'q') {
        kittyReply(command, "OK");  // a query only checks; nothing is kept
        return;
    }
    if (command.action == 'f') {
        kittyFrame(command, std::move(pixels.image));
        return;
    }
    // The new picture is stored before the old one under the same id is forgotten. If the store
    // refuses it with 0, the function returns without having touched the id tables.
    const std::uint32_t stored = m_images.addImage(std::make_shared<TerminalImage>(std::move(pixels.image)));
    if (!stored) {
        kittyRefuse(command, "EFBIG:image larger than the image cache");
        return;
    }
    if (command.id == 0 && command.number != 0) {
        // Sent by number: the terminal picks the id and tells it.
        while (m_kitty.images.contains(m_kitty.nextAssignedId) || m_kitty.nextAssignedId == 0)
            ++m_kitty.nextAssignedId;
        command.id = m_kitty.nextAssignedId++;
    }
    if (command.id != 0) {
        // A new picture under an id replaces the old one and its placements.
        if (const auto old = m_kitty.images.find(command.id); old != m_kitty.images.end())
            forgetKittyImage(old->first, true);
        m_kitty.images[command.id] = stored;
        // A number may be used again; it then names the newest picture, while the older one is
        // still reachable by its id.
        if (command.number != 0)
            m_kitty.numbers[command.number] = command.id;
        pruneKittyState();
    }
    // By now the command carries any id assigned above, so the reply tells the program both id and
    // number.
    kittyReply(command, "OK");
    // The stored picture is handed over directly, because one sent without id or number is in no
    // table and could not be looked up.
    if (command.action == 'T')
        kittyPut(command, stored);
}

void TerminalEmulator::kittyPut(const KittyGraphicsCommand &command, std::uint32_t storedImage)
{
    std::uint32_t id = command.id;
    // An id given in the command wins; the number counts only without one. An unknown number
    // leaves the id at 0, which finds nothing below.
    if (id == 0 && command.number != 0) {
        const auto named = m_kitty.numbers.find(command.number);
        id = named == m_kitty.numbers.end() ? 0 : named->second;
    }
    if (storedImage == 0) {
        const auto found = m_kitty.images.find(id);
        storedImage = (id == 0 || found == m_kitty.images.end()) ? 0 : found->second;
    }
    // An id can outlive its picture, since the store may have evicted it while the table still
    // lists it. A null image is therefore an ordinary case here, answered like an unknown id.
    const std::shared_ptr<const TerminalImage> image = m_images.image(storedImage);
    if (!image) {
        kittyReply(command, "ENOENT:no such image");
        return;
    }
    // The part of the picture shown, and the size it is drawn at.
    const int sx = std::clamp(command.sourceX, 0, image->width - 1);
    const int sy = std::clamp(command.sourceY, 0, image->height - 1);
    // The origin was clamped inside the picture, so at least one pixel remains each way and the
    // divisions below never meet zero. In a picture 100 wide, an origin of 80 with a width of 50
    // gives 20.
    const int sw = command.sourceWidth > 0 ? std::min(command.sourceWidth, image->width - sx) : image->width - sx;
    const int sh = command.sourceHeight > 0 ? std::min(command.sourceHeight, image->height - sy) : image->height - sy;
    if (command.virtualPlacement) {
        kittyPutVirtual(command, id, storedImage, {sx, sy, sw, sh});
        return;
    }
    // Zero stands for a side not given, and negative values become zero as well.
    const int columns = std::clamp(command.columns, 0, m_screen.size().columns);
    const int rows = std::clamp(command.rows, 0, TerminalScreen::maxImageRows);
    int tw = sw, th = sh;
    // With both sides given the picture is stretched to fill them, with one the other follows from
    // its shape, and with neither it is drawn pixel for pixel.
    if (columns > 0 && rows > 0) {
        tw = columns * m_cellWidth;
        th = rows * m_cellHeight;
    } else if (columns > 0) {
        tw = columns * m_cellWidth;
        // Ten columns of 8 pixels make 80, so a 200 by 100 source becomes 40 high. The wide type
        // keeps the product from overflowing, and a very flat picture still gets one pixel.
        th = int(std::max<long long>(1, (long long)(tw) * sh / sw));
    } else if (rows > 0) {
        th = rows * m_cellHeight;
        tw = int(std::max<long long>(1, (long long)(th) * sw / sh));
    }
    // The offset shifts the picture only within its first cell.
    const int ox = std::clamp(command.offsetX, 0, m_cellWidth - 1);
    const int oy = std::clamp(command.offsetY, 0, m_cellHeight - 1);
    ImagePlacement placement;
    placement.image = storedImage;
    placement.cellWidth = m_cellWidth;
    placement.cellHeight = m_cellHeight;
    // The offset counts towards the cells needed: 4 plus 80 pixels in cells of 8 take 11 columns,
    // not 10.
    placement.columns = columns > 0 ? columns : std::min(ceilDiv(ox + tw, m_cellWidth), m_screen.size().columns);
    placement.rows = rows > 0 ? rows : std::min(ceilDiv(oy + th, m_cellHeight), TerminalScreen::maxImageRows);
    placement.source = {sx, sy, sw, sh};
    placement.target = {ox, oy, tw, th};
    placement.z = command.z;
    // This must come before the new placement is remembered, because that overwrites the entry by
    // which the old one is found.
    removeMovedKittyPlacement(command, id);
    const std::uint32_t placed = m_images.addPlacement(placement);
    if (!placed)
        return;
    rememberKittyPlacement(placed, {id, command.placement, command.z});
    placeImageCells(placed, placement.columns, placement.rows,
                    command.cursorMovement == 1 ? TerminalScreen::ImageCursor::Unmoved : TerminalScreen::ImageCursor::Right,
                    command.z < 0);
    // For T, kittyKeep has already sent the OK, so answering here too would send it twice.
    if (command.action == 'p')
        kittyReply(command, "OK");
}

// The same image and placement id again moves the placement.
void TerminalEmulator::removeMovedKittyPlacement(const KittyGraphicsCommand &command, std::uint32_t id)
{
    // Placements without a number of their own are not replaced; each put adds another one.
    if (command.placement == 0 || id == 0)
        return;
    if (const auto old = m_kitty.numbered.find({id, command.placement}); old != m_kitty.numbered.end())
        removeKittyPlacements({old->second});
}

// A virtual placement takes no cells and leaves the cursor: it waits for placeholder
// characters that name its picture. The picture keeps its shape, centred in the box of
// columns and rows given (a missing side follows from the picture's shape).
void TerminalEmulator::kittyPutVirtual(const KittyGraphicsCommand &command, std::uint32_t id,
                                       std::uint32_t storedImage, PixelRect source)
{
    if (id == 0) {
        kittyReply(command, "EINVAL:a virtual placement needs an image id");
        return;
    }
    const int cw = m_cellWidth, ch = m_cellHeight;
    int columns = std::clamp(command.columns, 0, maxVirtualCells);
    int rows = std::clamp(command.rows, 0, maxVirtualCells);
    if (columns == 0 && rows == 0) {
        columns = ceilDiv(source.width, cw);
        rows = ceilDiv(source.height, ch);
    } else if (columns == 0) {
        // Four rows of 16 pixels with a 200 by 100 source need 128 pixels of width, which is 16
        // columns of 8. Fractions of a cell are cut off, but one column always remains.
        columns = int(std::clamp<long long>((long long)(rows) * ch * source.width / source.height / cw, 1, maxVirtualCells));
    } else if (rows == 0) {
        rows = int(std::clamp<long long>((long long)(columns) * cw * source.height / source.width / ch, 1, maxVirtualCells));
    }
    columns = std::clamp(columns, 1, maxVirtualCells);
    rows = std::clamp(rows, 1, maxVirtualCells);
    const double boxWidth = double(columns) * cw, boxHeight = double(rows) * ch;
    // The smaller ratio makes the whole picture fit. In a box of 80 by 64, a 200 by 100 source is
    // scaled by 0.4 to 80 by 40, and the target then starts 12 pixels down.
    const double scale = std::min(boxWidth / source.width, boxHeight / source.height);
    const int tw = std::max(1, int(source.width * scale)), th = std::max(1, int(source.height * scale));
    ImagePlacement placement;
    placement.image = storedImage;
    placement.cellWidth = cw;
    placement.cellHeight = ch;
    placement.columns = columns;
    placement.rows = rows;
    placement.source = source;
    placement.target = {int(boxWidth - tw) / 2, int(boxHeight - th) / 2, tw, th};
    placement.isVirtual = true;
    placement.virtualImage = id;
    placement.virtualPlacement = command.placement;
    removeMovedKittyPlacement(command, id);
    // The call above skips placement number 0, so an unnumbered virtual placement is replaced
    // here. The numbers are compared because the lookup may answer with another placement of the
    // same picture, which must stay.
    if (const std::uint32_t old = m_images.virtualPlacement(id, command.placement);
        old && m_images.placement(old)->virtualPlacement == command.placement)
        removeKittyPlacements({old});
    const std::uint32_t placed = m_images.addPlacement(placement);
    if (!placed)
        return;
    rememberKittyPlacement(placed, {id, command.placement, command.z});
    if (command.action == 'p')
        kittyReply(command, "OK");
}

void TerminalEmulator::rememberKittyPlacement(std::uint32_t placed, const KittyGraphicsState::Placement &record)
{
    m_kitty.placements[placed] = record;
    // Each placement gets a record, but only one with both an image id and a number of its own can
    // be found again by that pair.
    if (record.image != 0 && record.placement != 0)
        m_kitty.numbered[{record.image, record.placement}] = placed;
    pruneKittyState();
}

void TerminalEmulator::kittyDelete(const KittyGraphicsCommand &command)
{
    const char what = char(std::tolower(static_cast<unsigned char>(command.deleteWhat)));
    const bool freeImages = std::isupper(static_cast<unsigned char>(command.deleteWhat));
    // Matches are collected first and removed afterwards, because removal erases from the very
    // table that byRecord walks.
    std::set<std::uint32_t> doomed;
    std::set<std::uint32_t> images;  // the program's ids whose pictures may go
    auto byRecord = [&](auto matches) {
        for (const auto &[placed, record] : m_kitty.placements)
            if (matches(record))
                doomed.insert(placed);
    };
    // This finds placements only through cells they hold on the screen, so virtual ones, which
    // take no cells, are never matched; byRecord reaches those as well.
    auto onScreen = [&](auto matches) {
        m_screen.forEachImageCell([&](const ImageFragment &fragment, int row, int column) {
            if (m_kitty.placements.contains(fragment.placement) && matches(row, column, m_kitty.placements[fragment.placement]))
                doomed.insert(fragment.placement);
        });
    };
    const Point cursor = m_screen.cursor();
    const int x = command.sourceX - 1, y = command.sourceY - 1;  // one-based cells
    switch (what) {
    case 'a':
        onScreen([](int, int, const auto &) { return true; });
        break;
    case 'i':
    case 'n': {
        std::uint32_t id = command.id;
        if (what == 'n') {
            const auto named = m_kitty.numbers.find(command.number);
            id = named == m_kitty.numbers.end() ? 0 : named->second;
        }
        if (id == 0)
            return;
        byRecord([&](const auto &record) {
            return record.image == id && (command.placement == 0 || record.placement == command.placement);
        });
        // The id is added even if no placement matched, so the upper-case form can also free a
        // picture that was never placed.
        images.insert(id);
        break;
    }
    case 'c':
        onScreen([&](int row, int column, const auto &) { return row == cursor.row && column == cursor.column; });
        break;
    case 'p':
        onScreen([&](int row, int column, const auto &) { return row == y && column == x; });
        break;
    case 'q':
        onScreen([&](int row, int column, const auto &record) {
            return row == y && column == x && record.z == command.z;
        });
        break;
    case 'x':
        onScreen([&](int, int column, const auto &) { return column == x; });
        break;
    case 'y':
        onScreen([&](int row, int, const auto &) { return row == y; });
        break;
    case 'z':
        byRecord([&](const auto &record) { return record.z == command.z; });
        break;
    case 'f':
        kittyDeleteFrames(command, freeImages);
        return;
    case 'r':
        byRecord([&](const auto &record) {
            return record.image != 0 && int(record.image) >= command.sourceX && int(record.image) <= command.sourceY;
        });
        // Both bounds are inclusive and carried in the source fields. Pictures without placements
        // are collected here too, since the records above cannot name them.
        for (const auto &[id, stored] : m_kitty.images)
            if (int(id) >= command.sourceX && int(id) <= command.sourceY)
                images.insert(id);
        break;
    default:
        return;
    }
    // This has to happen before the removal below, which erases the records that tell each
    // placement's picture.
    for (std::uint32_t placed : doomed)
        images.insert(m_kitty.placements[placed].image);
    removeKittyPlacements(doomed);
    if (!freeImages)
        return;
    // Upper case: pictures no placement shows any more are forgotten too.
    for (std::uint32_t id : images) {
        // Deleting one of two placements keeps the picture, because the other still shows it; only
        // when no record names the id is it forgotten.
        const bool shown = std::any_of(m_kitty.placements.begin(), m_kitty.placements.end(),
                                       [id](const auto &entry) { return entry.second.image == id; });
        if (id != 0 && !shown)
            forgetKittyImage(id, false);
    }
}

void TerminalEmulator::removeKittyPlacements(const std::set<std::uint32_t> &placements)
{
    if (placements.empty())
        return;
    // Virtual placements hold no cells, so a set of only those spares the walk over the screen. A
    // placement the store has already dropped counts as not virtual, so that cells it may have
    // left are erased.
    const bool virtualOnly = std::all_of(placements.begin(), placements.end(), [this](std::uint32_t placed) {
        const ImagePlacement *placement = m_images.placement(placed);
        return placement && placement->isVirtual;
    });
    if (!virtualOnly)
        m_screen.eraseImages([&](const ImageFragment &fragment, int, int) { return placements.contains(fragment.placement); });
    for (std::uint32_t placed : placements) {
        m_images.removePlacement(placed);
        const auto record = m_kitty.placements.find(placed);
        if (record == m_kitty.placements.end())
            continue;
        const auto numbered = m_kitty.numbered.find({record->second.image, record->second.placement});
        // The pair may by now point to a newer placement, whose entry must survive the removal of
        // this one.
        if (numbered != m_kitty.numbered.end() && numbered->second == placed)
            m_kitty.numbered.erase(numbered);
        m_kitty.placements.erase(record);
    }
}

// The id is passed by value because callers may hand in the key of the very table entry that is
// erased here. An unknown id does nothing.
void TerminalEmulator::forgetKittyImage(std::uint32_t id, bool withPlacements)
{
    const auto found = m_kitty.images.find(id);
    if (found == m_kitty.images.end())
        return;
    if (withPlacements) {
        const std::vector<std::uint32_t> placed = m_images.placementsOf(found->second);
        // Placements go first, while the store can still list them by their picture.
        removeKittyPlacements(std::set<std::uint32_t>(placed.begin(), placed.end()));
    }
    m_images.removeImage(found->second);
    m_kitty.images.erase(found);
    std::erase_if(m_kitty.numbers, [id](const auto &entry) { return entry.second == id; });
}

// Ids whose pictures the store evicted, and placements it dropped, are forgotten once the
// tables grow to twice what the store can hold, so they stay bounded too (and a flood does
// not sweep them at every command).
void TerminalEmulator::pruneKittyState()
{
    if (m_kitty.images.size() > 2 * ImageStore::maxImages) {
        // Pictures are swept before numbers, because a number is dropped when its id is no longer
        // in the table just cleaned. Placements and their numbered pairs below follow the same
        // order.
        std::erase_if(m_kitty.images, [this](const auto &entry) { return !m_images.image(entry.second); });
        std::erase_if(m_kitty.numbers, [this](const auto &entry) { return !m_kitty.images.contains(entry.second); });
    }
    if (m_kitty.placements.size() > 2 * ImageStore::maxPlacements) {
        std::erase_if(m_kitty.placements, [this](const auto &entry) { return !m_images.placement(entry.first); });
        std::erase_if(m_kitty.numbered, [this](const auto &entry) { return !m_kitty.placements.contains(entry.second); });
    }
}

void TerminalEmulator::resetKittyGraphics()
{
    // Each call erases the entry it is given, so the loop ends; the first entry is fetched anew
    // each time because the erased one's iterator is no longer valid.
    while (!m_kitty.images.empty())
        forgetKittyImage(m_kitty.images.begin()->first, true);
    // This also drops an unfinished upload and the queued edits list, and starts the assigned ids
    // over.
    m_kitty = KittyGraphicsState {};
}

}  // namespace terminal
