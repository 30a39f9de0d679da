#pragma once

#include "emulator/InputEncoder.h"
#include "emulator/KittyGraphicsState.h"
#include "emulator/Palette.h"
#include "emulator/TerminalEventSink.h"
#include "emulator/TerminalModes.h"
#include "graphics/ImageDecoding.h"
#include "graphics/ImageStore.h"
#include "graphics/InlineImageArguments.h"
#include "graphics/SixelDecoder.h"
#include "parser/VtHandler.h"
#include "parser/VtParser.h"
#include "screen/TerminalScreen.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// A terminal without a process or a window: feed it a program's output and it keeps the
// screen, answers the program's queries through the reply handler, reports what the host
// must act on through the event sink, and encodes the user's keys, mouse, focus and paste.
// Unknown sequences are ignored without touching the screen.
class TerminalEmulator : private VtHandler {
public:
    explicit TerminalEmulator(Size size, int scrollbackLimit = 10000);
    // Not copyable: the parser refers back to its own emulator.
    TerminalEmulator(const TerminalEmulator &) = delete;
    TerminalEmulator &operator=(const TerminalEmulator &) = delete;

    // Program output; any split of the stream gives the same result. Pictures in it are
    // decoded here and now.
    void feed(std::string_view bytes);
    // The output so far stops inside a sequence, a string or a character (see VtParser).
    bool isInsideSequence() const { return m_parser.isInsideSequence(); }

    // ---- Picture work ----
    // Decoding a picture, or editing a large animation frame, can take far longer than a
    // frame on screen. feedUntilPictureWork() parses output up to such work and stops, taking
    // no more bytes until the work is done: its decoding (takePictureDecoding()) touches
    // nothing but its own data and runs without the engine lock, on any thread; then
    // continuePictureWork(), under the lock, applies it in steps of bounded work. Work may
    // lead to more work: it is done when hasPictureWork() says so. Returns the bytes taken.
    // Large compositions from one animation frame onto another do not stop the stream: they
    // are drawn behind it, in the same steps, while the output after them is parsed (and one
    // the next makes void is never drawn); pictureWorkHoldsOutput() tells whether it waits.
    std::size_t feedUntilPictureWork(std::string_view bytes);
    bool hasPictureWork() const { return m_pictureWork != nullptr || !m_kitty.edits.empty(); }
    bool pictureWorkHoldsOutput() const { return m_pictureWork != nullptr; }
    // The waiting work's decoding, to run without the engine lock; empty when it has none,
    // or it was taken already.
    std::function<void()> takePictureDecoding();
    // One step of the waiting work, once its decoding has run (it is run here when nobody
    // took it); false when the work is not done yet.
    bool continuePictureWork();
    // Whether output may ask for picture work, however it is split: a kitty graphics command
    // (APC), a Sixel picture (DCS) or an inline file (OSC 1337) starts in it, or may start at
    // its end. Few bytes of it may cost more than a screenful of text.
    static bool mayAskForPictureWork(std::string_view bytes);
    void resize(Size size);

    TerminalScreen &screen() { return m_screen; }
    const TerminalScreen &screen() const { return m_screen; }
    const TerminalModes &modes() const { return m_modes; }
    const Palette &palette() const { return m_palette; }
    // The host's colours (from the skin); they also become the live colours.
    void setDefaultPalette(const Palette &palette);

    // Where answers to queries (DA, DSR, DECRQSS, colour queries) go: to the program, never
    // mixed into the user's input path.
    void setReplyHandler(std::function<void(std::string_view)> handler) { m_reply = std::move(handler); }
    // Where answers to picture commands (kitty graphics) go, when set: a host holds them to a
    // stricter rule, as they must reach only the program that asked, which may have ended
    // before its command was parsed. Unset, they go with the others, in order.
    void setGraphicsReplyHandler(std::function<void(std::string_view)> handler)
    {
        m_graphicsReply = std::move(handler);
    }
    void setEventSink(TerminalEventSink *sink) { m_sink = sink ? sink : &m_noSink; }
    // The name and version XTVERSION reports.
    void setVersionText(std::string text) { m_versionText = std::move(text); }

