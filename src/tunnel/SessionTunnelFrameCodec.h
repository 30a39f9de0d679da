#pragma once

#include "tunnel/SessionTunnelProtocolMessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// Writes frames as JSON lines and picks them out of a terminal's output, where they stand among
// prompts, echoed commands and other programs' text.
namespace SessionTunnelFrameCodec {

// The most payload bytes one "data" frame carries, in both directions.
inline constexpr qsizetype payloadChunk = 12288;

// The frame as one compact JSON object and a line feed; absent fields are left out.
QByteArray encode(const SessionTunnelProtocolMessage &message);

// What one line of output was.
struct Item {
    enum class Kind {
        frame,
        // The line names the decoder's token but is no frame: bytes of a frame were lost or
        // changed on the way, so whatever it carried is gone.
        unreadableLine,
        // A line longer than the buffer limit was cut away unread.
        overlongLine,
    };
    Kind kind = Kind::frame;
    SessionTunnelProtocolMessage frame;  // for Kind::frame
    // Where the line ended in the chunk that completed it: the offset just past its line feed.
    qsizetype end = 0;
};

// Turns chunks of output into the frames they complete, in order. Lines that are not frames
// are passed over; lines that name the token yet do not read as a frame are reported, so the
// caller can tell that data was lost instead of losing it silently. Complete lines are always
// read, however large the chunk; only an unfinished line is bounded by bufferLimit, past which
// it is dropped up to its line feed.
class Decoder {
public:
    static constexpr qsizetype bufferLimit = 262144;

    explicit Decoder(const QByteArray &token = {}) : m_token(token) {}

    QList<Item> decode(QByteArrayView chunk);
    // The received bytes of the unfinished line.
    const QByteArray &buffer() const { return m_buffer; }

private:
    void decodeLine(QByteArrayView line, qsizetype end, QList<Item> &items) const;

    QByteArray m_token;
    QByteArray m_buffer;
    bool m_skippingLine = false;
};

// Reads one line (without its line feed) as a frame: a JSON object with "v" (an integer),
// "token" and "type" (texts), and optionally "channel" (0...4294967295), "data" and "message"
// (texts); unknown keys are ignored. Nothing for anything else.
std::optional<SessionTunnelProtocolMessage> parseLine(QByteArrayView line);

}  // namespace SessionTunnelFrameCodec
