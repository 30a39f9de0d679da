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
// text anyone wrote (a line that wraps is written with a letter twice).
class TerminalOutputTextFilter
{
public:
    // The plain text of `bytes`; `mainScreenText`, when given, gets the part of it written
    // while the main screen showed.
    QString filter(QByteArrayView bytes, QString *mainScreenText = nullptr);
    bool isOnAlternateScreen() const { return m_alternateScreen; }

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
};