    // The pictures the cells refer to, bounded by the host's image-cache limit.
    ImageStore &images() { return m_images; }
    const ImageStore &images() const { return m_images; }
    void setImageCacheLimit(std::size_t bytes) { m_images.setLimitBytes(bytes); }
    // The size of a cell on screen in pixels: pictures are measured in cells with it, and
    // programs that ask (XTWINOPS 14 and 16, XTSMGRAPHICS) are told it.
    void setCellPixelSize(int width, int height);
    int cellPixelWidth() const { return m_cellWidth; }
    int cellPixelHeight() const { return m_cellHeight; }
    // What is printed in place of a picture file that is not shown: one whose format the
    // terminal does not draw, and one that is damaged or too large. The host gives them in
    // the user's language.
    void setPictureNotices(std::u32string unsupportedFormat, std::u32string unreadable);
    // Whether DA1 announces Sixel graphics (pictures are drawn either way).
    void setSixelReporting(bool on) { m_sixelReporting = on; }
    bool sixelReporting() const { return m_sixelReporting; }

    // The start of the OSC payload by which the shell reports its prompt (the shell's own
    // nonce in it keeps programs from forging it). Where one is parsed, the input modes a
    // program may have set and left behind (keyboard protocol flags, keypad and cursor-key
    // modes, newline mode, what Backspace and Alt send, mouse reporting, bracketed paste,
    // focus events) go back to their defaults, at
    // that point of the stream: the terminal is the shell's again, and what the shell sets
    // for its own line editing after the report stays. Empty: no report is recognised.
    void setPromptReport(std::string payloadStart) { m_promptReport = std::move(payloadStart); }

    const std::string &title() const { return m_title; }
    const std::string &iconTitle() const { return m_iconTitle; }
    const std::string &workingDirectory() const { return m_workingDirectory; }

    // ---- Input encoding, in the modes the program set ----
    void setAltSendsEscape(bool on) { m_altSendsEscape = on; }
    std::string encodeKey(const KeyEvent &event) const;
    std::string encodeMouse(const MouseEvent &event) const;
    std::string encodeFocus(bool focused) const { return InputEncoder::encodeFocus(focused, m_modes); }
    std::string encodePaste(std::string_view text) const { return InputEncoder::encodePaste(text, m_modes); }

private:
    // VtHandler
    void printAscii(std::string_view text) override
    {
        m_repeatable = true;
        m_screen.printAscii(text);
    }
    void print(std::u32string_view text) override
    {
        m_repeatable = true;
        m_screen.print(text);
    }
    std::size_t printUtf8(std::string_view text) override
    {
        const std::size_t taken = m_screen.printUtf8(text);
        if (taken > 0)
            m_repeatable = true;
        return taken;
    }
    void execute(std::uint8_t control) override;
    void escDispatch(const VtSequence &sequence) override;
    void csiDispatch(const VtSequence &sequence) override;
    void cursorPosition(int row, int column) override
    {
        m_screen.moveTo(std::max(row, 1), std::max(column, 1));  // 0 or omitted is 1, as for CUP
        m_repeatable = false;
    }
    void eraseToEndOfLine() override
    {
        m_screen.eraseToEndOfLine();
        m_repeatable = false;
    }
    void oscDispatch(std::string_view payload, bool bellTerminated) override;
    void dcsDispatch(const VtSequence &sequence, std::string_view payload) override;
    bool dcsStart(const VtSequence &sequence) override;
    void dcsData(std::string_view data) override;
    void dcsEnd(bool complete) override;

