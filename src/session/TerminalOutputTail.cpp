#include "session/TerminalOutputTail.h"

namespace {

bool editsLine(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\b'); }

QString lastOf(const QString &text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    qsizetype from = text.size() - count;
    if (text.at(from).isLowSurrogate())
        ++from;
    return text.mid(from);
}

}  // namespace

void TerminalOutputTail::append(QStringView text)
{
    const QChar *at = text.begin();
    const QChar *const end = text.end();
    while (at < end) {
        // Text between line edits is appended a run at a time.
        const QChar *const run = at;
        qsizetype lowSurrogates = 0;
        for (; at < end && !editsLine(*at); ++at)
            lowSurrogates += at->isLowSurrogate();
        if (at > run) {
            if (m_atLineStart) {
                m_text.truncate(m_text.lastIndexOf(QLatin1Char('\n')) + 1);
                m_atLineStart = false;
            }
            m_text.append(run, at - run);
            m_characters += (at - run) - lowSurrogates;
        }
        if (at == end)
            break;
        const QChar c = *at++;
        if (c == QLatin1Char('\r')) {
            m_atLineStart = true;
        } else if (c == QLatin1Char('\n')) {
            m_atLineStart = false;
            m_text.append(c);
            ++m_characters;
        } else if (!m_text.isEmpty() && !m_text.endsWith(QLatin1Char('\n'))) {
            // A backspace takes back a character.
            m_text.chop(m_text.back().isLowSurrogate() && m_text.size() > 1 ? 2 : 1);
        }
    }
    trim();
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
    m_atLineStart = lines.m_atLineStart;
    trim();
}

QString TerminalOutputTail::last(qsizetype count) const { return lastOf(m_text, count); }

void TerminalOutputTail::trim()
{
    // Up to twice what is kept, so trimming happens once in a while, not on every piece.
    if (m_text.size() > 2 * keptCharacters)
        m_text = lastOf(m_text, keptCharacters);
}
