#include "screen/CompactLine.h"

#include "core/CellAttributes.h"
#include "core/Color.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace terminal::CompactLine {

namespace {

// Opcodes share the stream with UTF-8 text; they are C0 values, which never sit in a cell.
constexpr std::uint8_t opStyle = 0x01;
constexpr std::uint8_t opExtra = 0x02;
constexpr std::uint8_t opWide = 0x03;  // the next character is wide (its spacer is implied)
constexpr std::uint8_t opBlanks = 0x04;
constexpr std::uint8_t opSpacer = 0x05;  // a lone spacer cell (its wide half was cut off)
constexpr std::uint8_t opImage = 0x06;   // after opExtra: the record's image fragment
constexpr std::uint8_t styleForeground = 1, styleBackground = 2, styleFlags = 4;
// A change of palette colours alone, the commonest change of rendition in coloured output, in
// one opcode: opPalette + 3 * foreground + background, where each says whether that colour is
// kept (0), goes back to the default (1) or takes the palette index that follows (2). A new
// foreground costs two bytes, not the four of a full style change.
constexpr std::uint8_t opPalette = 0x10;
constexpr std::uint8_t paletteKept = 0, paletteDefault = 1, paletteIndexed = 2;
constexpr std::size_t headerSize = 3;  // flags, cell count (16 bits)
// Header flags beside the wrap flag (1): the row had side records when it was packed.
constexpr std::uint8_t sideRecordsFlag = 2;

// Writers into a buffer sized beforehand for the worst case (see encodeInto).
void putVarint(std::uint8_t *&w, std::uint32_t v)
{
    while (v >= 0x80) {
        *w++ = std::uint8_t(v | 0x80);
        v >>= 7;
    }
    *w++ = std::uint8_t(v);
}

std::uint32_t getVarint(const std::uint8_t *&p, const std::uint8_t *end)
{
    std::uint32_t v = 0;
    for (int shift = 0; p < end && shift < 35; shift += 7) {
        const std::uint8_t b = *p++;
        v |= std::uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return v;
}

void putColor(std::uint8_t *&w, Color c)
{
    switch (c.kind()) {
    case Color::Kind::Default:
        *w++ = 0;
        break;
    case Color::Kind::Indexed:
        *w++ = 1;
        *w++ = c.index();
        break;
    case Color::Kind::Rgb:
        *w++ = 2;
        *w++ = c.red();
        *w++ = c.green();
        *w++ = c.blue();
        break;
    }
}

Color getColor(const std::uint8_t *&p, const std::uint8_t *end)
{
    if (p >= end)
        return {};
    const std::uint8_t kind = *p++;
    if (kind == 1 && p < end)
        return Color::indexed(*p++);
    if (kind == 2 && end - p >= 3) {
        const Color c = Color::rgb(p[0], p[1], p[2]);
        p += 3;
        return c;
    }
    return {};
}

[[gnu::always_inline]] inline void putUtf8(std::uint8_t *&w, char32_t c)
{
    if (c < 0x80) {
        *w++ = std::uint8_t(c);
    } else if (c < 0x800) {
        *w++ = std::uint8_t(0xC0 | (c >> 6));
        *w++ = std::uint8_t(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *w++ = std::uint8_t(0xE0 | (c >> 12));
        *w++ = std::uint8_t(0x80 | ((c >> 6) & 0x3F));
        *w++ = std::uint8_t(0x80 | (c & 0x3F));
    } else {
        *w++ = std::uint8_t(0xF0 | (c >> 18));
        *w++ = std::uint8_t(0x80 | ((c >> 12) & 0x3F));
        *w++ = std::uint8_t(0x80 | ((c >> 6) & 0x3F));
        *w++ = std::uint8_t(0x80 | (c & 0x3F));
    }
}

char32_t getUtf8(const std::uint8_t *&p, const std::uint8_t *end)
{
    const std::uint8_t b = *p++;
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = more == 3 ? b & 0x07 : more == 2 ? b & 0x0F : more == 1 ? b & 0x1F : b;
    for (; more > 0 && p < end; --more)
        c = (c << 6) | (*p++ & 0x3F);
    return c;
}


// How a colour change from `before` to `after` fits opPalette; -1 when it does not (a direct
// colour).
int paletteChange(Color after, Color before)
{
    if (after == before)
        return paletteKept;
    if (after.isDefault())
        return paletteDefault;
    return after.kind() == Color::Kind::Indexed ? paletteIndexed : -1;
}

// Writes the change of rendition from (`fg`, `bg`, `flags`) to the cell's (`rendition` being
// its flags without the layout bits) at `w` and returns the end.
std::uint8_t *putStyle(std::uint8_t *w, const Cell &cell, std::uint16_t rendition, Color fg, Color bg,
                       std::uint16_t flags)
{
    const int foreground = paletteChange(cell.foreground, fg);
    const int background = paletteChange(cell.background, bg);
    if (rendition == flags && foreground >= 0 && background >= 0) {
        *w++ = std::uint8_t(opPalette + 3 * foreground + background);
        if (foreground == paletteIndexed)
            *w++ = cell.foreground.index();
        if (background == paletteIndexed)
            *w++ = cell.background.index();
        return w;
    }
    const std::uint8_t mask = (cell.foreground != fg ? styleForeground : 0)
        | (cell.background != bg ? styleBackground : 0) | (rendition != flags ? styleFlags : 0);
    *w++ = opStyle;
    *w++ = mask;
    if (mask & styleForeground)
        putColor(w, cell.foreground);
    if (mask & styleBackground)
        putColor(w, cell.background);
    if (mask & styleFlags) {
        *w++ = std::uint8_t(rendition);
        *w++ = std::uint8_t(rendition >> 8);
    }
    return w;
}

// Writes a cell's side record at `w` and returns the end. Out of line, and taking no reference
// to the packing loop's write position, so that the loop keeps it in a register: few cells
// have a side record.
[[gnu::noinline]] std::uint8_t *putExtra(std::uint8_t *w, const CellExtra &extra)
{
    const std::size_t marks = extra.combining.size();
    if (extra.hyperlink == 0 && extra.underlineColor.isDefault() && !extra.image.placement && marks < 0x80) {
        // Joined marks alone, the usual record: no link, no colour, a one-byte count.
        w[0] = opExtra;
        w[1] = 0;
        w[2] = 0;
        w[3] = std::uint8_t(marks);
        w += 4;
        for (char32_t mark : extra.combining)
            putUtf8(w, mark);
        return w;
    }
    *w++ = (opExtra);
    putVarint(w, extra.hyperlink);
    putColor(w, extra.underlineColor);
    putVarint(w, std::uint32_t(extra.combining.size()));
    for (char32_t mark : extra.combining)
        putUtf8(w, mark);
    if (extra.image.placement) {
        *w++ = opImage;
        putVarint(w, extra.image.placement);
        putVarint(w, extra.image.column);
        putVarint(w, extra.image.row);
    }
    return w;
}

// Packs the run of characters in the current rendition that starts at `cell` and returns the
// cell after it. The first cell's side record is already written; those of the cells after
// it go in before their characters. Characters go out as plain UTF-8, wide ones marked. The
// colours are compared in one load, and the flags with the side-record index in another: a
// printable ASCII cell that matches both, the common case, costs one byte and no other test.
const Cell *packCharacters(const Cell *cell, const Cell *end, const CellExtra *extras, Color fg, Color bg,
                           std::uint16_t flags, std::uint8_t *&w)
{
    const std::uint64_t colours = std::uint64_t(fg.bits()) | std::uint64_t(bg.bits()) << 32;
    const std::uint32_t plain = flags;  // flags, no layout bits, side-record index 0
    static_assert(offsetof(Cell, background) == offsetof(Cell, foreground) + 4
                  && offsetof(Cell, extra) == offsetof(Cell, flags) + 2);
    const Cell *const start = cell;
    while (cell < end) {
        std::uint64_t cellColours;
        std::uint32_t tail;
        std::memcpy(&cellColours, &cell->foreground, sizeof cellColours);
        std::memcpy(&tail, &cell->flags, sizeof tail);
        if (cellColours != colours)
            break;
        const char32_t ch = cell->ch;
        if (tail == plain) {
            if (ch - 0x20 < 0x60) {
                *w++ = std::uint8_t(ch);
                ++cell;
                continue;
            }
            if (ch == 0)
                break;
            putUtf8(w, ch);
            ++cell;
            continue;
        }
        if (tail == (plain | CellFlag::Wide) && ch != 0) {
            if (ch >= 0x800) {
                // CJK and emoji: the opcode and three or four bytes of UTF-8 in one store (the
                // buffer has room for far more per cell).
                const std::uint64_t three = opWide | std::uint64_t(0xE0 | (ch >> 12)) << 8
                    | std::uint64_t(0x80 | ((ch >> 6) & 0x3F)) << 16 | std::uint64_t(0x80 | (ch & 0x3F)) << 24;
                const std::uint64_t four = opWide | std::uint64_t(0xF0 | (ch >> 18)) << 8
                    | std::uint64_t(0x80 | ((ch >> 12) & 0x3F)) << 16 | std::uint64_t(0x80 | ((ch >> 6) & 0x3F)) << 24
                    | std::uint64_t(0x80 | (ch & 0x3F)) << 32;
                const bool long4 = ch >= 0x10000;
                const std::uint64_t packed = long4 ? four : three;
                if constexpr (std::endian::native == std::endian::little) {
                    std::memcpy(w, &packed, sizeof packed);
                    w += 4 + long4;
                } else {
                    *w++ = opWide;
                    putUtf8(w, ch);
                }
            } else {
                *w++ = opWide;
                putUtf8(w, ch);
            }
            cell += cell + 1 < end && cell[1].isWideSpacer() ? 2 : 1;
            continue;
        }
        // A side record joins the run; a blank or another rendition ends it.
        if (ch == 0 || (tail & ~CellFlag::LayoutMask & 0xFFFF) != plain)
            break;
        if (tail >> 16 && cell != start)
            w = putExtra(w, extras[(tail >> 16) - 1]);
        if (ch < 0x80) {
            *w++ = std::uint8_t(ch);
            ++cell;
        } else if (tail & CellFlag::Wide) {
            *w++ = opWide;
            putUtf8(w, ch);
            cell += cell + 1 < end && cell[1].isWideSpacer() ? 2 : 1;
        } else {
            putUtf8(w, ch);
            ++cell;
        }
    }
    return cell == start ? cell + 1 : cell;  // a damaged row still moves on
}

}  // namespace

std::size_t sizeBound(const Row &row)
{
    // Every cell with a full style change, an opcode and four bytes of UTF-8, plus every
    // side record, and room for a wide character's eight-byte store at the end.
    std::size_t bound = headerSize + std::size_t(row.columns()) * 18 + 8;
    for (const CellExtra &extra : row.extras)
        bound += 32 + extra.combining.size() * 4;
    return bound;
}

std::size_t encodeInto(const Row &row, std::uint8_t *out)
{
    const int used = row.usedColumns();
    std::uint8_t *w = out;
    *w++ = std::uint8_t((row.wrapped ? 1 : 0) | (row.extras.empty() ? 0 : sideRecordsFlag));
    *w++ = std::uint8_t(used & 0xFF);
    *w++ = std::uint8_t(used >> 8);

    Color fg, bg;
    std::uint16_t flags = 0;
    for (int c = 0; c < used;) {
        const Cell &cell = row.cells[std::size_t(c)];
        const std::uint16_t rendition = cell.flags & ~CellFlag::LayoutMask;
        if (cell.foreground != fg || cell.background != bg || rendition != flags) {
            w = putStyle(w, cell, rendition, fg, bg, flags);
            fg = cell.foreground;
            bg = cell.background;
            flags = rendition;
        }
        if (const CellExtra *extra = row.extra(c))
            w = putExtra(w, *extra);
        if (cell.ch == 0) {
            // A run of blanks in one rendition.
            int run = 1;
            while (c + run < used && row.cells[std::size_t(c + run)].ch == 0
                   && row.cells[std::size_t(c + run)].extra == 0
                   && row.cells[std::size_t(c + run)].foreground == fg
                   && row.cells[std::size_t(c + run)].background == bg
                   && (row.cells[std::size_t(c + run)].flags & ~CellFlag::LayoutMask) == flags
                   && !(row.cells[std::size_t(c + run)].flags & CellFlag::LayoutMask))
                ++run;
            if (cell.isWideSpacer() && run == 1) {
                *w++ = (opSpacer);
            } else {
                *w++ = (opBlanks);
                putVarint(w, std::uint32_t(run));
            }
            c += run;
            continue;
        }
        const Cell *const cells = row.cells.data();
        c = int(packCharacters(cells + c, cells + used, row.extras.data(), fg, bg, flags, w) - cells);
    }
    return std::size_t(w - out);
}

void encode(const Row &row, std::vector<std::uint8_t> &out)
{
    out.resize(sizeBound(row));
    out.resize(encodeInto(row, out.data()));
}

int columns(std::span<const std::uint8_t> bytes)
{
    return bytes.size() < headerSize ? 0 : bytes[1] | (bytes[2] << 8);
}

bool isWrapped(std::span<const std::uint8_t> bytes)
{
    return !bytes.empty() && (bytes[0] & 1);
}

bool mayHaveSideRecords(std::span<const std::uint8_t> bytes)
{
    return !bytes.empty() && (bytes[0] & sideRecordsFlag);
}

Row decode(std::span<const std::uint8_t> bytes)
{
    Row row;
    const int length = columns(bytes);
    row.cells.resize(std::size_t(length));
    row.noteWritten(length);
    row.wrapped = isWrapped(bytes);
    if (bytes.size() < headerSize)
        return row;
    int placed = 0;

    Cell style;
    CellExtra pending;
    bool hasPending = false;
    bool wideNext = false;
    const std::uint8_t *p = bytes.data() + headerSize;
    const std::uint8_t *end = bytes.data() + bytes.size();
    auto place = [&](Cell cell) {
        if (placed >= length)
            return;
        row.cells[std::size_t(placed)] = cell;
        if (hasPending) {
            row.setExtra(placed, pending);
            hasPending = false;
        }
        ++placed;
    };
    while (p < end) {
        const std::uint8_t op = *p;
        if (op == opStyle && end - p >= 2) {
            ++p;
            const std::uint8_t mask = *p++;
            if (mask & styleForeground)
                style.foreground = getColor(p, end);
            if (mask & styleBackground)
                style.background = getColor(p, end);
            if ((mask & styleFlags) && end - p >= 2) {
                style.flags = std::uint16_t(p[0] | (p[1] << 8));
                p += 2;
            }
        } else if (op >= opPalette && op < opPalette + 9) {
            ++p;
            const int foreground = (op - opPalette) / 3, background = (op - opPalette) % 3;
            if (foreground != paletteKept)
                style.foreground = foreground == paletteIndexed && p < end ? Color::indexed(*p++) : Color {};
            if (background != paletteKept)
                style.background = background == paletteIndexed && p < end ? Color::indexed(*p++) : Color {};
        } else if (op == opExtra) {
            ++p;
            pending = CellExtra {};
            pending.hyperlink = getVarint(p, end);
            pending.underlineColor = getColor(p, end);
            const std::uint32_t marks = getVarint(p, end);
            for (std::uint32_t i = 0; i < marks && p < end; ++i)
                pending.combining.push_back(getUtf8(p, end));
            hasPending = true;
        } else if (op == opImage) {
            ++p;
            pending.image.placement = getVarint(p, end);
            pending.image.column = std::uint16_t(getVarint(p, end));
            pending.image.row = std::uint16_t(getVarint(p, end));
            hasPending = true;
        } else if (op == opBlanks) {
            ++p;
            Cell blank = style;
            blank.ch = 0;
            for (std::uint32_t n = getVarint(p, end); n > 0 && placed < length; --n)
                place(blank);
        } else if (op == opSpacer) {
            ++p;
            Cell spacer = style;
            spacer.flags |= CellFlag::WideSpacer;
            place(spacer);
        } else if (op == opWide) {
            ++p;
            wideNext = true;
        } else if (op >= 0x20 && op < 0x80 && !hasPending && !wideNext) {
            Cell cell = style;
            Cell *out = row.cells.data();
            while (p < end && *p >= 0x20 && *p < 0x80 && placed < length) {
                cell.ch = *p++;
                out[placed++] = cell;
            }
            if (p < end && *p >= 0x20 && *p < 0x80)
                p = end;  // longer than its cell count: the rest cannot be placed
        } else if (op >= 0x20) {
            Cell cell = style;
            cell.ch = getUtf8(p, end);
            const bool wide = wideNext;
            wideNext = false;
            if (wide) {
                cell.flags |= CellFlag::Wide;
                row.hasWide = true;
            }
            place(cell);
            if (wide && placed < length) {
                Cell spacer = style;
                spacer.flags |= CellFlag::WideSpacer;
                place(spacer);
            }
        } else {
            ++p;  // unknown opcode: a damaged line must not stall decoding
        }
    }
    return row;
}

}  // namespace terminal::CompactLine
