#pragma once

#include "platform/Utf8StreamDecoder.h"

#include <QByteArrayView>
#include <QString>

// Turns a tab's raw output into its plain text, one run of bytes at a time: escape
// sequences (CSI, OSC, DCS and the rest) are removed whole, UTF-8 is decoded across runs,
// and of the control characters only tab, line feed, carriage return and backspace are
// kept, for the reader to apply. Correct at any split point.
//
// It also follows whether the program shows the alternate screen (modes 47, 1047, 1049): what
// a full-screen program writes there is drawn by cursor moves, and read in order it is no
// text anyone wrote (a line that wraps is written with a letter twice); and where the output
// switched the paste frame (mode 2004) on.
class TerminalOutputTextFilter
{
public:
    // The plain text of `bytes`; `mainScreenText`, when given, gets the part of it written
    // while the main screen showed.
    QString filter(QByteArrayView bytes, QString *mainScreenText = nullptr);
    bool isOnAlternateScreen() const { return m_alternateScreen; }
    // How often the output asked for the alternate screen so far (also while it showed).
    quint64 alternateScreenRequests() const { return m_alternateScreenRequests; }
    // The paste frame (mode 2004): whether the output last switched it on, and how often it
    // did so far. Who asked for it tells whether the frame is read: a line editor asks anew
    // at each prompt, a file shown with `cat` may ask as well.
    bool isPasteFrameOn() const { return m_pasteFrame; }
    quint64 pasteFrameRequests() const { return m_pasteFrameRequests; }

private:
    enum class State { ground, escape, escapeIntermediate, controlSequence, string, stringEscape };

    static State afterEscape(char c);
    void finishControlSequence(char final);

    State m_state = State::ground;
    Utf8StreamDecoder m_decoder;
    Utf8StreamDecoder m_mainScreenDecoder;
    // The parameters of the control sequence being read, as far as a mode change needs them.
    QByteArray m_parameters;
    bool m_alternateScreen = false;
    quint64 m_alternateScreenRequests = 0;
    bool m_pasteFrame = false;
    quint64 m_pasteFrameRequests = 0;
};
