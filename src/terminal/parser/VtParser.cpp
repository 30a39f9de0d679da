#include "parser/VtParser.h"

#include "core/Utf8Run.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace terminal {

namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t BEL = 0x07;
constexpr std::uint8_t CAN = 0x18;
constexpr std::uint8_t SUB = 0x1A;
constexpr std::uint8_t DEL = 0x7F;
constexpr char32_t replacementCharacter = 0xFFFD;

constexpr bool isIntermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
constexpr bool isParamByte(std::uint8_t b) { return (b >= '0' && b <= '9') || b == ';' || b == ':'; }
constexpr bool isPrivateMarker(std::uint8_t b) { return b >= 0x3C && b <= 0x3F; }
constexpr bool isFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The number of decimal digits that start the eight bytes at `p` (eight when all are) and,
// when fewer, their value; no branch depends on how many there are. A byte is no digit
// exactly when it minus '0' has its top bit set or, plus 0x76, reaches 0x80; borrows and
// carries only spill into the bytes after the first that fails.
[[gnu::always_inline]] inline int decimalDigits(const std::uint8_t *p, std::uint32_t &value)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t tops = 0x8080808080808080;
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if constexpr (std::endian::native == std::endian::big)
        x = __builtin_bswap64(x);  // the first byte lowest
    const std::uint64_t d = x - '0' * ones;
    const std::uint64_t failing = (d | (d + 0x76 * ones)) & tops;
    const int count = failing ? std::countr_zero(failing) / 8 : 8;
    if (count <= 4) {
        // The usual case, in 32 bits: the digits moved to the top bytes, the first highest,
        // then combined pairwise (no digits shift the low word out whole).
        std::uint64_t v = (d << 32) << (32 - 8 * count) >> 32;
        v = (v * 10 + (v >> 8)) & 0x00FF00FF;
        value = std::uint32_t((v * ((100 << 16) + 1)) >> 16) & 0xFFFF;
        return count;
    }
    // Five to eight digits, in 64 bits.
    std::uint64_t v = d << (64 - 8 * count);
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32)))
         + (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))))
        >> 32;
    value = std::uint32_t(v);
    return count;
}

}  // namespace

std::size_t VtParser::feed(std::string_view bytes)
{
    const auto *begin = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const auto *p = begin;
    const auto *end = p + bytes.size();
    m_paused = false;
    if (m_holdsByte) {
        m_holdsByte = false;
        byte(m_heldByte);
    }
    while (p < end && !m_paused) {
        // Fast paths: text and whole CSIs in the ground state, CSI parameters, and the body
        // of an OSC string. Anything unusual takes byte().
        if (m_state == State::Ground && m_utf8Remaining == 0) {
            p = groundRun(p, end);
            if (p == end)
                break;
        } else if (m_state == State::CsiParam && m_utf8Remaining == 0) {
            while (p < end) {
                const std::uint8_t b = *p;
                if (b >= '0' && b <= '9') {
                    m_paramValue = std::min((m_paramValue < 0 ? 0 : m_paramValue) * 10 + (b - '0'),
                                            limits::maxParameterValue);
                    m_paramPending = true;
                } else if (b == ';' || b == ':') {
                    paramByte(b);
                } else {
                    break;
                }
                ++p;
            }
            if (p < end && isFinal(*p)) {
                finishSequence(*p++, true);
                continue;
            }
            if (p == end)
                break;
        } else if ((m_state == State::OscString || m_state == State::ApcString || m_state == State::DcsStream)
                   && !m_stringEscape) {
            const auto *run = p;
            while (p < end && *p >= 0x20 && *p != DEL)
                ++p;
            if (p != run) {
                const std::size_t length = std::size_t(p - run);
                if (m_state == State::DcsStream)
                    streamData({reinterpret_cast<const char *>(run), length});
                else if (!stringHasRoomFor({reinterpret_cast<const char *>(run), length}))
                    m_stringOverflow = true;
                else if (!m_stringOverflow)
                    m_string.append(reinterpret_cast<const char *>(run), length);
                continue;
            }
        }
        byte(*p++);
    }
    flushText();
    return std::size_t(p - begin);
}

