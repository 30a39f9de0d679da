#pragma once

#include "core/Geometry.h"
#include "screen/Cell.h"
#include "screen/Charset.h"
#include "screen/HyperlinkTable.h"
#include "screen/Row.h"
#include "screen/ScreenSnapshot.h"
#include "screen/Scrollback.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// The cell grids of a terminal: the primary screen with its scrollback and the alternate
// screen, the cursor with its pen, margins, tab stops and character sets. It offers the
// editing operations control sequences map to and knows nothing of bytes or sequences.
// Coordinates are zero-based screen positions unless a method says otherwise.
class TerminalScreen {
public:
    explicit TerminalScreen(Size size, int scrollbackLimit = 10000);

    // ---- Geometry and history ----
    Size size() const { return m_size; }
    // Changes the size. A new width rewraps the primary screen and its scrollback (the
    // cursor stays on its character); the alternate screen is cut or padded.
    void resize(Size size);
    int scrollbackLimit() const { return m_scrollback.limit(); }
    void setScrollbackLimit(int lines) { m_scrollback.setLimit(lines); }
    int scrollbackSize() const { return m_scrollback.size(); }
    const Scrollback &scrollback() const { return m_scrollback; }
    void clearScrollback();
    // Lines ever pushed off the top of the primary screen; never goes down, so callers can
    // address output that has left the scrollback.
    std::uint64_t linesScrolledOff() const { return m_linesScrolledOff; }

    // ---- Text ----
    void printAscii(std::string_view text);
    void print(std::u32string_view text);
    // Prints the leading characters of UTF-8 text that Utf8Run reads, straight from the
    // bytes, and returns how many bytes it took: none while a character set translates.
    std::size_t printUtf8(std::string_view text);
    // Prints the last printed character `count` more times (REP).
    void repeatLastCharacter(int count);

    // ---- Cursor ----
    Point cursor() const { return {m_cursor.row, m_cursor.column}; }
    bool pendingWrap() const { return m_cursor.pendingWrap; }
    void carriageReturn();
    // LF/IND: down one row, scrolling the region at its bottom margin.
    void index();
    // RI: up one row, scrolling the region down at its top margin.
    void reverseIndex();
    void backspace();
    void tab(int count = 1);
    void backTab(int count = 1);
    void cursorUp(int count);
    void cursorDown(int count);
    void cursorForward(int count);
    void cursorBack(int count);
    // CUP/HVP: one-based row and column, relative to the margins in origin mode.
    void moveTo(int row, int column)
    {
        setRow(row);
        setColumn(column);
    }
    void setColumn(int column)  // CHA/HPA, one-based
    {
        column = std::max(column, 1) - 1;
        m_cursor.column =
            m_cursor.originMode ? std::min(m_left + column, m_right) : std::min(column, m_size.columns - 1);
        m_cursor.pendingWrap = false;
    }
    void setRow(int row)  // VPA, one-based
    {
        row = std::max(row, 1) - 1;
        m_cursor.row = m_cursor.originMode ? std::min(m_top + row, m_bottom) : std::min(row, m_size.rows - 1);
        m_cursor.pendingWrap = false;
    }
    void saveCursor();
    void restoreCursor();

    // ---- Editing ----
    enum class EraseMode { ToEnd = 0, ToStart = 1, All = 2, Scrollback = 3 };
    void eraseInDisplay(EraseMode mode);
    void eraseInLine(EraseMode mode);
    // EL 0, the commonest erase, inline.
    void eraseToEndOfLine()
    {
        const int rowIndex = m_cursor.row;
        Row &row = rowAt(rowIndex);
        const int from = m_cursor.column;
        clearWideCharacterAt(row, from, row.columns());
        if (m_cursor.pen.background.isDefault())
            row.clearFrom(from);
        else
            row.fill(from, row.columns(), blankCell());
        row.wrapped = false;
        m_cursor.pendingWrap = false;
        markDirty(rowIndex);
    }
    void eraseCharacters(int count);
    // DECSED and DECSEL: as ED and EL, but characters protected with DECSCA stay.
    void selectiveEraseInDisplay(EraseMode mode);
    void selectiveEraseInLine(EraseMode mode);
    void insertCharacters(int count);
    void deleteCharacters(int count);
    void insertLines(int count);
    void deleteLines(int count);
    void scrollUp(int count);
    void scrollDown(int count);
    void insertColumns(int count);  // DECIC
    void deleteColumns(int count);  // DECDC
    void scrollLeft(int count);     // SL: the columns between the margins
    void scrollRight(int count);    // SR
    void backIndex();               // DECBI
    void forwardIndex();            // DECFI
    void fillWithTestPattern();     // DECALN

