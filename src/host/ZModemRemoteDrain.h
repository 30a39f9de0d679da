#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Reads what the remote side sends after a transfer ended before the remote tool did (a cancel,
// a stall, a failure), to tell where the remote tool's bytes end and the shell's begin. The
// tool may still be sending data that was on its way, and what it says as it ends (its answer
// to the abort, the rest of its buffer) can come in any order; then the shell writes its prompt.
// - The tools escape every control character they send (the download's `sz` is started with
//   -e, a receiver sends only headers), so a raw ESC is the shell's at once: its integration
//   report, its line editor's set-up or its prompt's colours.
// - A plain prompt ("$ " of a shell without integration) has no ESC, and it may differ from the
//   one shown before the transfer (an exit status, a clock in it). Once the remote side has gone
//   quiet, the shell's part is what follows the tool's last word: its cancel sequence, the line
//   end of a header, the check sum that closes a data subpacket, or within data cut short the
//   last byte that text never holds.
class ZModemRemoteDrain
{
public:
    // What is kept of the stream's end: more than any prompt, less than a data subpacket.
    static constexpr qsizetype maxTailBytes = 1024;

    // The shell's part of the chunk, from its first ESC; none while all of it is the tool's.
    std::optional<QByteArray> take(QByteArrayView chunk);
    // Once the remote side is quiet: what the shell wrote after the tool's last bytes (its
    // prompt); empty when the stream ends with the tool's own bytes.
    QByteArray shellAtEnd() const;

    // Where the remote tool's last bytes in `data` end (0 when `data` holds none of them).
    static qsizetype toolBytesEnd(QByteArrayView data);

private:
    QByteArray m_tail;
};