// Reads the parameters, intermediates and final byte of a CSI starting after "ESC [" and
// dispatches it. Returns where the input continues, or nullptr (having changed nothing)
// when the sequence is cut off or holds something only the state machine handles.
const std::uint8_t *VtParser::csiInOneGo(const std::uint8_t *p, const std::uint8_t *end)
{
    // m_sequence is free in the ground state, so it is filled in place; a fallback starts
    // the sequence over from its ESC.
    VtSequence &s = m_sequence;
    VtParams::Filler params(s.params);
    bool newGroup = true;
    // A parameter as the sequence holds it: -1 when it has no digits.
    auto parameterOf = [](int digits, std::uint32_t value) {
        return digits == 0 ? -1 : int(std::min<std::uint32_t>(value, limits::maxParameterValue));
    };
    // The parameter the loop below starts with, when it was read before it.
    std::uint32_t value = 0;
    int count = 0;
    bool readAhead = false;
    if (end - p >= 16) {
        // Room for two parameters read eight bytes at a time. A cursor position (two numbers
        // and H) and an erase to the end of the line (K alone), most of what cursor-addressing
        // programs send, go to the handler without filling the sequence; anything else goes on
        // from the parameters read.
        count = decimalDigits(p, value);
        if (count == 8)
            return nullptr;  // a number this long is for the state machine
        if (p[count] == ';') {
            const std::uint8_t *second = p + count + 1;
            std::uint32_t column = 0;
            const int columnDigits = decimalDigits(second, column);
            if (columnDigits == 8)
                return nullptr;
            if (second[columnDigits] == 'H') {
                flushText();
                m_handler.cursorPosition(parameterOf(count, value), parameterOf(columnDigits, column));
                return second + columnDigits + 1;
            }
            params.append(parameterOf(count, value), true);
            p = second;
            value = column;
            count = columnDigits;
            readAhead = true;
        } else if (count == 0 && *p == 'K') {
            flushText();
            m_handler.eraseToEndOfLine();
            return p + 1;
        } else {
            readAhead = count != 0 || !isPrivateMarker(*p);
        }
    }
    s.privateMarker = 0;
    if (!readAhead && isPrivateMarker(*p))
        s.privateMarker = char(*p++);
    for (;;) {
        // A parameter: its digits (a number past the limit only needs to stay past it), then
        // a separator or the end of the parameters.
        if (!readAhead) {
            value = 0;
            count = 0;
            if (end - p >= 8) {
                count = decimalDigits(p, value);
                if (count == 8)
                    return nullptr;  // a number this long is for the state machine
            } else {
                for (; p + count < end && std::uint8_t(p[count] - '0') < 10; ++count)
                    value = std::min<std::uint32_t>(value * 10 + (p[count] - '0'), limits::maxParameterValue + 1);
                if (p + count == end)
                    return nullptr;  // cut off: the state machine waits for the rest
            }
        }
        readAhead = false;
        p += count;
        const int parameter = parameterOf(count, value);
        const std::uint8_t next = *p;  // in reach: fewer than eight digits were read
        if (next == ';' || next == ':') {
            params.append(parameter, newGroup);
            newGroup = next == ';';
            if (++p == end)
                return nullptr;
            continue;
        }
        // The last parameter counts when it has digits or a separator came before it.
        if (count != 0 || !params.empty())
            params.append(parameter, newGroup);
        break;
    }
    params.finish();
    s.intermediates = {};
    s.intermediateCount = 0;
    while (p < end && isIntermediate(*p)) {
        if (s.intermediateCount == limits::maxIntermediates)
            return nullptr;
        s.intermediates[std::size_t(s.intermediateCount++)] = char(*p++);
    }
    if (p == end || !isFinal(*p))
        return nullptr;
    s.finalByte = char(*p);
    flushText();
    m_handler.csiDispatch(s);
    return p + 1;
}