    // ---- Pictures ----
    // Where the cursor goes once a picture is placed: to its last row (at its left column),
    // to the right of its last row, or nowhere (then nothing scrolls and the picture is cut
    // at the bottom of the screen).
    enum class ImageCursor { LastRow, Right, Unmoved };
    // Fills a box of `columns` x `rows` cells from the cursor with the cells of image
    // placement `placement` (cut at the right edge); rows past the bottom margin scroll the
    // screen, unless the cursor stays.
    // Under the text, the picture takes no cells: it lies beneath them (text printed or erased
    // over it leaves it) until its rows are cleared.
    // A large box may be placed in pieces: rows [fromRow, toRow) of it, each piece from where
    // the one before left the cursor (on its last row, at the box's left column); the cursor
    // goes where `after` says once the last row is placed.
    void placeImage(std::uint32_t placement, int columns, int rows, ImageCursor after, bool underText = false,
                    int fromRow = 0, int toRow = maxImageRows);
    // Scrolls the region up `count` rows (into the history from the top of the screen) and
    // moves the cursor up with its line, as sixel bands do when they reach the last row.
    // Nothing happens while the cursor is outside the region.
    void scrollUpWithCursor(int count);
    // Blanks every picture cell on screen (and takes away every picture under the text with a
    // cell) whose fragment `matches` accepts (with its row and column).
    void eraseImages(const std::function<bool(const ImageFragment &, int row, int column)> &matches);
    // Calls `visit` for every picture cell on screen, and every cell a picture under the text covers.
    void forEachImageCell(const std::function<void(const ImageFragment &, int row, int column)> &visit) const;
    // Rows, and cells, one placement may cover: a tiny picture a program asks to stretch over
    // thousands of rows cannot cost more than a few screens of cells.
    static constexpr int maxImageRows = 1000;
    static constexpr int maxImageCells = 1 << 20;

    // ---- Margins, tabs, modes ----
    // One-based inclusive margins; 0 means the screen edge. Invalid pairs are ignored.
    void setVerticalMargins(int top, int bottom);
    void setHorizontalMargins(int left, int right);
    int topMargin() const { return m_top; }
    int bottomMargin() const { return m_bottom; }
    int leftMargin() const { return m_left; }
    int rightMargin() const { return m_right; }
    void setTabStop();
    void clearTabStop();
    void clearAllTabStops();
    void setAutoWrap(bool on) { m_cursor.autoWrap = on; }
    bool autoWrap() const { return m_cursor.autoWrap; }
    void setOriginMode(bool on);
    bool originMode() const { return m_cursor.originMode; }
    void setInsertMode(bool on) { m_insertMode = on; }
    bool insertMode() const { return m_insertMode; }
    void setLeftRightMarginMode(bool on);
    bool leftRightMarginMode() const { return m_leftRightMarginMode; }
    void setLineFeedMode(bool on) { m_lineFeedMode = on; }  // LNM: LF also returns
    bool lineFeedMode() const { return m_lineFeedMode; }
    void setCursorVisible(bool on);
    bool cursorVisible() const { return m_cursorVisible; }
    void setReverseVideo(bool on);
    bool reverseVideo() const { return m_reverseVideo; }

