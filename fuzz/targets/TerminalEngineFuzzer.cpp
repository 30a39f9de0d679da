// The terminal engine (parser, emulator, screen with its scrollback and reflow) fed a
// program's output, cut into reads at points the input chooses, with resizes and scrollback
// changes the input asks for. After every step the cursor must be inside the screen and every
// row's cells well formed (nothing written past where the row says its blank tail starts);
// at the end the screen's and the history's texts must be valid UTF-8; titles and
// directories reported upward must be clean text.
//
// Input: three header bytes (columns, rows, how reads are cut), then the output. Inside it,
// 0xFE followed by two bytes resizes (columns, rows) and 0xFD followed by one byte sets the
// scrollback length; both bytes are invalid in UTF-8, so recorded output keeps its meaning.
#include "emulator/TerminalEmulator.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace terminal;

namespace {

[[noreturn]] void fail(const char *what, int a = 0, int b = 0)
{
    std::fprintf(stderr, "engine inconsistency: %s (%d, %d)\n", what, a, b);
    std::abort();
}

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t value = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            value = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            value = byte & 0x0F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            value = byte & 0x07;
        } else {
            return false;
        }
        if (i + std::size_t(length) > text.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF))
            || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += std::size_t(length);
    }
    return true;
}

bool hasControl(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

// What the engine reports upward must be clean text whatever the program sent.
class CheckingSink : public TerminalEventSink
{
public:
    void titleChanged(const std::string &title) override { checkTitle(title); }
    void iconTitleChanged(const std::string &title) override { checkTitle(title); }
    void workingDirectoryChanged(const std::string &host, const std::string &path) override
    {
        if (!isValidUtf8(host) || !isValidUtf8(path) || hasControl(path))
            fail("working directory not clean text");
    }

private:
    static void checkTitle(const std::string &title)
    {
        if (!isValidUtf8(title) || hasControl(title))
            fail("title not clean text");
        if (title.size() > 4096)
            fail("title not capped", int(title.size()));
    }
};

void checkScreen(const TerminalScreen &screen)
{
    const Size size = screen.size();
    if (size.columns < 1 || size.rows < 1)
        fail("empty screen", size.columns, size.rows);
    const Point cursor = screen.cursor();
    if (cursor.row < 0 || cursor.row >= size.rows || cursor.column < 0 || cursor.column >= size.columns)
        fail("cursor outside the screen", cursor.row, cursor.column);
    for (int r = 0; r < size.rows; ++r) {
        const Row &row = screen.row(r);
        if (row.columns() != size.columns)
            fail("row of the wrong width", r, row.columns());
        for (int c = 0; c < size.columns; ++c) {
            const Cell &cell = row.cells[std::size_t(c)];
            if (cell.isWide() && (c + 1 >= size.columns || !row.cells[std::size_t(c + 1)].isWideSpacer()))
                fail("wide character without its spacer", r, c);
            if (cell.isWideSpacer() && (c == 0 || !row.cells[std::size_t(c - 1)].isWide()))
                fail("spacer without its wide character", r, c);
            if (cell.extra > row.extras.size())
                fail("side record index out of range", r, c);
            if (c >= row.blankFrom
                && (cell.ch != 0 || !cell.foreground.isDefault() || !cell.background.isDefault() || cell.flags != 0
                    || cell.extra != 0))
                fail("cell written past the row's blank tail", r, c);
        }
    }
    if (screen.scrollbackSize() > screen.scrollbackLimit())
        fail("history longer than its limit", screen.scrollbackSize(), screen.scrollbackLimit());
}

// The texts the tab hands on (search, copy, history). Building them costs several times the
// rest of a run, so they are checked once, at the end.
void checkTexts(const TerminalScreen &screen)
{
    if (!isValidUtf8(screen.visibleText()))
        fail("visible text is not UTF-8");
    if (!isValidUtf8(screen.exportText()))
        fail("exported text is not UTF-8");
}

// Up to 128 by 64: wide enough for every margin case, small enough to keep runs quick.
Size sizeFrom(std::uint8_t columns, std::uint8_t rows) { return {1 + columns % 128, 1 + rows % 64}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    TerminalEmulator emulator(sizeFrom(data[0], data[1]), 200);
    CheckingSink sink;
    emulator.setEventSink(&sink);
    std::size_t replies = 0;
    emulator.setReplyHandler([&replies](std::string_view reply) { replies += reply.size(); });
    // Reads are cut at lengths from a small generator the input seeds, as a pty delivers them.
    std::uint32_t cut = 0x9E3779B9u ^ data[2];
    const auto nextReadLength = [&cut] {
        cut = cut * 1664525u + 1013904223u;
        return std::size_t(1 + (cut >> 16) % 700);
    };

    const std::string_view stream(reinterpret_cast<const char *>(data + 3), size - 3);
    std::size_t at = 0;
    while (at < stream.size()) {
        const auto byte = static_cast<unsigned char>(stream[at]);
        if (byte == 0xFE && at + 2 < stream.size()) {
            emulator.resize(sizeFrom(std::uint8_t(stream[at + 1]), std::uint8_t(stream[at + 2])));
            at += 3;
            checkScreen(emulator.screen());
            continue;
        }
        if (byte == 0xFD && at + 1 < stream.size()) {
            emulator.screen().setScrollbackLimit(int(static_cast<unsigned char>(stream[at + 1])) * 4);
            at += 2;
            checkScreen(emulator.screen());
            continue;
        }
        // A read ends at the next marker or at the chosen length.
        std::size_t end = std::min(stream.size(), at + nextReadLength());
        for (std::size_t k = at; k < end; ++k) {
            const auto next = static_cast<unsigned char>(stream[k]);
            if (next == 0xFE || next == 0xFD) {
                end = k;
                break;
            }
        }
        if (end == at)
            end = at + 1;  // a marker without its argument bytes is output
        emulator.feed(stream.substr(at, end - at));
        at = end;
        checkScreen(emulator.screen());
    }
    checkTexts(emulator.screen());
    (void)emulator.screen().snapshot(emulator.screen().scrollbackSize() / 2);
    return 0;
}