// Printable ASCII runs, whole UTF-8 characters and whole CSIs follow one another without
// leaving the ground state (a dispatched CSI or printed text never changes the parser's
// state), so the state is not looked at again between them. Returns at the end or at the
// first byte the state machine must read.
const std::uint8_t *VtParser::groundRun(const std::uint8_t *p, const std::uint8_t *end)
{
    while (p < end) {
        if (*p == ESC) {
            // A whole CSI in the buffer is read in one go; anything unusual in it, or a cut,
            // leaves it to the state machine.
            if (end - p < 3 || p[1] != '[')
                return p;
            const std::uint8_t *next = csiInOneGo(p + 2, end);
            if (!next)
                return p;
            p = next;
            continue;
        }
        const auto *run = p;
        p = Utf8Run::printableAsciiEnd(p, end);
        if (p != run) {
            flushText();
            m_handler.printAscii({reinterpret_cast<const char *>(run), std::size_t(p - run)});
            continue;
        }
        if (*p < 0xC2)
            return p;
        p = textRun(p, end);
        if (p == run)
            return p;
    }
    return p;
}

void VtParser::reset()
{
    if (m_state == State::DcsStream)
        m_handler.dcsEnd(false);
    m_holdsByte = false;
    m_textLength = 0;
    m_utf8Remaining = 0;
    enter(State::Ground);
}

void VtParser::enter(State state)
{
    m_state = state;
    switch (state) {
    case State::Escape:
    case State::CsiEntry:
    case State::DcsEntry:
        clearSequence();
        break;
    case State::OscString:
    case State::DcsPassthrough:
    case State::DcsStream:
    case State::ApcString:
    case State::IgnoredString:
        m_string.clear();
        m_stringOverflow = false;
        m_stringEscape = false;
        m_oscCapacity = 0;
        break;
    default:
        break;
    }
}

void VtParser::clearSequence()
{
    m_sequence.params.clear();
    m_sequence.privateMarker = 0;
    m_sequence.intermediates = {};
    m_sequence.intermediateCount = 0;
    m_sequence.finalByte = 0;
    m_intermediateOverflow = false;
    m_paramPending = false;
    m_paramNewGroup = true;
    m_paramValue = -1;
}

void VtParser::byte(std::uint8_t b)
{
    if (isStringState()) {
        stringByte(b);
        return;
    }
    if (m_utf8Remaining > 0 || b >= 0x80) {
        decodeUtf8(b);
        return;
    }
    if (b < 0x20) {
        control(b);
        return;
    }
    if (b == DEL)
        return;

    switch (m_state) {
    case State::Ground:
        codePoint(b);
        break;
    case State::Escape:
        if (isIntermediate(b)) {
            collectIntermediate(b);
            m_state = State::EscapeIntermediate;
        } else if (b == '[') {
            enter(State::CsiEntry);
        } else if (b == ']') {
            enter(State::OscString);
        } else if (b == 'P') {
            enter(State::DcsEntry);
        } else if (b == '_') {
            enter(State::ApcString);
        } else if (b == 'X' || b == '^') {
            enter(State::IgnoredString);
        } else if (b == '\\') {
            enter(State::Ground);  // a lone ST
        } else {
            m_sequence.finalByte = char(b);
            m_handler.escDispatch(m_sequence);
            enter(State::Ground);
        }
        break;
    case State::EscapeIntermediate:
        if (isIntermediate(b)) {
            collectIntermediate(b);
        } else {
            m_sequence.finalByte = char(b);
            if (!m_intermediateOverflow)
                m_handler.escDispatch(m_sequence);
            enter(State::Ground);
        }
        break;
    case State::CsiEntry:
    case State::DcsEntry:
        if (isPrivateMarker(b)) {
            m_sequence.privateMarker = char(b);
            m_state = m_state == State::CsiEntry ? State::CsiParam : State::DcsParam;
            break;
        }
        m_state = m_state == State::CsiEntry ? State::CsiParam : State::DcsParam;
        [[fallthrough]];
    case State::CsiParam:
    case State::DcsParam: {
        const bool csi = m_state == State::CsiParam;
        if (isParamByte(b)) {
            paramByte(b);
        } else if (isIntermediate(b)) {
            collectIntermediate(b);
            m_state = csi ? State::CsiIntermediate : State::DcsIntermediate;
        } else if (isFinal(b)) {
            finishSequence(b, csi);
        } else if (csi) {
            m_state = State::CsiIgnore;
        } else {
            enter(State::IgnoredString);
        }
        break;
    }
    case State::CsiIntermediate:
    case State::DcsIntermediate: {
        const bool csi = m_state == State::CsiIntermediate;
        if (isIntermediate(b)) {
            collectIntermediate(b);
        } else if (isFinal(b)) {
            finishSequence(b, csi);
        } else if (csi) {
            m_state = State::CsiIgnore;
        } else {
            enter(State::IgnoredString);
        }
        break;
    }
    case State::CsiIgnore:
        if (isFinal(b))
            enter(State::Ground);
        break;
    default:
        break;
    }
}

