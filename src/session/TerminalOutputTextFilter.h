#pragma once

#include "platform/Utf8StreamDecoder.h"

#include <QByteArrayView>
#include <QString>

// Turns a tab's raw output into its plain text, one run of bytes at a time: escape
// sequences (CSI, OSC, DCS and the rest) are removed whole, UTF-8 is decoded across runs,
// and of the control characters only tab, line feed, carriage return and backspace are
// kept, for the reader to apply. Correct at any split point.
class TerminalOutputTextFilter
{
public:
    QString filter(QByteArrayView bytes);

private:
    enum class State { ground, escape, escapeIntermediate, controlSequence, string, stringEscape };

    static State afterEscape(char c);

    State m_state = State::ground;
    Utf8StreamDecoder m_decoder;
};
