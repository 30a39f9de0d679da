#pragma once

#include "parser/VtSequence.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace terminal {

// Receives the actions of VtParser. The parser calls it once per run of text, never per
// byte, and knows nothing of what the actions mean.
class VtHandler {
public:
    virtual ~VtHandler() = default;

    // A run of printable ASCII (0x20-0x7E) met in the ground state.
    virtual void printAscii(std::string_view text) = 0;
    // A run of decoded code points other than controls (U+FFFD stands for malformed UTF-8).
    virtual void print(std::u32string_view text) = 0;
    // UTF-8 text met in the ground state, starting with a non-ASCII character: the handler may
    // print its leading characters straight from the bytes and returns how many bytes it
    // took. It takes only characters Utf8Run reads, and none when it would rather have them
    // as code points; the parser hands on the rest through print and the other actions.
    virtual std::size_t printUtf8(std::string_view) { return 0; }
    // A C0 control (0x00-0x1F). The UTF-8 stream has no C1 controls: a raw 0x80-0x9F byte is
    // malformed UTF-8, and U+0080-U+009F decoded from UTF-8 are dropped, as xterm does.
    virtual void execute(std::uint8_t control) = 0;
    virtual void escDispatch(const VtSequence &sequence) = 0;
    virtual void csiDispatch(const VtSequence &sequence) = 0;
    // Two sequences the parser reads without filling a sequence, as cursor-addressing programs
    // send little else: CUP with two plain parameters (CSI row ; column H, -1 for one
    // omitted) and EL without any (CSI K). Each means what csiDispatch of that sequence
    // means, which is what it does unless overridden.
    virtual void cursorPosition(int row, int column)
    {
        VtSequence sequence;
        sequence.params.append(row, true);
        sequence.params.append(column, true);
        sequence.finalByte = 'H';
        csiDispatch(sequence);
    }
    virtual void eraseToEndOfLine()
    {
        VtSequence sequence;
        sequence.finalByte = 'K';
        csiDispatch(sequence);
    }
    // A complete OSC string; `bellTerminated` tells whether BEL (not ST) ended it, so replies
    // can end the same way.
    virtual void oscDispatch(std::string_view payload, bool bellTerminated) = 0;
    // A complete DCS string with its introducing parameters and final byte.
    virtual void dcsDispatch(const VtSequence &sequence, std::string_view payload) = 0;

    // A DCS the handler reads as it arrives (pictures too large to hold as one string):
    // returning true from dcsStart sends its payload through dcsData in pieces, then dcsEnd,
    // with `complete` false when CAN, SUB or a reset cut it off.
    virtual bool dcsStart(const VtSequence &) { return false; }
    virtual void dcsData(std::string_view) {}
    virtual void dcsEnd(bool) {}
    // A complete APC string (ESC _ ... ST), capped at limits::maxApcBytes.
    virtual void apcDispatch(std::string_view) {}
    // The most bytes the OSC string that starts with `head` may collect when that is more
    // than limits::maxOscBytes; strings beyond it are dropped. `head` holds its first 64 bytes
    // (fewer when the string is shorter).
    virtual std::size_t oscCapacity(std::string_view) const { return 0; }
};

}  // namespace terminal
