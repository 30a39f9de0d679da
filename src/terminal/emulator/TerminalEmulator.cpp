/*
 * Carries out the control characters and escape sequences the parser reports, and encodes keys and
 * mouse events for the program. execute and escDispatch mostly forward to the screen, while the
 * keypad mode is kept in m_modes, which the encoders read later. Both clear m_repeatable, which
 * the print callbacks set. fullReset puts screen, modes, palette, parser and picture state back
 * together, then tells the event sink.
 */
#include "emulator/TerminalEmulator.h"

#include "core/Limits.h"

#include <algorithm>

namespace terminal {

// The parser receives the emulator while members declared after it, such as m_modes, are not yet
// constructed, so its constructor must not call back.
TerminalEmulator::TerminalEmulator(Size size, int scrollbackLimit)
    : m_screen(size, scrollbackLimit)
    , m_parser(*this)
{
}


void TerminalEmulator::resize(Size size)
{
    m_screen.resize(size);
}

void TerminalEmulator::setDefaultPalette(const Palette &palette)
{
    // The default copy is what fullReset restores. The live copy is overwritten too, dropping
    // colours changed since, and the sink hears of it once both are in place.
    m_defaultPalette = palette;
    m_palette = palette;
    m_sink->paletteChanged();
}

void TerminalEmulator::reply(std::string_view bytes)
{
    // Without a handler answers are dropped; calling an empty std::function would throw.
    if (m_reply)
        m_reply(bytes);
}

void TerminalEmulator::execute(std::uint8_t control)
{
    // Cleared ahead of the switch, so controls ignored below also end the repeat.
    m_repeatable = false;
    switch (control) {
    case 0x07:
        m_sink->bell();
        break;
    case 0x08:
        m_screen.backspace();
        break;
    case 0x09:
        m_screen.tab();
        break;
    // Vertical tab and form feed act as line feed. The column changes only in line feed mode.
    case 0x0A:
    case 0x0B:
    case 0x0C:
        m_screen.index();
        if (m_screen.lineFeedMode())
            m_screen.carriageReturn();
        break;
    case 0x0D:
        m_screen.carriageReturn();
        break;
    case 0x0E:  // SO
        m_screen.invokeCharset(1);
        break;
    case 0x0F:  // SI
        m_screen.invokeCharset(0);
        break;
    default:
        break;
    }
}

void TerminalEmulator::escDispatch(const VtSequence &sequence)
{
    m_repeatable = false;
    // After one of these intermediates the final byte names a character set, not a command. ESC #
    // 8 is not caught, as # is not in the list, and reaches the switch.
    if (sequence.intermediateCount > 0 && std::string_view("()*+-./").find(sequence.intermediates[0]) != std::string_view::npos) {
        designateCharset(sequence);
        return;
    }
    switch (sequence.id()) {
    case sequenceId('6'):  // DECBI
        m_screen.backIndex();
        break;
    case sequenceId('9'):  // DECFI
        m_screen.forwardIndex();
        break;
    case sequenceId('7'):  // DECSC
        m_screen.saveCursor();
        break;
    case sequenceId('8'):  // DECRC
        m_screen.restoreCursor();
        break;
    case sequenceId('D'):  // IND
        m_screen.index();
        break;
    case sequenceId('E'):  // NEL
        m_screen.index();
        m_screen.carriageReturn();
        break;
    case sequenceId('H'):  // HTS
        m_screen.setTabStop();
        break;
    case sequenceId('M'):  // RI
        m_screen.reverseIndex();
        break;
    case sequenceId('N'):  // SS2
        m_screen.singleShift(2);
        break;
    case sequenceId('O'):  // SS3
        m_screen.singleShift(3);
        break;
    case sequenceId('n'):  // LS2
        m_screen.invokeCharset(2);
        break;
    case sequenceId('o'):  // LS3
        m_screen.invokeCharset(3);
        break;
    case sequenceId('='):  // DECKPAM
        m_modes.applicationKeypad = true;
        break;
    case sequenceId('>'):  // DECKPNM
        m_modes.applicationKeypad = false;
        break;
    case sequenceId('c'):  // RIS
        fullReset();
        break;
    case sequenceId('8', '#'):  // DECALN
        m_screen.fillWithTestPattern();
        break;
    default:
        break;
    }
}

// SCS: ESC ( ) * + name a 94-character set for G0-G3, ESC - . / a 96-character set for G1-G3.
void TerminalEmulator::designateCharset(const VtSequence &sequence)
{
    // Relies on escDispatch having checked the first intermediate, so find always succeeds.
    // Positions give the slot: "(" is 0 and "+" is 3, while "-" is 1 + 0 = 1 and "/" is 3, so a
    // 96-character set never lands in G0.
    const char introducer = sequence.intermediates[0];
    const bool set96 = introducer == '-' || introducer == '.' || introducer == '/';
    const int slot = set96 ? 1 + int(std::string_view("-./").find(introducer))
                           : int(std::string_view("()*+").find(introducer));
    const char second = sequence.intermediateCount > 1 ? sequence.intermediates[1] : 0;
    // An unknown designation leaves the slot as it was.
    if (const auto set = charsetFromDesignation(sequence.finalByte, second, set96))
        m_screen.designateCharset(slot, *set);
}

void TerminalEmulator::fullReset()
{
    // Read before the screen is reset, since it decides below whether the sink hears of leaving
    // the alternate screen.
    const bool wasAlternate = m_screen.isAlternateScreen();
    m_screen.reset();
    // The history keeps its links; only those nothing shows any more are forgotten.
    m_screen.forgetUnusedHyperlinks();
    m_modes = TerminalModes {};
    m_palette = m_defaultPalette;
    m_titleStack.clear();
    m_savedModes.clear();
    resetKittyGraphics();
    m_keyboardStacks = {};
    m_inlineUpload.reset();
    // Reached from escDispatch, so the parser is reset while it is still delivering ESC c.
    m_parser.reset();
    // The sink is called last, so a host that reads modes or palette from a callback sees the
    // reset values.
    if (wasAlternate)
        m_sink->alternateScreenChanged(false);
    m_sink->cursorStyleChanged(m_modes.cursorStyle);
    m_sink->paletteChanged();
}

std::string TerminalEmulator::encodeKey(const KeyEvent &event) const
{
    // Line feed mode is kept by the screen and the Alt setting comes from the host, so both go in
    // beside m_modes.
    return InputEncoder::encodeKey(event, m_modes, m_altSendsEscape, m_screen.lineFeedMode());
}

std::string TerminalEmulator::encodeMouse(const MouseEvent &event) const
{
    const bool verticalWheel = event.button == MouseButton::WheelUp || event.button == MouseButton::WheelDown;
    // A program that turned mouse tracking on gets real wheel reports instead, as do wheel events
    // on the main screen.
    if (m_modes.mouseTracking == MouseTracking::None && m_modes.alternateScroll && m_screen.isAlternateScreen()
        && verticalWheel && event.action == MouseAction::Press) {
        // On the alternate screen the wheel scrolls the program's own view: send cursor keys.
        KeyEvent key;
        // One press gives one arrow key, without the event's modifiers. Going through encodeKey
        // applies the same modes as a typed arrow.
        key.key = event.button == MouseButton::WheelUp ? Key::Up : Key::Down;
        return encodeKey(key);
    }
    return InputEncoder::encodeMouse(event, m_modes);
}

}  // namespace terminal
