// Control sequences (CSI): cursor motion, editing, scrolling, reports and window operations.
#include "emulator/TerminalEmulator.h"

#include "core/Limits.h"

#include <algorithm>

namespace terminal {

namespace {

using EraseMode = TerminalScreen::EraseMode;

EraseMode eraseMode(int value)
{
    switch (value) {
    case 1:
        return EraseMode::ToStart;
    case 2:
        return EraseMode::All;
    case 3:
        return EraseMode::Scrollback;
    default:
        return EraseMode::ToEnd;
    }
}

}  // namespace

void TerminalEmulator::csiDispatch(const VtSequence &s)
{
    // SGR is most of what programs send: it skips the search through the other sequences.
    if (s.id() == sequenceId('m')) {
        selectGraphicRendition(s.params);
        m_repeatable = false;
        return;
    }
    TerminalScreen &screen = m_screen;
    switch (s.id()) {
    case sequenceId('@'):  // ICH
        screen.insertCharacters(s.count(0));
        break;
    case sequenceId('@', ' '):  // SL
        screen.scrollLeft(s.count(0));
        break;
    case sequenceId('A', ' '):  // SR
        screen.scrollRight(s.count(0));
        break;
    case sequenceId('A'):  // CUU
        screen.cursorUp(s.count(0));
        break;
    case sequenceId('B'):  // CUD
    case sequenceId('e'):  // VPR
        screen.cursorDown(s.count(0));
        break;
    case sequenceId('C'):  // CUF
    case sequenceId('a'):  // HPR
        screen.cursorForward(s.count(0));
        break;
    case sequenceId('D'):  // CUB
        screen.cursorBack(s.count(0));
        break;
    case sequenceId('E'):  // CNL
        screen.cursorDown(s.count(0));
        screen.carriageReturn();
        break;
    case sequenceId('F'):  // CPL
        screen.cursorUp(s.count(0));
        screen.carriageReturn();
        break;
    case sequenceId('G'):  // CHA
    case sequenceId('`'):  // HPA
        screen.setColumn(s.count(0));
        break;
    case sequenceId('H'):  // CUP
    case sequenceId('f'):  // HVP
        screen.moveTo(s.count(0), s.count(1));
        break;
    case sequenceId('I'):  // CHT
        screen.tab(s.count(0));
        break;
    case sequenceId('J'):  // ED
        screen.eraseInDisplay(eraseMode(s.param(0, 0)));
        break;
    case sequenceId('J', 0, '?'):  // DECSED
        screen.selectiveEraseInDisplay(eraseMode(s.param(0, 0)));
        break;
    case sequenceId('K'):  // EL
        if (s.param(0, 0) <= 2)
            screen.eraseInLine(eraseMode(s.param(0, 0)));
        break;
    case sequenceId('K', 0, '?'):  // DECSEL
        if (s.param(0, 0) <= 2)
            screen.selectiveEraseInLine(eraseMode(s.param(0, 0)));
        break;
    case sequenceId('L'):  // IL
        screen.insertLines(s.count(0));
        break;
    case sequenceId('M'):  // DL
        screen.deleteLines(s.count(0));
        break;
    case sequenceId('P'):  // DCH
        screen.deleteCharacters(s.count(0));
        break;
    case sequenceId('S'):  // SU
        screen.scrollUp(s.count(0));
        break;
    case sequenceId('T'):  // SD
        // Five parameters would be a mouse-highlight request; xterm takes an explicit 0 for
        // one too and scrolls nothing.
        if (s.params.count() <= 1 && s.param(0, 1) != 0)
            screen.scrollDown(s.count(0));
        break;
    case sequenceId('X'):  // ECH
        screen.eraseCharacters(s.count(0));
        break;
    case sequenceId('Z'):  // CBT
        screen.backTab(s.count(0));
        break;
    case sequenceId('b'):  // REP
        if (m_repeatable) {
            const int count = int(std::min<std::int64_t>(s.count(0), m_repeatBudget));
            m_repeatBudget -= count;
            screen.repeatLastCharacter(count);
        }
        break;
    case sequenceId('c'):  // DA1: a VT220 with ANSI colour, and Sixel while the host lets it say so
        if (s.param(0, 0) == 0)
            reply(m_sixelReporting ? "\x1B[?62;4;22c" : "\x1B[?62;22c");
        break;
    case sequenceId('u', 0, '>'):  // kitty keyboard: push flags
    case sequenceId('u', 0, '<'):  // pop
    case sequenceId('u', 0, '='):  // set
    case sequenceId('u', 0, '?'):  // query
        keyboardFlagsCommand(s);
        break;
    case sequenceId('S', 0, '?'):  // XTSMGRAPHICS
        graphicsAttribute(s);
        break;
    case sequenceId('c', 0, '='):  // DA3: a unit id of zeros
        if (s.param(0, 0) == 0)
            reply("\x1BP!|00000000\x1B\\");
        break;
    case sequenceId('c', 0, '>'):  // DA2
        if (s.param(0, 0) == 0)
            reply("\x1B[>1;10;0c");
        break;
    case sequenceId('d'):  // VPA
        screen.setRow(s.count(0));
        break;
    case sequenceId('g'):  // TBC
        if (s.param(0, 0) == 0)
            screen.clearTabStop();
        else if (s.param(0, 0) == 3)
            screen.clearAllTabStops();
        break;
    case sequenceId('h'):  // SM
    case sequenceId('l'):  // RM
    case sequenceId('h', 0, '?'):  // DECSET
    case sequenceId('l', 0, '?'):  // DECRST
        for (int i = 0; i < s.params.count(); ++i)
            setMode(s.param(i, 0), s.privateMarker == '?', s.finalByte == 'h');
        break;
    case sequenceId('n'):  // DSR
    case sequenceId('n', 0, '?'):
        reportDeviceStatus(s);
        break;
    case sequenceId('p', '!'):  // DECSTR: the cursor shape goes back to the host's too
        screen.softReset();
        m_modes.applicationCursorKeys = false;
        m_modes.applicationKeypad = false;
        m_modes.cursorBlink = false;
        setCursorStyle(0);
        break;
    case sequenceId('p', '$'):  // DECRQM (ANSI)
    case sequenceId('p', '$', '?'):  // DECRQM (DEC)
        reportMode(s.param(0, 0), s.privateMarker == '?');
        break;
    case sequenceId('q', '"'):  // DECSCA: 1 protects what is printed next from selective erase
        if (s.param(0, 0) == 1)
            screen.pen().flags |= CellFlag::Protected;
        else if (s.param(0, 0) == 0 || s.param(0, 0) == 2)
            screen.pen().flags &= ~CellFlag::Protected;
        break;
    case sequenceId('q', ' '):  // DECSCUSR
        if (s.param(0, 0) <= 6)
            setCursorStyle(s.param(0, 0));
        break;
    case sequenceId('q', 0, '>'):  // XTVERSION
        if (s.param(0, 0) == 0)
            reportVersion();
        break;
    case sequenceId('r'):  // DECSTBM
        screen.setVerticalMargins(s.param(0, 0), s.param(1, 0));
        break;
    case sequenceId('s', 0, '?'):  // XTSAVE
        saveModes(s.params);
        break;
    case sequenceId('r', 0, '?'):  // XTRESTORE
        restoreModes(s.params);
        break;
    case sequenceId('s'):  // DECSLRM with left/right margins on, else SCOSC
        if (screen.leftRightMarginMode())
            screen.setHorizontalMargins(s.param(0, 0), s.param(1, 0));
        else if (s.params.count() == 0)
            screen.saveCursor();
        break;
    case sequenceId('u'):  // SCORC
        if (s.params.count() == 0)
            screen.restoreCursor();
        break;
    case sequenceId('t'):  // XTWINOPS
        windowOperation(s);
        break;
    case sequenceId('}', '\''):  // DECIC
        screen.insertColumns(s.count(0));
        break;
    case sequenceId('~', '\''):  // DECDC
        screen.deleteColumns(s.count(0));
        break;
    default:
        break;
    }
    m_repeatable = false;
}

void TerminalEmulator::setCursorStyle(int style)
{
    m_modes.cursorStyle = CursorStyle(std::max(style, 1));
    m_modes.cursorStyleIsDefault = style == 0;
    m_sink->cursorStyleChanged(m_modes.cursorStyle);
}

// Replies are built apart from the dispatch, which then needs no room for strings of its own.
void TerminalEmulator::reportMode(int mode, bool decPrivate)
{
    reply(std::string("\x1B[") + (decPrivate ? "?" : "") + std::to_string(mode) + ';'
          + std::to_string(modeState(mode, decPrivate)) + "$y");
}

void TerminalEmulator::reportVersion()
{
    reply("\x1BP>|" + m_versionText + "\x1B\\");
}

void TerminalEmulator::reportDeviceStatus(const VtSequence &s)
{
    const bool dec = s.privateMarker == '?';
    const int request = s.param(0, 0);
    if (request == 5 && !dec) {
        reply("\x1B[0n");
    } else if (request == 6) {
        // CPR: one-based, relative to the margins in origin mode.
        Point at = m_screen.cursor();
        if (m_screen.originMode()) {
            at.row -= m_screen.topMargin();
            at.column -= m_screen.leftMargin();
        }
        reply(std::string("\x1B[") + (dec ? "?" : "") + std::to_string(at.row + 1) + ';'
              + std::to_string(at.column + 1) + (dec ? ";1R" : "R"));
    } else if (dec && request == 15) {
        reply("\x1B[?13n");  // no printer
    } else if (dec && request == 25) {
        reply("\x1B[?21n");  // user-defined keys locked
    } else if (dec && request == 26) {
        reply("\x1B[?27;1;0;0n");  // North American keyboard, ready
    }
}

// XTWINOPS: only what is safe and meaningful without a window manager: the title stack and
// the text area size. Title reports (20, 21) are refused: echoing a title back lets a
// program type arbitrary text into the shell.
void TerminalEmulator::windowOperation(const VtSequence &s)
{
    const Size size = m_screen.size();
    switch (s.param(0, 0)) {
    case 11:
        reply("\x1B[1t");
        break;
    case 14:  // the text area in pixels
        reply("\x1B[4;" + std::to_string(size.rows * m_cellHeight) + ';' + std::to_string(size.columns * m_cellWidth)
              + 't');
        break;
    case 16:  // a cell in pixels
        reply("\x1B[6;" + std::to_string(m_cellHeight) + ';' + std::to_string(m_cellWidth) + 't');
        break;
    case 18:
    case 19:
        reply("\x1B[" + std::to_string(s.param(0, 0) == 18 ? 8 : 9) + ';' + std::to_string(size.rows) + ';'
              + std::to_string(size.columns) + 't');
        break;
    case 22:
        if (int(m_titleStack.size()) >= limits::maxTitleStack)
            m_titleStack.erase(m_titleStack.begin());
        m_titleStack.emplace_back(m_title, m_iconTitle);
        break;
    case 23: {
        if (m_titleStack.empty())
            break;
        const auto [title, icon] = m_titleStack.back();
        m_titleStack.pop_back();
        const int which = s.param(1, 0);
        if (which == 0 || which == 1) {
            m_iconTitle = icon;
            m_sink->iconTitleChanged(m_iconTitle);
        }
        if (which == 0 || which == 2) {
            m_title = title;
            m_sink->titleChanged(m_title);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace terminal
