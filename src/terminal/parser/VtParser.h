#pragma once

#include "parser/VtHandler.h"
#include "parser/VtSequence.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

// The DEC/xterm byte state machine with UTF-8 decoding. Input may be cut anywhere: a
// sequence or a character split across two feed() calls acts exactly as if fed whole.
// String payloads (OSC, DCS, APC) are capped; an oversized string is dropped, never
// dispatched, and so is an APC cut short by another sequence instead of ending with ST.
// A DCS the handler takes as a stream is passed on as it comes, never collected.
// SOS and PM strings are consumed and ignored.
class VtParser {
public:
    explicit VtParser(VtHandler &handler) : m_handler(handler) {}

    // Parses `bytes` and returns how many it took: all of them, unless the handler asked
    // for a pause while one of them was handled.
    std::size_t feed(std::string_view bytes);
    // Called by the handler from an action: feed() returns once that action's bytes are
    // taken, so the handler may finish long work before anything after it is parsed.
    void pause() { m_paused = true; }
    // Back to the ground state, dropping any half-read sequence or character.
    void reset();
    // Whether the output so far stops inside a control sequence, a string or a character:
    // the bytes that finish it are still to come.
    bool isInsideSequence() const { return m_state != State::Ground || m_utf8Remaining > 0 || m_holdsByte; }

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,
        EscapeIntermediate,
        CsiEntry,
        CsiParam,
        CsiIntermediate,
        CsiIgnore,
        DcsEntry,
        DcsParam,
        DcsIntermediate,
        DcsPassthrough,
        DcsIgnore,
        DcsStream,  // a DCS whose payload goes to the handler as it arrives
        OscString,
        ApcString,
        IgnoredString,  // SOS, PM
    };

    void byte(std::uint8_t b);
    void decodeUtf8(std::uint8_t b);
    [[gnu::noinline]] const std::uint8_t *textRun(const std::uint8_t *p, const std::uint8_t *end);
    const std::uint8_t *decodeRun(const std::uint8_t *p, const std::uint8_t *end);
    const std::uint8_t *groundRun(const std::uint8_t *p, const std::uint8_t *end);
    // Inlined into groundRun: the ground loop saves its registers once for a whole run of
    // sequences and text instead of once per sequence.
    [[gnu::always_inline]] inline const std::uint8_t *csiInOneGo(const std::uint8_t *p, const std::uint8_t *end);
    void codePoint(char32_t cp);
    void control(std::uint8_t c);
    void stringByte(std::uint8_t b);
    void finishString(bool bellTerminated);
    // Whether the string being collected may grow by `more`.
    bool stringHasRoomFor(std::string_view more);
    void streamData(std::string_view bytes);
    bool isStringState() const
    {
        return m_state == State::OscString || m_state == State::DcsPassthrough || m_state == State::DcsStream
            || m_state == State::ApcString || m_state == State::IgnoredString;
    }
    void enter(State state);
    void clearSequence();
    void collectIntermediate(std::uint8_t b);
    void paramByte(std::uint8_t b);
    void finishParams();
    void finishSequence(std::uint8_t finalByte, bool csi);
    void flushText()
    {
        if (m_textLength > 0)
            flushTextNow();
    }
    void flushTextNow();

    VtHandler &m_handler;
    State m_state = State::Ground;
    VtSequence m_sequence;
    bool m_intermediateOverflow = false;
    bool m_paramPending = false;  // a parameter has been started (digits or a separator seen)
    bool m_paramNewGroup = true;
    int m_paramValue = -1;

    // UTF-8 decoding state.
    char32_t m_utf8CodePoint = 0;
    int m_utf8Remaining = 0;
    std::uint8_t m_utf8Low = 0x80;
    std::uint8_t m_utf8High = 0xBF;

    // String collection (OSC and DCS). m_stringEscape: ESC seen inside a string, waiting
    // for the backslash of ST.
    std::string m_string;
    bool m_stringOverflow = false;
    bool m_stringEscape = false;
    std::size_t m_oscCapacity = 0;  // asked of the handler once an OSC string is long

    std::array<char32_t, 512> m_text {};
    std::size_t m_textLength = 0;

    bool m_paused = false;
    // The byte after the ESC that ended a string when the handler paused there: taken, and
    // read as the start of a new sequence by the next feed().
    std::uint8_t m_heldByte = 0;
    bool m_holdsByte = false;
};

}  // namespace terminal
