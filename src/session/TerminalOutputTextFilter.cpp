#include "session/TerminalOutputTextFilter.h"

namespace {

constexpr char escape = 0x1b;
constexpr char bell = 0x07;
// CAN and SUB abandon any sequence in progress.
bool cancels(char c) { return c == 0x18 || c == 0x1a; }
// Text, UTF-8 bytes and the controls that edit a line stay; other controls go.
bool keptInGround(char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\b' || (c & 0x80) || (c >= 0x20 && c != 0x7f); }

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
            while (at < end && keptInGround(*at))
                ++at;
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
