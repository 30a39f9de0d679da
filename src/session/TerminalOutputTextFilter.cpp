#include "session/TerminalOutputTextFilter.h"

namespace {

constexpr char escape = 0x1b;
constexpr char bell = 0x07;
// CAN and SUB abandon any sequence in progress.
bool cancels(char c) { return c == 0x18 || c == 0x1a; }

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
    for (const char c : bytes) {
        switch (m_state) {
        case State::ground:
            if (c == escape)
                m_state = State::escape;
            else if (c == '\t' || c == '\n' || c == '\r' || c == '\b' || (c & 0x80) || (c >= 0x20 && c != 0x7f))
                kept.append(c);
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