    // Pictures
    // Stops the stream for picture work: `decode` (may be empty) runs without the engine lock
    // and may touch only what it holds; `apply` (may be empty) runs under it until it returns
    // true, each call a bounded step. The last step may defer more work.
    void deferPictureWork(std::function<void()> decode, std::function<bool()> apply);
    // Pixels of frame editing, and cells of placements, a feed may still do at once; true (and
    // counted) when they fit, else the work is to be done in steps.
    bool takePictureBudget(std::size_t pixels);
    bool takePictureCells(std::size_t cells);
    // Pixels of frame editing in each step of an edit too large to do at once.
    static constexpr std::size_t frameEditStepPixels = std::size_t(1) << 20;
    // Cells a step of a placement fills.
    static constexpr std::size_t cellsPerStep = 16384;
    // A decoded Sixel picture: its pixels, the size its raster attributes declared, its
    // background, and where its last band of sixels began.
    struct SixelPicture {
        std::shared_ptr<const TerminalImage> image;
        int declaredWidth = 0, declaredHeight = 0;
        std::uint32_t background = 0;
        int lastBandTop = 0;
        int bandHeight = 6;
    };
    // Shows it, the cursor after it where DEC terminals and xterm put it.
    void showSixel(SixelPicture picture);
    void graphicsAttribute(const VtSequence &sequence);  // XTSMGRAPHICS
    // The kitty keyboard protocol's flag stack: CSI > u push, CSI < u pop, CSI = u set, CSI ? u query.
    void keyboardFlagsCommand(const VtSequence &sequence);
    void updateKeyboardFlags();
    // Keeps a decoded picture and shows it at the cursor, drawn at the given size in pixels
    // (its own size unless given), over at most the screen's columns; its box takes the
    // backdrop's size too, shown in `backdropColor` under it.
    void showImage(std::shared_ptr<const TerminalImage> image, TerminalScreen::ImageCursor after,
                   std::optional<PixelRect> drawn = std::nullopt, PixelRect backdrop = {}, std::uint32_t backdropColor = 0,
                   std::function<void()> then = {});
    // Fills the placement's box of cells from the cursor: at once within this feed's budget of
    // cells, else row by row in steps (picture work); `then` follows the last row.
    void placeImageCells(std::uint32_t placed, int columns, int rows, TerminalScreen::ImageCursor after, bool underText,
                         std::function<void()> then = {});
    void apcDispatch(std::string_view payload) override;
    std::size_t oscCapacity(std::string_view head) const override;
    void inlineImageCommand(std::string_view arguments);  // OSC 1337
    // Decodes a picture file (its base64 when `base64`) away from the engine, then places it.
    void showInlineImage(std::string_view arguments, std::vector<std::string> pieces, bool base64);
    void placeInlineImage(const InlineImageArguments &arguments, ImageDecoding::Decoded decoded);
    // Prints one of the picture notices at the cursor, as text the program wrote.
    void printNotice(std::u32string_view text);
    void kittyReply(const KittyGraphicsCommand &command, std::string_view message);
    void kittyRefuse(const KittyGraphicsCommand &command, std::string_view message, bool unsupportedFormat = false);
    // Adds a chunk's base64 to a transmission, within `limit` bytes.
    void appendKittyChunk(KittyGraphicsState::Upload &upload, std::string_view base64, std::size_t limit);
    // Decodes transmitted bytes into a picture (away from the engine), then keeps it.
    void kittyTransmit(KittyGraphicsCommand command, std::vector<std::string> pieces);
    // Keeps a decoded transmission: stored (and shown for a=T), as a frame, or only checked.
    void kittyKeep(KittyGraphicsCommand command, KittyPixels pixels);
    // Shows a picture: the stored one given, else the one the command names.
    void kittyPut(const KittyGraphicsCommand &command, std::uint32_t storedImage);
    void kittyPutVirtual(const KittyGraphicsCommand &command, std::uint32_t id, std::uint32_t storedImage,
                         PixelRect source);
    // The program's id of the picture a command names (by i, or by I for the newest with that
    // number), and the store's id of it; 0 when there is none.
    std::uint32_t kittyImageId(const KittyGraphicsCommand &command) const;
    std::uint32_t kittyStoredImage(const KittyGraphicsCommand &command) const;
    void kittyFrame(const KittyGraphicsCommand &command, TerminalImage data);
    // Draws the rectangle, at once when this feed's picture budget allows, else in steps
    // (picture work); `done` follows, told whether the frame was still there.
    void editKittyFrame(KittyFrameEdit edit, std::function<void(bool)> done);
    // Queues a composition to be drawn behind the stream, merged into the last one queued
    // when it is the same again; false when it has to wait for those queued before it.
    bool queueKittyFrameEdit(KittyFrameEdit edit);
    // Whether a queued composition draws onto the frame.
    bool kittyFrameQueued(std::uint32_t stored, int frame) const;
    // Draws up to `pixels` of the queued compositions; true once none is left.
    bool drawQueuedFrameEdits(std::size_t pixels);
    // Stops the stream until the queued compositions are drawn, then runs `then`.
    void afterQueuedFrameEdits(std::function<void()> then);
    void kittyDeleteFrames(const KittyGraphicsCommand &command, bool freeImage);
    void kittyFrameReply(const KittyGraphicsCommand &command, ImageStore::FrameEdit result);
    void kittyAnimate(const KittyGraphicsCommand &command);
    void kittyCompose(const KittyGraphicsCommand &command);
    void rememberKittyPlacement(std::uint32_t placed, const KittyGraphicsState::Placement &record);
    void removeMovedKittyPlacement(const KittyGraphicsCommand &command, std::uint32_t id);
    void kittyDelete(const KittyGraphicsCommand &command);
    void removeKittyPlacements(const std::set<std::uint32_t> &placements);
    void forgetKittyImage(std::uint32_t id, bool withPlacements);
    void pruneKittyState();
    void resetKittyGraphics();

