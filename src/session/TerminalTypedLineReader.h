#pragma once

#include "platform/Utf8StreamDecoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>


// Follows what a user types into a tab, to tell which line a shell will run. Escape
// sequences are dropped whole and bracketed-paste markers are read (a paste's line breaks
// do not submit); history recall, completion, cursor movement and other line editing make
// the line unreliable, because the shell then holds a text the keys alone do not show.
//
// It also tells whether a line was typed in secret: its visible characters must come back
// in the output (the echo), in order. A line submitted before its echo is complete waits
// for it (several may wait, as after a paste of many lines) until the output moves to a new
// line; a line whose echo never came was not shown on screen (a password at a prompt that
// hides input) and is dropped.
class TerminalTypedLineReader
{
public:
    static constexpr qsizetype maxPendingBytes = 8192;

    struct Step {
        enum class Kind { submitted, interrupted };
        Kind kind = Kind::submitted;
        // The submitted line's bytes, and whether only plain typing produced them.
        QByteArray line;
        bool reliable = true;
        // Counts submitted lines from 1, so a line can be followed until its echo is known.
        quint64 serial = 0;
    };

    struct Result {
        // Interrupts and submitted lines whose echo came back, in typing order.
        QList<Step> steps;
        // Whether the bytes held anything the user typed (focus and mouse reports from the
        // terminal do not count).
        bool keystroke = false;
        // Serials of every line submitted by these bytes, whether or not its echo came.
        QList<quint64> submitted;
    };

    Result feed(QByteArrayView bytes);
    static constexpr qsizetype maxWaitingLines = 16;

    // Output text of the tab (escape sequences removed), for the echo. Returns the waiting
    // lines whose echo it completed, in order; `hidden` learns the lines the output moved
    // past without showing them, `echoEnds` where in the text each returned line's echo ended.
    QList<Step> observeOutput(QStringView text, QList<Step> *hidden = nullptr, QList<qsizetype> *echoEnds = nullptr);
    // Forgets the line being typed and any waiting line (the terminal stopped echoing).
    void clear();

    const QByteArray &pendingBytes() const { return m_pending; }
    bool isReliable() const { return m_reliable; }

private:
    enum class Escape { none, escape, controlSequence, singleShift, string, stringEscape, mouseBytes };

    struct EchoWatch {
        QString expected;
        qsizetype matched = 0;
        // Line breaks of the line itself (a pasted text), which its echo shows too.
        qsizetype lineBreaks = 0;
        bool complete() const { return matched == expected.size(); }
        void observe(QChar c)
        {
            if (matched < expected.size() && c == expected.at(matched))
                ++matched;
        }
    };

    struct WaitingLine {
        Step step;
        EchoWatch echo;
    };

    void takeByte(char c, Result &result);
    void finishEscape(char final, Result &result);
    void append(char c);
    void submit(Result &result);
    void resetLine();

    QByteArray m_pending;
    bool m_reliable = true;
    bool m_inPaste = false;
    bool m_pasteCarriageReturn = false;
    Escape m_escape = Escape::none;
    QByteArray m_sequence;
    int m_mouseBytesLeft = 0;
    EchoWatch m_echo;
    Utf8StreamDecoder m_echoDecoder;
    QList<WaitingLine> m_waiting;
    quint64 m_submittedLines = 0;
};