// C0 controls act the same in every state except inside strings: ESC starts over, CAN and
// SUB abort, the rest execute (DCS parameter states ignore them).
void VtParser::control(std::uint8_t c)
{
    if (c == ESC) {
        flushText();
        enter(State::Escape);
        return;
    }
    if (c == CAN || c == SUB) {
        flushText();
        m_handler.execute(c);
        enter(State::Ground);
        return;
    }
    if (m_state == State::DcsEntry || m_state == State::DcsParam || m_state == State::DcsIntermediate)
        return;
    flushText();
    m_handler.execute(c);
}

void VtParser::decodeUtf8(std::uint8_t b)
{
    if (m_utf8Remaining == 0) {
        if (b >= 0xC2 && b <= 0xDF) {
            m_utf8CodePoint = b & 0x1F;
            m_utf8Remaining = 1;
            m_utf8Low = 0x80;
            m_utf8High = 0xBF;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_utf8CodePoint = b & 0x0F;
            m_utf8Remaining = 2;
            m_utf8Low = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            m_utf8High = b == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_utf8CodePoint = b & 0x07;
            m_utf8Remaining = 3;
            m_utf8Low = b == 0xF0 ? 0x90 : 0x80;
            m_utf8High = b == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        } else {
            codePoint(replacementCharacter);
        }
        return;
    }
    if (b < m_utf8Low || b > m_utf8High) {
        // A truncated sequence counts as one bad character; the byte that broke it is read afresh.
        m_utf8Remaining = 0;
        codePoint(replacementCharacter);
        byte(b);
        return;
    }
    m_utf8CodePoint = (m_utf8CodePoint << 6) | (b & 0x3F);
    m_utf8Low = 0x80;
    m_utf8High = 0xBF;
    if (--m_utf8Remaining == 0)
        codePoint(m_utf8CodePoint);
}

// UTF-8 text: the handler prints what it can straight from the bytes; the buffer of code
// points takes what it leaves. Out of line, so that the ground loop keeps its registers.
const std::uint8_t *VtParser::textRun(const std::uint8_t *p, const std::uint8_t *end)
{
    flushText();
    const std::size_t taken = m_handler.printUtf8({reinterpret_cast<const char *>(p), std::size_t(end - p)});
    return taken > 0 ? p + taken : decodeRun(p, end);
}

// Decodes the characters the fast UTF-8 reader takes straight into the text buffer. Stops at
// the first byte that needs the careful path.
const std::uint8_t *VtParser::decodeRun(const std::uint8_t *p, const std::uint8_t *end)
{
    Utf8Run run(p, end);
    char32_t *const text = m_text.data();
    std::size_t length = m_textLength;
    char32_t c;
    while (run.next(c)) {
        if (length == m_text.size()) {
            m_textLength = length;
            flushText();
            length = 0;
        }
        text[length++] = c;
        run.take();
    }
    m_textLength = length;
    return run.position();
}

void VtParser::codePoint(char32_t cp)
{
    if (cp >= 0x80 && cp <= 0x9F)
        return;  // a C1 control decoded from UTF-8 is no control (controls are bytes), nor text
    if (m_state != State::Ground)
        return;  // a character inside a control sequence means nothing
    if (m_textLength == m_text.size())
        flushText();
    m_text[m_textLength++] = cp;
}

