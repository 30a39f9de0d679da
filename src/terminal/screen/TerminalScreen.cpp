#include "screen/TerminalScreen.h"

#include "core/Limits.h"
#include "screen/Reflow.h"

#include <algorithm>

namespace terminal {

namespace {

Size clampSize(Size size)
{
    return {std::clamp(size.columns, limits::minColumns, limits::maxColumns),
            std::clamp(size.rows, limits::minRows, limits::maxRows)};
}

}  // namespace

TerminalScreen::TerminalScreen(Size size, int scrollbackLimit)
    : m_size(clampSize(size))
    , m_scrollback(scrollbackLimit)
{
    m_primary.rows.assign(std::size_t(m_size.rows), Row(m_size.columns));
    // The alternate screen gets its rows when a program first switches to it: most tabs never
    // do, and a screenful of cells is a good part of what an idle tab holds.
    m_dirty.assign(std::size_t(m_size.rows), 1);
    resetTabStops(0);
    resetMargins();
}

void TerminalScreen::resetMargins()
{
    m_top = 0;
    m_bottom = m_size.rows - 1;
    m_left = 0;
    m_right = m_size.columns - 1;
}

void TerminalScreen::resetTabStops(int from)
{
    m_tabStops.resize(std::size_t(m_size.columns), false);
    for (int c = from; c < m_size.columns; ++c)
        m_tabStops[std::size_t(c)] = c % 8 == 0 && c > 0;
}

void TerminalScreen::clearScrollback()
{
    m_scrollback.clear();
    markAllDirty();
}

// ---- Resize ----

void TerminalScreen::resize(Size size)
{
    size = clampSize(size);
    if (size == m_size)
        return;
    resizePrimary(size);
    resizeAlternate(size);
    const int oldColumns = m_size.columns;
    m_size = size;
    resetTabStops(std::min(oldColumns, size.columns));
    resetMargins();
    m_dirty.assign(std::size_t(size.rows), 1);
    markAllDirty();
    m_lastValid = false;
    for (CursorState *state : {&m_cursor, &m_primary.saved, &m_alternate.saved}) {
        state->row = std::clamp(state->row, 0, size.rows - 1);
        state->column = std::clamp(state->column, 0, size.columns - 1);
    }
}

void TerminalScreen::resizePrimary(Size size)
{
    const int history = m_scrollback.size();
    ReflowBuffer before;
    int kept = 0;  // history rows that stay ahead of the rewrapped ones
    if (size.columns != m_size.columns) {
        // The whole history is rewrapped. The newest logical lines (a screenful of them, all
        // that a resize can bring back into view) go through reflow with the screen; the
        // older ones are rewrapped a line at a time straight into a new history.
        Scrollback old(m_scrollback.limit());
        std::swap(old, m_scrollback);
        const int newest = newestLogicalLines(old, size.rows);
        kept = rewrapHistory(old, newest, size.columns);
        before.rows.reserve(std::size_t(old.size() - newest + m_size.rows));
        for (int i = newest; i < old.size(); ++i)
            before.rows.push_back(old.line(i));
    } else {
        // A new height at most pulls back one screenful.
        before.rows = m_scrollback.takeNewest(std::min(history, size.rows));
        before.rows.reserve(before.rows.size() + std::size_t(m_size.rows));
        kept = m_scrollback.size();
    }
    const int taken = int(before.rows.size());
    for (int r = 0; r < m_size.rows; ++r) {
        int i = m_primary.base + r;
        before.rows.push_back(std::move(m_primary.rows[std::size_t(i >= m_size.rows ? i - m_size.rows : i)]));
    }
    CursorState &tracked = m_alternateActive ? m_primary.saved : m_cursor;
    before.cursor = {taken + tracked.row, tracked.column};
    before.pendingWrap = !m_alternateActive && tracked.pendingWrap;
    before.anchor = taken;
    const Row &lastRow = before.rows.back();
    const bool filled = tracked.row == m_size.rows - 1 || !lastRow.isEmpty() || lastRow.wrapped;

    ReflowBuffer after = reflow(before, size.columns);
    const int used = int(after.rows.size());
    // A screen used to its last row keeps its last line at the bottom, so a wider or taller
    // screen fills from the history; one with blank rows below (after a clear, say) keeps its
    // first line at the top rather than bringing back what was cleared. Either way the cursor
    // stays in view.
    int top = filled ? used - size.rows : after.anchor;
    top = std::clamp(top, std::max(0, after.cursor.row - size.rows + 1), after.cursor.row);
    for (int r = 0; r < top; ++r)
        m_scrollback.push(after.rows[std::size_t(r)]);
    if (kept + top > history)
        m_linesScrolledOff += std::uint64_t(kept + top - history);

    m_primary.rows.clear();
    for (int r = top; r < top + size.rows; ++r) {
        if (r < used) {
            Row &row = after.rows[std::size_t(r)];
            row.resize(size.columns);
            m_primary.rows.push_back(std::move(row));
        } else {
            m_primary.rows.emplace_back(size.columns);
        }
    }
    m_primary.base = 0;
    tracked.row = after.cursor.row - top;
    tracked.column = after.cursor.column;
    tracked.pendingWrap = after.pendingWrap;
}

// Index of the first of the history lines that belong to the newest `count` complete
// logical lines or to the logical line that continues onto the screen.
int TerminalScreen::newestLogicalLines(const Scrollback &history, int count)
{
    int first = history.size();
    while (first > 0 && history.lineWrapped(first - 1))
        --first;
    for (int found = 0; found < count && first > 0; ++found) {
        --first;
        while (first > 0 && history.lineWrapped(first - 1))
            --first;
    }
    return first;
}

// Rewraps lines [0, end) of `old`, whole logical lines, for `columns` into the (empty)
// history, a logical line at a time; a line that fits unchanged is copied as it is packed.
// Returns the number of rows that came out, including any the history's limit dropped.
int TerminalScreen::rewrapHistory(const Scrollback &old, int end, int columns)
{
    int rows = 0;
    std::vector<Row> source;
    std::vector<Row> rewrapped;
    for (int first = 0; first < end;) {
        int last = first;
        while (last + 1 < end && old.lineWrapped(last))
            ++last;
        if (last == first && old.lineColumns(first) < columns) {
            m_scrollback.pushPacked(old.packedLine(first));
            ++rows;
            ++first;
            continue;
        }
        source.clear();
        for (int i = first; i <= last; ++i)
            source.push_back(old.line(i));
        rewrapped.clear();
        reflowLines(source, columns, rewrapped);
        for (const Row &row : rewrapped)
            m_scrollback.push(row);
        rows += int(rewrapped.size());
        first = last + 1;
    }
    return rows;
}

void TerminalScreen::resizeAlternate(Size size)
{
    if (m_alternate.rows.empty())
        return;
    std::vector<Row> rows;
    rows.reserve(std::size_t(size.rows));
    for (int r = 0; r < size.rows; ++r) {
        if (r < m_size.rows) {
            int i = m_alternate.base + r;
            Row &row = m_alternate.rows[std::size_t(i >= m_size.rows ? i - m_size.rows : i)];
            row.resize(size.columns);
            row.wrapped = false;
            rows.push_back(std::move(row));
        } else {
            rows.emplace_back(size.columns);
        }
    }
    m_alternate.rows = std::move(rows);
    m_alternate.base = 0;
    if (m_alternateActive)
        m_cursor.pendingWrap = false;
}

// ---- Buffers and resets ----

void TerminalScreen::enterAlternateScreen(bool clear)
{
    if (m_alternate.rows.empty()) {
        m_alternate.rows.assign(std::size_t(m_size.rows), Row(m_size.columns));
        m_alternate.base = 0;
    }
    if (clear) {
        const Cell blank = blankCell();
        for (Row &row : m_alternate.rows)
            row.reset(m_size.columns, blank);
    }
    m_alternateActive = true;
    m_lastValid = false;
    markAllDirty();
}

void TerminalScreen::leaveAlternateScreen()
{
    m_alternateActive = false;
    m_lastValid = false;
    markAllDirty();
}

void TerminalScreen::softReset()
{
    m_cursorVisible = true;
    m_insertMode = false;
    m_cursor.originMode = false;
    m_cursor.autoWrap = true;
    m_cursor.pen = Pen {};
    m_cursor.charsets = {};
    m_cursor.gl = 0;
    m_singleShift = -1;
    m_leftRightMarginMode = false;
    resetMargins();
    m_primary.saved = CursorState {};
    m_alternate.saved = CursorState {};
}

void TerminalScreen::reset()
{
    if (m_alternateActive)
        leaveAlternateScreen();
    softReset();
    m_cursor = CursorState {};
    m_lineFeedMode = false;
    m_reverseVideo = false;
    m_nationalCharsetMode = false;
    for (Buffer *b : {&m_primary, &m_alternate}) {
        for (Row &row : b->rows)
            row.reset(m_size.columns, Cell {});
        b->base = 0;
    }
    resetTabStops(0);
    m_lastValid = false;
    markAllDirty();
}

void TerminalScreen::setCursorVisible(bool on)
{
    m_cursorVisible = on;
    markDirty(m_cursor.row);
}

void TerminalScreen::setReverseVideo(bool on)
{
    if (on != m_reverseVideo)
        markAllDirty();
    m_reverseVideo = on;
}

void TerminalScreen::designateCharset(int slot, Charset set)
{
    m_cursor.charsets[std::size_t(slot & 3)] = needsNationalMode(set) && !m_nationalCharsetMode ? Charset::Ascii : set;
}

void TerminalScreen::invokeCharset(int slot)
{
    m_cursor.gl = slot & 3;
}

void TerminalScreen::singleShift(int slot)
{
    m_singleShift = slot & 3;
}

// ---- Reading ----

std::string TerminalScreen::rowText(int row) const
{
    return this->row(row).text();
}

std::string TerminalScreen::visibleText() const
{
    std::string out;
    for (int r = 0; r < m_size.rows; ++r) {
        if (r)
            out += '\n';
        out += rowText(r);
    }
    return out;
}

std::vector<std::string> TerminalScreen::textRows(bool withHistory) const
{
    std::vector<std::string> rows;
    if (withHistory && !m_alternateActive) {
        for (int i = 0; i < m_scrollback.size(); ++i)
            rows.push_back(m_scrollback.line(i).text());
    }
    for (int r = 0; r < m_size.rows; ++r)
        rows.push_back(rowText(r));
    return rows;
}

std::string TerminalScreen::exportText() const
{
    std::string out;
    std::size_t keep = 0;
    auto add = [&](const Row &row) {
        const std::string text = row.text();
        out += text;
        if (!text.empty())
            keep = out.size();
        if (row.wrapped)  // the logical line goes on; its trailing blanks are real text
            out.append(row.text(false).size() - text.size(), ' ');
        else
            out += '\n';
    };
    if (!m_alternateActive) {
        for (int i = 0; i < m_scrollback.size(); ++i)
            add(m_scrollback.line(i));
    }
    for (int r = 0; r < m_size.rows; ++r)
        add(row(r));
    out.resize(keep);
    return out;
}

ScreenSnapshot TerminalScreen::snapshot(int scrollOffset) const
{
    ScreenSnapshot shot;
    shot.size = m_size;
    shot.cursor = cursor();
    shot.cursorVisible = m_cursorVisible;
    shot.reverseVideo = m_reverseVideo;
    shot.alternateScreen = m_alternateActive;
    const int history = m_alternateActive ? 0 : m_scrollback.size();
    shot.scrollOffset = std::clamp(scrollOffset, 0, history);
    shot.rows.reserve(std::size_t(m_size.rows));
    for (int r = 0; r < m_size.rows; ++r) {
        const int line = history - shot.scrollOffset + r;
        if (line < history) {
            Row row = m_scrollback.line(line);
            row.resize(m_size.columns);
            shot.rows.push_back(std::move(row));
        } else {
            shot.rows.push_back(row(line - history));
        }
    }
    return shot;
}

ScreenDamage TerminalScreen::takeDamage()
{
    ScreenDamage damage;
    damage.all = m_allDirty;
    damage.rows.assign(m_dirty.begin(), m_dirty.end());
    m_allDirty = false;
    std::fill(m_dirty.begin(), m_dirty.end(), std::uint8_t(0));
    return damage;
}

}  // namespace terminal
