#pragma once

#include <QString>
#include <QStringView>

// The end of a command's output as a terminal shows it, built from the output's plain text:
// a carriage return followed by text overwrites the line, a backspace takes back a
// character of the line. It counts the characters of the text as shown, those trimmed away
// included (a line edit takes back what it removes, so a count above the text's length means
// that much came before it), and keeps the last `keptCharacters` of the text (from a line start).
//
// Text read apart can be joined: a tail built alone from text that starts with a line feed
// is what that text makes of any tail, because nothing after a line feed reaches back
// before it. So the output of a long flood can be built on another thread and appended
// here whole (appendBuiltAfterLineFeed), with the same text, count and pending carriage
// return as appending its characters here.
class TerminalOutputTail
{
public:
    static constexpr qsizetype keptCharacters = 65536;

    void append(QStringView text);
    // `lines` was built alone from text that starts with a line feed.
    void appendBuiltAfterLineFeed(const TerminalOutputTail &lines);
    void clear() { *this = {}; }

    const QString &text() const { return m_text; }
    qint64 characters() const { return m_characters; }
    bool isEmpty() const { return m_text.isEmpty() && m_characters == 0; }

private:
    void trim();

    // Takes the line being written back to its start (a carriage return's text overwrites it).
    void overwriteLine();

    QString m_text;
    qint64 m_characters = 0;
    // Characters of the line being written that trimming took away: a carriage return takes
    // them back too.
    qint64 m_trimmedOfLine = 0;
    bool m_atLineStart = false;
};
