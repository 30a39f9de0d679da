#pragma once

#include "session/TerminalFileTransferKind.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Follows the two byte streams of a running transfer to the close of its ZMODEM session, so
// the tab's shell gets the terminal back cleanly. The sender closes the session with a ZFIN
// header, the receiver answers with one, and the sender says "OO" (over and out) and ends:
// - download (the remote side sends): once the remote ZFIN has come, what follows from the
//   remote side is only its repeats, line ends and the "OO", until the first byte of anything
//   else: the shell's output, the remote tool having ended. (The "OO" itself may never come:
//   the remote tool flushes its terminal as it ends and may take it along.) The local receiver
//   has said all it has to once its ZFIN answer is out: it would repeat it while it waits for
//   the "OO", and the shell would read the repeats as typed text.
// - upload (the local side sends): the local "OO" is the session's last word; what the remote
//   side says after it, past any repeat of its ZFIN answer, is the shell's. The sender repeats
//   its ZFIN for every header that reaches it before the answer, and only the first goes on:
//   the remote receiver empties its input as it answers, takes a repeat that comes after that
//   for garbage where it waits for the "OO", and then waits seconds for the "OO" again while
//   it holds the terminal (and eats what the user types).
// A remote tool that gives up says so with a run of CANs (ZDLE is always escaped in the
// session, so five in a row are a cancel): it has ended then, what follows is the shell's, and
// nothing more of the local tool goes out.
// Only a hex header whose check sum holds counts, so file data never ends a session by chance.
class ZModemSessionEnd
{
public:
    // A chunk from the remote side, split: the leading part for the local tool, the rest the
    // shell's. Bytes that cannot be told yet (a header or an "OO" cut by the chunk's end) are
    // kept back and come with a later chunk.
    struct Split {
        QByteArray session;
        QByteArray shell;
    };

    explicit ZModemSessionEnd(TerminalFileTransferKind kind);

    Split takeRemote(QByteArrayView chunk);
    // Of a chunk the local tool wrote, what still goes to the remote side (the chunk itself,
    // not a copy, while all of it does). Call it for the bytes that really go out, in order.
    QByteArray localSessionOutput(const QByteArray &chunk);
    // The remote bytes kept back undecided; they are the shell's once the transfer is over.
    QByteArray takePendingRemote() { return std::exchange(m_pendingRemote, QByteArray()); }

    bool hasRemoteEnded() const { return m_remoteEnded; }
    bool hasLocalEnded() const { return m_localEnded; }
    bool wasCancelledByRemote() const { return m_remoteCancelled; }
    // The remote tool is known to have ended (its shell said so): nothing more goes either way.
    void endRemote() { m_remoteEnded = m_localEnded = true; }

    // Where the first cancel in `data` ends (past its CANs and the backspaces after them);
    // none when there is none.
    static std::optional<qsizetype> findCancel(QByteArrayView data);

    // Where the first ZFIN hex header in `data` that starts at or after `from` ends (the index
    // after its check sum); none when there is none, or when one may still be completing at
    // the end of the data.
    static std::optional<qsizetype> findFinishHeader(QByteArrayView data, qsizetype from = 0);

private:
    // The remote side's closing words after its session: how far they go in `data`, and
    // whether something else follows (or the data ends undecided).
    struct Closing {
        qsizetype length = 0;
        bool ended = false;
    };
    Closing closingWords(QByteArrayView data) const;
    // The remote bytes after the session's close began: its closing words go to the tool, the
    // rest to the shell.
    Split splitClosing(QByteArrayView data);
    // Past the line end of the local ZFIN that goes with it, from `index` in the chunk (the
    // line end may be cut by the chunk's end).
    qsizetype passLineEnd(QByteArrayView chunk, qsizetype index);

    TerminalFileTransferKind m_kind;
    // Already passed on, kept to find a header cut by a chunk's end.
    QByteArray m_remoteLookback;
    // The remote stream's last bytes, to find a cancel cut by a chunk's end.
    QByteArray m_cancelLookback;
    QByteArray m_localLookback;
    QByteArray m_pendingRemote;
    bool m_remoteFinishSeen = false;
    bool m_localFinishSeen = false;
    int m_localLineEndBytes = 0;
    // An upload's last chunk ended with the first "O" of the sender's "OO".
    bool m_localHalfOver = false;
    bool m_remoteEnded = false;
    bool m_localEnded = false;
    bool m_remoteCancelled = false;
};