void VtParser::stringByte(std::uint8_t b)
{
    if (m_stringEscape) {
        m_stringEscape = false;
        // note: cut commands. ESC followed by anything but a backslash cuts the string short.
        // An OSC or a DCS so cut still counts (some programs end them so), but a program's
        // command (APC) cut off, as by the end of the program that was writing it and the
        // shell's next output, is dropped: nothing it asks is done or answered.
        if (b != '\\' && m_state == State::ApcString)
            m_stringOverflow = true;
        finishString(false);
        if (b == '\\') {
            enter(State::Ground);
            return;
        }
        // ESC followed by anything else ends the string and starts a new sequence.
        enter(State::Escape);
        if (m_paused) {
            m_heldByte = b;
            m_holdsByte = true;
            return;
        }
        byte(b);
        return;
    }
    const bool collect = m_state != State::IgnoredString;
    switch (b) {
    case ESC:
        m_stringEscape = true;
        return;
    case BEL:
        if (m_state == State::OscString) {
            finishString(true);
            enter(State::Ground);
        }
        return;
    case CAN:
    case SUB:
        if (m_state == State::DcsStream)
            m_handler.dcsEnd(false);
        m_handler.execute(b);
        enter(State::Ground);
        return;
    default:
        break;
    }
    if (b < 0x20 || b == DEL || !collect)
        return;
    if (m_state == State::DcsStream) {
        const char c = char(b);
        streamData({&c, 1});
    } else if (const char c = char(b); !stringHasRoomFor({&c, 1})) {
        m_stringOverflow = true;
    } else if (!m_stringOverflow) {
        m_string.push_back(char(b));
    }
}

bool VtParser::stringHasRoomFor(std::string_view more)
{
    std::size_t cap = limits::maxDcsBytes;
    if (m_state == State::ApcString) {
        cap = limits::maxApcBytes;
    } else if (m_state == State::OscString) {
        cap = std::max(limits::maxOscBytes, m_oscCapacity);
        if (m_string.size() + more.size() > cap && m_oscCapacity == 0 && !m_stringOverflow) {
            // Only a string that reached the usual cap asks whether it may grow further; it
            // tells by its start, which may still be in the bytes coming in.
            std::string head = m_string.substr(0, 64);
            head.append(more.substr(0, 64 - head.size()));
            m_oscCapacity = std::max<std::size_t>(1, m_handler.oscCapacity(head));
            cap = std::max(limits::maxOscBytes, m_oscCapacity);
        }
    }
    return m_string.size() + more.size() <= cap;
}

void VtParser::streamData(std::string_view bytes)
{
    m_handler.dcsData(bytes);
}

void VtParser::finishString(bool bellTerminated)
{
    if (m_state == State::DcsStream) {
        m_handler.dcsEnd(true);
    } else if (!m_stringOverflow) {
        if (m_state == State::OscString)
            m_handler.oscDispatch(m_string, bellTerminated);
        else if (m_state == State::DcsPassthrough)
            m_handler.dcsDispatch(m_sequence, m_string);
        else if (m_state == State::ApcString)
            m_handler.apcDispatch(m_string);
    }
    // Release the memory of a large string (a clipboard write) instead of keeping it for good.
    if (m_string.capacity() > 64 * 1024)
        std::string().swap(m_string);
    else
        m_string.clear();
    m_stringOverflow = false;
}

// The final byte of a CSI dispatches it; that of a DCS starts its string.
void VtParser::finishSequence(std::uint8_t finalByte, bool csi)
{
    m_sequence.finalByte = char(finalByte);
    finishParams();
    if (csi) {
        if (!m_intermediateOverflow)
            m_handler.csiDispatch(m_sequence);
        enter(State::Ground);
        return;
    }
    const VtSequence hooked = m_sequence;
    if (m_intermediateOverflow)
        enter(State::IgnoredString);
    else
        enter(m_handler.dcsStart(hooked) ? State::DcsStream : State::DcsPassthrough);
    m_sequence = hooked;
}

void VtParser::collectIntermediate(std::uint8_t b)
{
    if (m_sequence.intermediateCount < limits::maxIntermediates)
        m_sequence.intermediates[m_sequence.intermediateCount++] = char(b);
    else
        m_intermediateOverflow = true;
}

void VtParser::paramByte(std::uint8_t b)
{
    m_paramPending = true;
    if (b >= '0' && b <= '9') {
        m_paramValue = std::min((m_paramValue < 0 ? 0 : m_paramValue) * 10 + (b - '0'), limits::maxParameterValue);
        return;
    }
    m_sequence.params.append(m_paramValue, m_paramNewGroup);
    m_paramValue = -1;
    m_paramNewGroup = b == ';';
}

void VtParser::finishParams()
{
    if (m_paramPending)
        m_sequence.params.append(m_paramValue, m_paramNewGroup);
}

void VtParser::flushTextNow()
{
    m_handler.print(std::u32string_view(m_text.data(), m_textLength));
    m_textLength = 0;
}

}  // namespace terminal
