#include "screen/CompactLine.h"

#include <cstring>

namespace terminal::CompactLine {

namespace {

// Opcodes share the stream with UTF-8 text; they are C0 values, which never sit in a cell.
constexpr std::uint8_t opStyle = 0x01;
constexpr std::uint8_t opExtra = 0x02;
constexpr std::uint8_t opWide = 0x03;
constexpr std::uint8_t opBlanks = 0x04;
constexpr std::uint8_t opSpacer = 0x05;  // a lone spacer cell (its wide half was cut off)
constexpr std::uint8_t styleForeground = 1, styleBackground = 2, styleFlags = 4;
constexpr std::size_t headerSize = 3;  // wrap flag, cell count (16 bits)

void putVarint(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    while (v >= 0x80) {
        out.push_back(std::uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(std::uint8_t(v));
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

void putColor(std::vector<std::uint8_t> &out, Color c)
{
    switch (c.kind()) {
    case Color::Kind::Default:
        out.push_back(0);
        break;
    case Color::Kind::Indexed:
        out.push_back(1);
        out.push_back(c.index());
        break;
    case Color::Kind::Rgb:
        out.push_back(2);
        out.push_back(c.red());
        out.push_back(c.green());
        out.push_back(c.blue());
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

void putUtf8(std::vector<std::uint8_t> &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(std::uint8_t(c));
    } else if (c < 0x800) {
        out.push_back(std::uint8_t(0xC0 | (c >> 6)));
        out.push_back(std::uint8_t(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(std::uint8_t(0xE0 | (c >> 12)));
        out.push_back(std::uint8_t(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(std::uint8_t(0x80 | (c & 0x3F)));
    } else {
        out.push_back(std::uint8_t(0xF0 | (c >> 18)));
        out.push_back(std::uint8_t(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(std::uint8_t(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(std::uint8_t(0x80 | (c & 0x3F)));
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

}  // namespace

namespace {

void encodeInto(const Row &row, std::vector<std::uint8_t> &out)
{
    out.clear();
    const int used = row.usedColumns();
    out.push_back(row.wrapped ? 1 : 0);
    out.push_back(std::uint8_t(used & 0xFF));
    out.push_back(std::uint8_t(used >> 8));

    Color fg, bg;
    std::uint16_t flags = 0;
    for (int c = 0; c < used;) {
        const Cell &cell = row.cells[std::size_t(c)];
        const std::uint16_t rendition = cell.flags & ~CellFlag::LayoutMask;
        if (cell.foreground != fg || cell.background != bg || rendition != flags) {
            const std::uint8_t mask = (cell.foreground != fg ? styleForeground : 0)
                | (cell.background != bg ? styleBackground : 0) | (rendition != flags ? styleFlags : 0);
            out.push_back(opStyle);
            out.push_back(mask);
            if (mask & styleForeground)
                putColor(out, cell.foreground);
            if (mask & styleBackground)
                putColor(out, cell.background);
            if (mask & styleFlags) {
                out.push_back(std::uint8_t(rendition));
                out.push_back(std::uint8_t(rendition >> 8));
            }
            fg = cell.foreground;
            bg = cell.background;
            flags = rendition;
        }
        if (const CellExtra *extra = row.extra(c)) {
            out.push_back(opExtra);
            putVarint(out, extra->hyperlink);
            putColor(out, extra->underlineColor);
            putVarint(out, std::uint32_t(extra->combining.size()));
            for (char32_t mark : extra->combining)
                putUtf8(out, mark);
        }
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
                out.push_back(opSpacer);
            } else {
                out.push_back(opBlanks);
                putVarint(out, std::uint32_t(run));
            }
            c += run;
            continue;
        }
        if (cell.ch < 0x80 && !cell.isWide() && !cell.extra) {
            // A run of plain ASCII cells in this rendition: one byte each.
            // Compare each cell's colours, flags and side-record index in two loads.
            const std::uint64_t colours = std::uint64_t(fg.bits()) | std::uint64_t(bg.bits()) << 32;
            const std::uint32_t rest = flags;
            int run = 0;
            for (const Cell *next = row.cells.data() + c; c + run < used; ++next, ++run) {
                std::uint64_t nextColours;
                std::uint32_t nextRest;
                std::memcpy(&nextColours, &next->foreground, sizeof nextColours);
                std::memcpy(&nextRest, &next->flags, sizeof nextRest);
                if (next->ch - 1u >= 0x7Fu || nextColours != colours || nextRest != rest)
                    break;
            }
            if (run == 0) {
                putUtf8(out, cell.ch);  // a cell the run test refuses (a stray layout flag)
                ++c;
                continue;
            }
            const std::size_t at = out.size();
            out.resize(at + std::size_t(run));
            for (int i = 0; i < run; ++i)
                out[at + std::size_t(i)] = std::uint8_t(row.cells[std::size_t(c + i)].ch);
            c += run;
            continue;
        }
        if (cell.isWide()) {
            out.push_back(opWide);
            putUtf8(out, cell.ch);
            c += c + 1 < used && row.cells[std::size_t(c + 1)].isWideSpacer() ? 2 : 1;
            continue;
        }
        putUtf8(out, cell.ch);
        ++c;
    }
}

}  // namespace

void encode(const Row &row, std::vector<std::uint8_t> &out)
{
    // Packed in a scratch buffer first, so each stored line keeps exactly its own size.
    thread_local std::vector<std::uint8_t> scratch;
    encodeInto(row, scratch);
    out.assign(scratch.begin(), scratch.end());
}

int columns(const std::vector<std::uint8_t> &bytes)
{
    return bytes.size() < headerSize ? 0 : bytes[1] | (bytes[2] << 8);
}

bool isWrapped(const std::vector<std::uint8_t> &bytes)
{
    return !bytes.empty() && (bytes[0] & 1);
}

Row decode(const std::vector<std::uint8_t> &bytes)
{
    Row row;
    const int length = columns(bytes);
    row.cells.resize(std::size_t(length));
    row.wrapped = isWrapped(bytes);
    if (bytes.size() < headerSize)
        return row;
    int placed = 0;

    Cell style;
    CellExtra pending;
    bool hasPending = false;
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
        } else if (op == opExtra) {
            ++p;
            pending = CellExtra {};
            pending.hyperlink = getVarint(p, end);
            pending.underlineColor = getColor(p, end);
            const std::uint32_t marks = getVarint(p, end);
            for (std::uint32_t i = 0; i < marks && p < end; ++i)
                pending.combining.push_back(getUtf8(p, end));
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
        } else if (op == opWide && end - p >= 2) {
            ++p;
            Cell wide = style;
            wide.ch = getUtf8(p, end);
            wide.flags |= CellFlag::Wide;
            place(wide);
            if (placed < length) {
                Cell spacer = style;
                spacer.flags |= CellFlag::WideSpacer;
                place(spacer);
            }
        } else if (op >= 0x20 && op < 0x80 && !hasPending) {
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
            place(cell);
        } else {
            ++p;  // unknown opcode: a damaged line must not stall decoding
        }
    }
    return row;
}

}  // namespace terminal::CompactLine
