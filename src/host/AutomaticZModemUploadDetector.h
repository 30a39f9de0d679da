#pragma once

#include "session/TerminalFileTransferKind.h"

#include <QByteArray>

#include <mutex>
#include <optional>

// Watches a tab's output for the header with which a remote tool asks for its peer: a remote
// `rz` saying it is ready to receive (the start of a ZRINIT hex header with its ZDLE byte), which
// asks for an upload, or a remote `sz` asking for a receiver (ZRQINIT), which asks for a download.
// Keeps the last 256 bytes, so a header split across chunks is found once its last byte has
// arrived. The output comes from whichever thread carries it at the time (the main thread, or
// the pseudo-terminal's reading thread while output passes by the main thread), one at a time
// and in stream order; a lock of its own keeps the buffer whole as it changes hands.
class AutomaticZModemUploadDetector
{
public:
    static constexpr qsizetype maxBufferSize = 256;

    struct Request {
        TerminalFileTransferKind kind;
        // The buffered bytes from the header's first asterisk on.
        QByteArray bytes;
        bool operator==(const Request &) const = default;
    };

    // The request, when a header is there. A hit keeps the buffer: the owner resets the
    // detector when it takes the transfer up or drops it.
    std::optional<Request> consume(const QByteArray &chunk);
    // Takes a chunk in, as consume() does, only when no header is there with it: false (and
    // nothing taken) when consume() would find one, which must then be given the chunk.
    bool passOver(const QByteArray &chunk);
    void reset();

private:
    // The buffer with the chunk behind it, cut to its last maxBufferSize bytes. Called with
    // m_mutex held.
    QByteArray bufferWith(const QByteArray &chunk) const;

    std::mutex m_mutex;
    QByteArray m_buffer;
};