    // ---- Rendition and character sets ----
    Pen &pen() { return m_cursor.pen; }
    const Pen &pen() const { return m_cursor.pen; }
    const HyperlinkTable &hyperlinks() const { return m_hyperlinks; }
    // Id for an OSC 8 link (0 for none). When the table is full, the links no cell or saved
    // pen uses any more are forgotten first, at most as often as the link text received pays
    // for the look through screen and history.
    std::uint32_t internHyperlink(std::string_view target, std::string_view linkId);
    void forgetUnusedHyperlinks();
    // National replacement sets other than British take effect only in DECNRCM; outside it
    // designating one designates ASCII, as xterm does.
    void designateCharset(int slot, Charset set);
    void setNationalCharsetMode(bool on) { m_nationalCharsetMode = on; }
    bool nationalCharsetMode() const { return m_nationalCharsetMode; }
    void invokeCharset(int slot);      // locking shift into GL (SI, SO, LS2, LS3)
    void singleShift(int slot);        // SS2, SS3: the next character only
    Charset charset(int slot) const { return m_cursor.charsets[std::size_t(slot & 3)]; }

    // ---- Buffers and resets ----
    bool isAlternateScreen() const { return m_alternateActive; }
    void enterAlternateScreen(bool clear);
    void leaveAlternateScreen();
    // DECSTR: modes, margins, pen, character sets and the saved cursor back to defaults.
    void softReset();
    // RIS: a fresh screen; the scrollback is kept.
    void reset();

    // ---- Reading ----
    const Row &row(int row) const { return buffer().rows[physical(row)]; }
    const Cell &cell(int row, int column) const { return this->row(row).cells[std::size_t(column)]; }
    // One screen row as text, trailing blanks trimmed.
    std::string rowText(int row) const;
    // The visible rows as text, one per line, joined with "\n".
    std::string visibleText() const;
    // History then screen, one entry per row (soft wraps not joined), trailing empty rows dropped.
    std::vector<std::string> textRows(bool withHistory) const;
    // History and screen as UTF-8 with soft-wrapped rows joined into their logical lines.
    std::string exportText() const;
    // What a view paints, scrolled back `scrollOffset` lines (clamped to the history).
    ScreenSnapshot snapshot(int scrollOffset = 0) const;
    // Changed rows since the last call, then forgets them.
    ScreenDamage takeDamage();

private:
    struct CursorState {
        int row = 0;
        int column = 0;
        bool pendingWrap = false;
        bool autoWrap = true;
        bool originMode = false;
        Pen pen;
        std::array<Charset, 4> charsets {};
        int gl = 0;
    };
    struct Buffer {
        std::vector<Row> rows;
        int base = 0;  // ring start: screen row 0 is rows[base]
        CursorState saved;
    };

    Buffer &buffer() { return m_alternateActive ? m_alternate : m_primary; }
    const Buffer &buffer() const { return m_alternateActive ? m_alternate : m_primary; }
    std::size_t physical(int row) const
    {
        const Buffer &b = buffer();
        int i = b.base + row;
        if (i >= m_size.rows)
            i -= m_size.rows;
        return std::size_t(i);
    }
    Row &rowAt(int row) { return buffer().rows[physical(row)]; }
    // Erased cells take the pen's background and nothing else.
    Cell blankCell() const
    {
        Cell blank;
        blank.background = m_cursor.pen.background;
        return blank;
    }
    // The last column the cursor may print into, and the first.
    int rightEdge() const { return m_cursor.column <= m_right ? m_right : m_size.columns - 1; }
    int leftEdge() const { return m_cursor.column >= m_left ? m_left : 0; }
    bool cursorInsideHorizontalMargins() const;
    bool cursorInsideVerticalMargins() const;
    bool fullWidthMargins() const { return m_left == 0 && m_right == m_size.columns - 1; }

