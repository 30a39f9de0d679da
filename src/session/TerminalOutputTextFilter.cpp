#include "session/TerminalOutputTextFilter.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char escape = 0x1b;
constexpr char bell = 0x07;
// CAN and SUB abandon any sequence in progress.
bool cancels(char c) { return c == 0x18 || c == 0x1a; }
// Text, UTF-8 bytes and the controls that edit a line stay; other controls go.
bool keptInGround(char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\b' || (c & 0x80) || (c >= 0x20 && c != 0x7f); }

// Whether eight bytes are all kept without a look at each: none below 0x20 (the controls
// and ESC) and none DEL. Bytes from 0x80 up (UTF-8) are kept.
bool plainWordAt(const char *at)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t belowSpace = (word - ones * 0x20) & ~word & highBits;
    const std::uint64_t notDelete = word ^ (ones * 0x7f);
    const std::uint64_t isDelete = (notDelete - ones) & ~notDelete & highBits;
    return (belowSpace | isDelete) == 0;
}

}  // namespace

// The state after ESC and the byte that follows it.
TerminalOutputTextFilter::State TerminalOutputTextFilter::afterEscape(char c)
{
    if (c == '[')
        return State::controlSequence;
    if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_')
        return State::string;
    if (c >= 0x20 && c <= 0x2f)
        return State::escapeIntermediate;
    if (c == escape)
        return State::escape;
    return State::ground;
}

QString TerminalOutputTextFilter::filter(QByteArrayView bytes)
{
    QByteArray kept;
    kept.reserve(bytes.size());
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at < end) {
        if (m_state == State::ground) {
            // Text between sequences goes over a run at a time: output floods are mostly text.
            const char *const run = at;
            for (;;) {
                while (end - at >= 8 && plainWordAt(at))
                    at += 8;
                if (at == end || !keptInGround(*at))
                    break;
                ++at;
            }
            kept.append(run, at - run);
            if (at < end && *at++ == escape)
                m_state = State::escape;
            continue;
        }
        const char c = *at++;
        switch (m_state) {
        case State::ground:  // taken above
            break;
        case State::escape:
            m_state = afterEscape(c);
            break;
        case State::escapeIntermediate:
            if (c == escape)
                m_state = State::escape;
            else if (cancels(c) || (c >= 0x30 && c <= 0x7e))
                m_state = State::ground;
            break;
        case State::controlSequence:
            if (c == escape)
                m_state = State::escape;
            else if (cancels(c) || (c >= 0x40 && c <= 0x7e))
                m_state = State::ground;
            break;
        case State::string:
            if (c == escape)
                m_state = State::stringEscape;
            else if (c == bell || cancels(c))
                m_state = State::ground;
            break;
        case State::stringEscape:
            // ESC "\" ends the string; any other escape starts a new sequence.
            m_state = c == '\\' ? State::ground : afterEscape(c);
            break;
        }
    }
    return m_decoder.decode(kept);
}
