#include "session/TerminalOutputTail.h"

#include "text/SensitiveTextTail.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

bool isLowSurrogate(char16_t unit) { return (unit & 0xfc00) == 0xdc00; }

// The characters of a stretch of text: its low surrogates finish characters counted already.
qsizetype charactersIn(QStringView text)
{
    qsizetype count = text.size();
    for (const QChar c : text)
        count -= isLowSurrogate(c.unicode());
    return count;
}

// Whether four UTF-16 units hold nothing the tail looks at one by one: no unit below 0x0e
// (carriage return, backspace and the line feed's neighbours) and none from 0x8000 up (low
// surrogates among them).
bool plainUnitsAt(const QChar *at)
{
    constexpr std::uint64_t ones = 0x0001000100010001ULL;
    constexpr std::uint64_t highBits = 0x8000800080008000ULL;
    std::uint64_t units;
    std::memcpy(&units, at, sizeof units);
    return (((units - ones * 0x0e) | units) & highBits) == 0;
}

}  // namespace

void TerminalOutputTail::append(QStringView text)
{
    const QChar *at = text.begin();
    const QChar *const end = text.end();
    while (at < end) {
        // Text up to the next carriage return or backspace, line feeds and all, is appended
        // at once: a line feed only ends the line and counts as a character.
        const QChar *const run = at;
        qsizetype lowSurrogates = 0;
        for (;;) {
            while (end - at >= 4 && plainUnitsAt(at))
                at += 4;
            if (at == end || at->unicode() == u'\r' || at->unicode() == u'\b')
                break;
            lowSurrogates += isLowSurrogate(at->unicode());
            ++at;
        }
        if (at > run) {
            // After a carriage return, text overwrites the line; a line feed keeps it.
            if (m_atLineStart && run->unicode() != u'\n')
                overwriteLine();
            m_atLineStart = false;
            m_text.append(run, at - run);
            m_characters += (at - run) - lowSurrogates;
        }
        if (at == end)
            break;
        if (*at++ == QLatin1Char('\r'))
            m_atLineStart = true;
        else if (!m_text.isEmpty() && !m_text.endsWith(QLatin1Char('\n'))) {
            // A backspace takes back a character.
            m_text.chop(m_text.back().isLowSurrogate() && m_text.size() > 1 ? 2 : 1);
            --m_characters;
        }
    }
    trim();
}

void TerminalOutputTail::overwriteLine()
{
    const qsizetype lineStart = m_text.lastIndexOf(QLatin1Char('\n')) + 1;
    m_characters -= charactersIn(QStringView(m_text).sliced(lineStart));
    if (lineStart == 0)
        m_characters -= std::exchange(m_trimmedOfLine, 0);
    m_text.truncate(lineStart);
}

void TerminalOutputTail::appendBuiltAfterLineFeed(const TerminalOutputTail &lines)
{
    if (lines.m_characters == 0)
        return;
    // Longer than what is kept: nothing here before it is kept either.
    if (lines.m_text.size() >= keptCharacters)
        m_text = lines.m_text;
    else
        m_text.append(lines.m_text);
    m_characters += lines.m_characters;
    // Its lines start with a line feed: the line written now is one of them.
    m_trimmedOfLine = lines.m_trimmedOfLine;
    m_atLineStart = lines.m_atLineStart;
    trim();
}

void TerminalOutputTail::trim()
{
    // Up to twice what is kept, so trimming happens once in a while, not on every piece.
    if (m_text.size() <= 2 * keptCharacters)
        return;
    // What is kept leaves the app masked: it starts at a line start where one falls in the end
    // kept, and never inside a secret (a cut through "DB_PASSWORD=x" would leave "WORD=x").
    const qsizetype cut = SensitiveTextTail::start(m_text, keptCharacters);
    // A cut inside the line being written keeps count of what it took of that line.
    if (m_text.indexOf(QLatin1Char('\n'), cut) >= 0) {
        m_trimmedOfLine = 0;
    } else {
        const qsizetype lineStart = m_text.lastIndexOf(QLatin1Char('\n'), cut - 1) + 1;
        m_trimmedOfLine = (lineStart == 0 ? m_trimmedOfLine : 0)
                          + charactersIn(QStringView(m_text).sliced(lineStart, cut - lineStart));
    }
    m_text.remove(0, cut);
}