    void printSlow(std::u32string_view text);
    void printAsciiWrapping(std::string_view text);
    void printAsciiSlow(std::string_view text);  // through a character set, inserting or with a side record
    // Where printable ASCII left the last character, for joining and REP.
    void noteAsciiPrinted(int row, int lastColumn, int cursorColumn, bool pendingWrap, char last)
    {
        m_lastCell = {row, lastColumn};
        m_lastCharacter = char32_t(static_cast<unsigned char>(last));
        m_lastValid = true;
        m_lastCursor = {row, cursorColumn};
        m_lastPendingWrap = pendingWrap;
    }
    void printCharacter(char32_t c, int width);
    // One character through the general path: joining, widths, wrapping, insert mode.
    void printOne(char32_t c);
    // Prints the leading characters of `text` (code points, or UTF-8 read as it goes) in one
    // tight loop; returns whether it took any.
    template <class Characters>
    bool printRun(Characters &text);
    // A zero-width code point joins the cell printed last while the cursor stays right after it.
    void joinToPreviousCell(char32_t c);
    static void addMark(Row &row, int column, char32_t c);
    void wrapLine();
    // Blanks both halves of a wide character that a cut before `column` would split.
    static void splitWideAt(Row &row, int column)
    {
        if (!row.hasWide || column <= 0 || column >= row.columns() || !row.cells[std::size_t(column)].isWideSpacer())
            return;
        for (Cell *cell : {&row.cells[std::size_t(column - 1)], &row.cells[std::size_t(column)]}) {
            cell->ch = 0;
            cell->flags &= ~CellFlag::LayoutMask;
        }
    }
    // Writing over half of a wide character blanks its other half.
    static void clearWideCharacterAt(Row &row, int from, int to)
    {
        if (!row.hasWide)
            return;
        Cell *cells = row.cells.data();
        const int columns = row.columns();
        if (from > 0 && from < columns && cells[from].isWideSpacer()) {
            cells[from - 1].ch = 0;
            cells[from - 1].flags &= ~CellFlag::LayoutMask;
        }
        if (to > 0 && to < columns && cells[to - 1].isWide()) {
            cells[to].ch = 0;
            cells[to].flags &= ~CellFlag::LayoutMask;
        }
    }
    // Blanks the cells [from, to) of a row that are not protected.
    void eraseUnprotected(Row &row, int from, int to);
    void markDirty(int row) { m_dirty[std::size_t(row)] = true; }
    void markAllDirty() { m_allDirty = true; }

    // Scrolls rows top..bottom (inclusive) of the columns between the margins up or down by
    // count. Scrolling up from the top row may keep the lost rows in the history.
    void scrollRegionUp(int top, int bottom, int count, bool keepInHistory);
    void scrollRegionDown(int top, int bottom, int count);
    void clearWideAcrossMargins(int top, int bottom);
    void shiftCellsRight(Row &row, int column, int right, int count);
    void shiftCellsLeft(Row &row, int column, int right, int count);
    // Moves the columns from `column` to the right margin of the rows between the top and
    // bottom margins `count` places right (inserting blanks) or left (deleting).
    void shiftColumns(int column, int count, bool right);

    void resetTabStops(int from);
    void resetMargins();
    void resizeAlternate(Size size);
    void resizePrimary(Size size);
    static int newestLogicalLines(const Scrollback &history, int count);
    int rewrapHistory(const Scrollback &old, int end, int columns);

    Size m_size;
    Buffer m_primary;
    Buffer m_alternate;  // no rows until a program first switches to it
    bool m_alternateActive = false;
    Scrollback m_scrollback;
    std::uint64_t m_linesScrolledOff = 0;
    HyperlinkTable m_hyperlinks;
    std::size_t m_hyperlinkBytesSinceSweep = 0;

    CursorState m_cursor;
    int m_singleShift = -1;
    int m_top = 0, m_bottom = 0, m_left = 0, m_right = 0;
    bool m_insertMode = false;
    bool m_leftRightMarginMode = false;
    bool m_lineFeedMode = false;
    bool m_cursorVisible = true;
    bool m_reverseVideo = false;
    bool m_nationalCharsetMode = false;
    std::vector<bool> m_tabStops;

    // Where the last character went, for joining combining marks and for REP.
    bool m_lastValid = false;
    Point m_lastCell;
    Point m_lastCursor;
    bool m_lastPendingWrap = false;
    char32_t m_lastCharacter = 0;

    std::vector<std::uint8_t> m_dirty;
    bool m_allDirty = true;
};

}  // namespace terminal
