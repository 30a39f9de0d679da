// SM/RM and DECSET/DECRST, with DECRQM answers from the same state.
#include "emulator/TerminalEmulator.h"

#include "emulator/KittyKeyboard.h"

#include <algorithm>

namespace terminal {

namespace {

constexpr int modeSet = 1;
constexpr int modeReset = 2;
constexpr int modeUnknown = 0;

int state(bool on)
{
    return on ? modeSet : modeReset;
}

auto findSaved(std::vector<std::pair<int, bool>> &saved, int mode)
{
    return std::find_if(saved.begin(), saved.end(), [mode](const auto &entry) { return entry.first == mode; });
}

}  // namespace

void TerminalEmulator::setMode(int mode, bool decPrivate, bool enabled)
{
    TerminalScreen &screen = m_screen;
    bool known = true;
    if (!decPrivate) {
        switch (mode) {
        case 4:  // IRM
            screen.setInsertMode(enabled);
            break;
        case 20:  // LNM
            screen.setLineFeedMode(enabled);
            break;
        default:
            known = false;
            break;
        }
        if (known)
            m_sink->modeChanged(mode, false, enabled);
        return;
    }
    switch (mode) {
    case 1:
        m_modes.applicationCursorKeys = enabled;
        break;
    case 5:
        screen.setReverseVideo(enabled);
        break;
    case 6:
        screen.setOriginMode(enabled);
        break;
    case 7:
        screen.setAutoWrap(enabled);
        break;
    case 9:
        m_modes.mouseTracking = enabled ? MouseTracking::X10 : MouseTracking::None;
        break;
    case 12:
        m_modes.cursorBlink = enabled;
        break;
    case 25:
        screen.setCursorVisible(enabled);
        break;
    case 42:
        screen.setNationalCharsetMode(enabled);
        break;
    case 66:
        m_modes.applicationKeypad = enabled;
        break;
    case 67:
        m_modes.backarrowSendsBackspace = enabled;
        break;
    case 69:
        screen.setLeftRightMarginMode(enabled);
        break;
    case 1000:
        m_modes.mouseTracking = enabled ? MouseTracking::Normal : MouseTracking::None;
        break;
    case 1002:
        m_modes.mouseTracking = enabled ? MouseTracking::ButtonEvent : MouseTracking::None;
        break;
    case 1003:
        m_modes.mouseTracking = enabled ? MouseTracking::AnyEvent : MouseTracking::None;
        break;
    case 1004:
        m_modes.focusEvents = enabled;
        break;
    case 1005:
        m_modes.mouseEncoding = enabled ? MouseEncoding::Utf8 : MouseEncoding::Default;
        break;
    case 1006:
        m_modes.mouseEncoding = enabled ? MouseEncoding::Sgr : MouseEncoding::Default;
        break;
    case 1015:
        m_modes.mouseEncoding = enabled ? MouseEncoding::Urxvt : MouseEncoding::Default;
        break;
    case 1007:
        m_modes.alternateScroll = enabled;
        break;
    case 1036:
        m_modes.metaSendsEscape = enabled;
        break;
    case 47:
    case 1047:
    case 1049:
        setAlternateScreen(mode, enabled);
        break;
    case 1048:
        if (enabled)
            screen.saveCursor();
        else
            screen.restoreCursor();
        break;
    case 2004:
        m_modes.bracketedPaste = enabled;
        break;
    case 2026:
        m_modes.synchronizedOutput = enabled;
        break;
    case 80:
        m_modes.sixelDisplayMode = enabled;
        break;
    case 8452:
        m_modes.sixelCursorRight = enabled;
        break;
    default:
        known = false;
        break;
    }
    if (known)
        m_sink->modeChanged(mode, true, enabled);
}

// 47 switches buffers; 1047 also clears the alternate screen when leaving it; 1049 saves
// the cursor and clears the alternate screen on entry, and restores the cursor on exit (both
// even when the screen shown does not change, as xterm does).
void TerminalEmulator::setAlternateScreen(int mode, bool enabled)
{
    TerminalScreen &screen = m_screen;
    const bool wasAlternate = screen.isAlternateScreen();
    if (enabled) {
        if (mode == 1049)
            screen.saveCursor();  // into the alternate screen's slot when already there
        screen.enterAlternateScreen(mode == 1049);
    } else {
        if (mode == 1047 && wasAlternate)
            screen.eraseInDisplay(TerminalScreen::EraseMode::All);
        screen.leaveAlternateScreen();
        if (mode == 1049)
            screen.restoreCursor();
    }
    if (wasAlternate != screen.isAlternateScreen()) {
        // Each screen keeps its own keyboard flags: leaving the alternate screen gives back the
        // main screen's, and entering it starts from none.
        if (screen.isAlternateScreen())
            m_keyboardStacks[1].clear();
        updateKeyboardFlags();
        m_sink->alternateScreenChanged(screen.isAlternateScreen());
    }
}

void TerminalEmulator::resetInputModes()
{
    m_modes.applicationCursorKeys = false;
    m_modes.applicationKeypad = false;
    // What Return, Backspace and Alt send: a program that left these on would have the shell's
    // line, a password prompt or `read` get CR LF, a BS it does not erase with, or ESC-prefixes.
    m_screen.setLineFeedMode(false);
    m_modes.backarrowSendsBackspace = false;
    m_modes.metaSendsEscape = false;
    m_modes.mouseTracking = MouseTracking::None;
    m_modes.mouseEncoding = MouseEncoding::Default;
    m_modes.bracketedPaste = false;
    m_modes.focusEvents = false;
    for (std::vector<int> &stack : m_keyboardStacks)
        stack.clear();
    updateKeyboardFlags();
}

void TerminalEmulator::keyboardFlagsCommand(const VtSequence &s)
{
    constexpr std::size_t maxDepth = 16;
    std::vector<int> &stack = m_keyboardStacks[m_screen.isAlternateScreen() ? 1 : 0];
    const int flags = s.param(0, 0) & KittyKeyboard::Flag::All;
    switch (s.privateMarker) {
    case '>':
        if (stack.size() >= maxDepth)
            stack.erase(stack.begin());
        stack.push_back(flags);
        break;
    case '<':
        stack.resize(stack.size() - std::min<std::size_t>(stack.size(), std::size_t(std::max(1, s.param(0, 1)))));
        break;
    case '=': {
        const int current = stack.empty() ? 0 : stack.back();
        const int mode = s.param(1, 1);
        const int next = mode == 2 ? (current | flags) : mode == 3 ? (current & ~flags) : flags;
        if (stack.empty())
            stack.push_back(next);
        else
            stack.back() = next;
        break;
    }
    case '?':
        reply("\x1B[?" + std::to_string(m_modes.keyboardFlags) + 'u');
        return;
    default:
        return;
    }
    updateKeyboardFlags();
}

void TerminalEmulator::updateKeyboardFlags()
{
    const std::vector<int> &stack = m_keyboardStacks[m_screen.isAlternateScreen() ? 1 : 0];
    m_modes.keyboardFlags = stack.empty() ? 0 : stack.back();
}

// One saved value per private mode the emulator knows; restoring applies only the listed
// modes that were saved.
void TerminalEmulator::saveModes(const VtParams &params)
{
    for (int i = 0; i < params.count(); ++i) {
        const int mode = params.value(i, 0);
        const int current = modeState(mode, true);
        if (current == modeUnknown)
            continue;
        const auto saved = findSaved(m_savedModes, mode);
        if (saved == m_savedModes.end())
            m_savedModes.emplace_back(mode, current == modeSet);
        else
            saved->second = current == modeSet;
    }
}

void TerminalEmulator::restoreModes(const VtParams &params)
{
    for (int i = 0; i < params.count(); ++i) {
        const int mode = params.value(i, 0);
        const auto saved = findSaved(m_savedModes, mode);
        if (saved != m_savedModes.end())
            setMode(mode, true, saved->second);
    }
}

int TerminalEmulator::modeState(int mode, bool decPrivate) const
{
    const TerminalScreen &screen = m_screen;
    if (!decPrivate) {
        switch (mode) {
        case 4:
            return state(screen.insertMode());
        case 20:
            return state(screen.lineFeedMode());
        default:
            return modeUnknown;
        }
    }
    switch (mode) {
    case 1:
        return state(m_modes.applicationCursorKeys);
    case 5:
        return state(screen.reverseVideo());
    case 6:
        return state(screen.originMode());
    case 7:
        return state(screen.autoWrap());
    case 9:
        return state(m_modes.mouseTracking == MouseTracking::X10);
    case 12:
        return state(m_modes.cursorBlink);
    case 25:
        return state(screen.cursorVisible());
    case 42:
        return state(screen.nationalCharsetMode());
    case 66:
        return state(m_modes.applicationKeypad);
    case 67:
        return state(m_modes.backarrowSendsBackspace);
    case 69:
        return state(screen.leftRightMarginMode());
    case 1000:
        return state(m_modes.mouseTracking == MouseTracking::Normal);
    case 1002:
        return state(m_modes.mouseTracking == MouseTracking::ButtonEvent);
    case 1003:
        return state(m_modes.mouseTracking == MouseTracking::AnyEvent);
    case 1004:
        return state(m_modes.focusEvents);
    case 1005:
        return state(m_modes.mouseEncoding == MouseEncoding::Utf8);
    case 1006:
        return state(m_modes.mouseEncoding == MouseEncoding::Sgr);
    case 1007:
        return state(m_modes.alternateScroll);
    case 1015:
        return state(m_modes.mouseEncoding == MouseEncoding::Urxvt);
    case 1036:
        return state(m_modes.metaSendsEscape);
    case 47:
    case 1047:
    case 1049:
        return state(screen.isAlternateScreen());
    case 2004:
        return state(m_modes.bracketedPaste);
    case 2026:
        return state(m_modes.synchronizedOutput);
    case 80:
        return state(m_modes.sixelDisplayMode);
    case 8452:
        return state(m_modes.sixelCursorRight);
    default:
        return modeUnknown;
    }
}

}  // namespace terminal