    void reply(std::string_view bytes);
    void selectGraphicRendition(const VtParams &params);
    void setMode(int mode, bool decPrivate, bool enabled);
    int modeState(int mode, bool decPrivate) const;
    void setAlternateScreen(int mode, bool enabled);
    void resetInputModes();
    void saveModes(const VtParams &params);     // XTSAVE
    void restoreModes(const VtParams &params);  // XTRESTORE
    // DECSCUSR's styles 1-6; 0 gives the shape back to the host (its preference applies).
    void setCursorStyle(int style);
    void reportDeviceStatus(const VtSequence &sequence);
    void reportMode(int mode, bool decPrivate);
    void reportVersion();
    void windowOperation(const VtSequence &sequence);
    void requestStatusString(std::string_view request);
    void requestTermcapString(std::string_view request);
    std::string currentRenditionText() const;
    void designateCharset(const VtSequence &sequence);
    void setTitle(std::string_view text, bool window, bool icon);
    void paletteCommand(std::string_view arguments, bool bellTerminated);
    void dynamicColorCommand(int first, std::string_view arguments, bool bellTerminated);
    void resetColors(int command, std::string_view arguments);
    void workingDirectoryCommand(std::string_view url);
    void hyperlinkCommand(std::string_view arguments);
    void clipboardCommand(std::string_view arguments);
    void fullReset();

    TerminalScreen m_screen;
    VtParser m_parser;
    TerminalModes m_modes;
    Palette m_palette;
    Palette m_defaultPalette;
    std::function<void(std::string_view)> m_reply;
    std::function<void(std::string_view)> m_graphicsReply;
    TerminalEventSink m_noSink;
    TerminalEventSink *m_sink = &m_noSink;
    std::string m_versionText = "Tidewell";
    std::string m_title;
    std::string m_iconTitle;
    std::vector<std::pair<std::string, std::string>> m_titleStack;  // window title, icon title
    std::vector<std::pair<int, bool>> m_savedModes;                  // private mode, was set (XTSAVE)
    std::string m_workingDirectory;
    std::string m_promptReport;
    ImageStore m_images;
    std::shared_ptr<SixelDecoder> m_sixel;
    struct PictureWork {
        std::function<void()> decode;
        std::function<bool()> apply;
        // Set once a decoding taken elsewhere has run.
        std::shared_ptr<std::atomic<bool>> decoded = std::make_shared<std::atomic<bool>>(false);
    };
    std::unique_ptr<PictureWork> m_pictureWork;
    std::size_t m_pictureBudget = 0;
    std::size_t m_cellBudget = 0;
    KittyGraphicsState m_kitty;
    // Kitty keyboard flags pushed on the main and the alternate screen, newest last.
    std::array<std::vector<int>, 2> m_keyboardStacks;
    // An inline picture file arriving in parts (OSC 1337 MultipartFile, FilePart, FileEnd).
    struct InlineUpload {
        std::string arguments;
        std::vector<std::string> parts;  // decoded, joined when the file is decoded
        std::size_t size = 0;
    };
    std::optional<InlineUpload> m_inlineUpload;
    struct PictureNotices {
        std::u32string unsupportedFormat = U"[Picture not shown: the terminal does not draw this file format]";
        std::u32string unreadable = U"[Picture not shown: the picture is damaged or too large]";
    };
    PictureNotices m_pictureNotices;
    int m_cellWidth = 8;
    int m_cellHeight = 16;
    bool m_sixelReporting = false;
    bool m_altSendsEscape = true;
    // REP repeats a character only right after it was printed: any control, sequence or
    // string in between (another REP too) leaves nothing to repeat.
    bool m_repeatable = false;
    // Cells REP may still write: it grows with the bytes fed (limits::repeatCellsPerByte)
    // and keeps at most a screenful from earlier output.
    std::int64_t m_repeatBudget = std::numeric_limits<int>::max();
};

}  // namespace terminal
