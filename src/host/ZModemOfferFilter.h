#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Stands between the remote sender of a download and the local receiver (`rz`) and lets only
// the requested file through: any other file the sender offers is refused with a ZSKIP of our
// own as its offer arrives, and the receiver never sees it; the requested file is offered to
// the receiver once. So the frames judged here are the frames the receiver acts on, the stream
// is read as the receiver reads it: its hunt for headers (parity, XON/XOFF, cancels), its
// escapes (with the sender's "escape all control characters" setting), its check sums, the
// longest data subpacket it takes, and where it stands (waiting for a file, or taking one and
// how much of it), which decides after which headers a data subpacket follows.
class ZModemOfferFilter
{
public:
    struct Output {
        // For the local receiver, in stream order.
        QByteArray toReceiver;
        // Our own answers for the remote sender.
        QByteArray toSender;
    };

    // The receiver's limit for a data subpacket (and for the sender's attention string).
    static constexpr int maxSubpacketLength = 8192;
    static constexpr int maxAttentionLength = 32;
    // A header that may be an offer is held back until it is whole. A sound offer is a few
    // kilobytes even escaped throughout; one that grows past this is the sender's garbage.
    static constexpr qsizetype maxHeldBytes = 65536;

    // `requestedName`: the requested file's name, the last component of the remote path.
    explicit ZModemOfferFilter(QByteArray requestedName);

    Output take(QByteArrayView chunk);
    // The size the sender announced for the requested file, once its offer went through.
    std::optional<qint64> acceptedSize() const { return m_acceptedSize; }
    // The sender held a header back past maxHeldBytes: nothing more is taken (the transfer
    // cannot go on soundly).
    bool hasFailed() const { return m_failed; }

    // A hex ZSKIP header: "not this file".
    static QByteArray skipHeader();

private:
    enum class Stage {
        hunting,        // looking for the pad that starts a header
        afterCancel,    // the byte after a CAN met while hunting
        padded,         // after the pad: more pads, then ZDLE
        frameKind,      // after pad and ZDLE: binary, binary with CRC-32, or hex
        binaryHeader,   // the type, four bytes and the check sum, escaped
        hexHeader,      // the same as fourteen hex digits
        hexLineEnd,     // the byte after a hex header (a CR takes one more with it)
        hexLineFeed,
        subpacket,      // data up to its frame end
        subpacketCheck, // the check sum after the frame end
    };
    // What a subpacket is read for.
    enum class Purpose { offer, attention, command, data, ignored };
    // The receiver's escaped-byte reader: what the bytes so far make.
    enum class Read { nothing, data, frameEnd, cancel, bad };
    // Results of a header hunt besides a frame type.
    static constexpr int headerError = -1;
    static constexpr int headerCancelled = 16;
    static constexpr int headerFrameEnd = 0x100;

    void step(quint8 byte);
    void takePlainData();
    Read readEscaped(quint8 byte, quint8 *value);
    // The byte as the receiver reads it without its parity bit; nothing for one it passes over.
    std::optional<quint8> readSevenBit(quint8 byte) const;
    // Back to hunting for a header: after a header, or anew after garbage.
    void hunt(bool startOver = true);
    void cancelSeen();
    void headerFrameKind(quint8 kind);
    void headerByte(quint8 byte);
    void headerRead(int type);
    void startSubpacket(Purpose purpose, int limit);
    void subpacketByte(Read read, quint8 value);
    void subpacketRead(Read result);
    void offerRead(bool whole);
    void receiverEnded();
    bool isRequestedOffer() const;
    std::optional<qint64> offeredSize() const;

    // The bytes of a header that may be an offer: held from the current byte on, then let
    // through to the receiver, or dropped.
    void holdFromCurrentByte();
    void release();
    void drop();

    const QByteArray m_requestedName;
    Output m_output;

    Stage m_stage = Stage::hunting;
    int m_cancelCount = 5;
    // The escaped-byte reader: within an escape, and the CANs it has passed over.
    bool m_inEscape = false;
    int m_escapeCans = 0;
    // The sender asked for every control character to be escaped (the receiver then drops raw ones).
    bool m_controlEscaped = false;

    // The header being read.
    bool m_crc32 = false;
    bool m_hexFrame = false;
    QByteArray m_header;
    int m_hexHigh = -1;
    quint16 m_crc16 = 0;
    quint32 m_crc32Value = 0;

    // The data subpacket being read.
    Purpose m_purpose = Purpose::ignored;
    int m_limit = 0;
    QByteArray m_subpacket;
    qint64 m_subpacketLength = 0;
    quint8 m_frameEnd = 0;
    int m_checkBytes = 0;

    // Where the receiver stands.
    bool m_receiving = false;
    qint64 m_received = 0;
    // The requested file's offer (its subpacket), once it went through.
    std::optional<QByteArray> m_acceptedOffer;
    // The offer answered last, to tell its repeats.
    QByteArray m_lastOffer;
    std::optional<qint64> m_acceptedSize;
    // The receiver takes no more offers (it ended, or what it does is unknown).
    bool m_offersClosed = false;

    // A header that may turn out to be an offer, held back from the receiver.
    bool m_holding = false;
    QByteArray m_held;
    bool m_failed = false;

    // The chunk being taken: where the bytes not yet passed on start, and the current byte.
    QByteArrayView m_chunk;
    qsizetype m_runStart = 0;
    qsizetype m_index = 0;
};
