#include "host/ZModemOfferFilter.h"

#include "host/ZModemCrc.h"

#include <algorithm>
#include <utility>

namespace {

constexpr quint8 pad = '*';
constexpr quint8 escape = 0x18;  // ZDLE, the same byte as CAN
constexpr quint8 cancel = 0x18;
constexpr quint8 binaryFrame = 'A';
constexpr quint8 hexFrame = 'B';
constexpr quint8 binary32Frame = 'C';
// Frame ends: ZCRCE, ZCRCG, ZCRCQ, ZCRCW.
constexpr quint8 endOfFrame = 'h';
constexpr quint8 endGoOn = 'i';
constexpr quint8 endGoOnAcknowledge = 'j';
constexpr quint8 endWait = 'k';
constexpr quint8 escapedDelete = 'l';
constexpr quint8 escapedDeleteHigh = 'm';

// Frame types.
constexpr int initReceiver = 1;
constexpr int initSender = 2;
constexpr int fileOffer = 4;
constexpr int skipFile = 5;
constexpr int notAcknowledged = 6;
constexpr int finish = 8;
constexpr int fileData = 10;
constexpr int endOfFile = 11;
constexpr int command = 18;
// ZSINIT's ZF0 bit for "escape every control character".
constexpr quint8 escapeControlsFlag = 0x40;

bool isFlowControl(quint8 c) { return c == 0x11 || c == 0x91 || c == 0x13 || c == 0x93; }
bool isControl(quint8 c) { return (c & 0x60) == 0; }

}  // namespace

ZModemOfferFilter::ZModemOfferFilter(QByteArray requestedName)
    : m_requestedName(std::move(requestedName))
{
}

QByteArray ZModemOfferFilter::skipHeader()
{
    // Pad, pad, ZDLE, "B", then the type and four zero bytes and their check sum in hex, and
    // the line end; the XON after it restarts a sender that a stray XOFF stopped.
    QByteArray header("**\x18"
                      "B");
    quint16 crc = 0;
    for (const quint8 byte : {quint8(skipFile), quint8(0), quint8(0), quint8(0), quint8(0)}) {
        header += QByteArray::number(byte, 16).rightJustified(2, '0');
        crc = ZModemCrc::update16(crc, byte);
    }
    crc = ZModemCrc::update16(ZModemCrc::update16(crc, 0), 0);
    header += QByteArray::number(crc, 16).rightJustified(4, '0');
    header += "\r\x8a\x11";
    return header;
}

ZModemOfferFilter::Output ZModemOfferFilter::take(QByteArrayView chunk)
{
    if (m_failed)
        return {};
    m_chunk = chunk;
    m_runStart = 0;
    for (m_index = 0; m_index < chunk.size(); ++m_index) {
        if (m_stage == Stage::subpacket && m_purpose != Purpose::offer && !m_inEscape) {
            takePlainData();
            if (m_index == chunk.size())
                break;
        }
        const auto byte = quint8(chunk.at(m_index));
        if (m_holding)
            m_held.append(char(byte));
        step(byte);
        if (m_held.size() > maxHeldBytes) {
            m_failed = true;
            m_held.clear();
            m_holding = false;
            break;
        }
    }
    if (!m_holding && !m_failed)
        m_output.toReceiver.append(chunk.sliced(m_runStart));
    m_chunk = {};
    return std::exchange(m_output, Output());
}

void ZModemOfferFilter::takePlainData()
{
    // The bulk of a download: the bytes of a data subpacket that need no escape, as the
    // receiver takes them one by one, up to the byte that trips its limit.
    const qsizetype room = std::min(m_chunk.size() - m_index, qsizetype(m_limit + 1 - m_subpacketLength));
    const auto *bytes = reinterpret_cast<const quint8 *>(m_chunk.data()) + m_index;
    qsizetype count = 0;
    if (m_crc32) {
        for (; count < room && !isControl(bytes[count]); ++count)
            m_crc32Value = ZModemCrc::update32(m_crc32Value, bytes[count]);
    } else {
        for (; count < room && !isControl(bytes[count]); ++count)
            m_crc16 = ZModemCrc::update16(m_crc16, bytes[count]);
    }
    m_subpacketLength += count;
    m_index += count;
    if (m_subpacketLength > m_limit)
        subpacketRead(Read::bad);
}

void ZModemOfferFilter::holdFromCurrentByte()
{
    m_output.toReceiver.append(m_chunk.sliced(m_runStart, m_index - m_runStart));
    m_held = QByteArray(1, m_chunk.at(m_index));
    m_holding = true;
}

void ZModemOfferFilter::release()
{
    if (!m_holding)
        return;
    m_output.toReceiver.append(m_held);
    m_held.clear();
    m_holding = false;
    m_runStart = m_index + 1;
}

void ZModemOfferFilter::drop()
{
    m_held.clear();
    m_holding = false;
    m_runStart = m_index + 1;
}

// ---- The receiver's readers ----

ZModemOfferFilter::Read ZModemOfferFilter::readEscaped(quint8 byte, quint8 *value)
{
    if (!m_inEscape) {
        if (!isControl(byte)) {
            *value = byte;
            return Read::data;
        }
        if (byte == escape) {
            m_inEscape = true;
            m_escapeCans = 0;
            return Read::nothing;
        }
        if (isFlowControl(byte) || m_controlEscaped)
            return Read::nothing;
        *value = byte;
        return Read::data;
    }
    // After ZDLE up to three CANs are passed over; a fourth makes five with the ZDLE: cancel.
    if (byte == cancel && m_escapeCans < 3) {
        ++m_escapeCans;
        return Read::nothing;
    }
    // Passed over, and the CANs are counted afresh.
    if (isFlowControl(byte) || (m_controlEscaped && isControl(byte))) {
        m_escapeCans = 0;
        return Read::nothing;
    }
    m_inEscape = false;
    if (byte == cancel)
        return Read::cancel;
    if (byte >= endOfFrame && byte <= endWait) {
        *value = byte;
        return Read::frameEnd;
    }
    if (byte == escapedDelete || byte == escapedDeleteHigh) {
        *value = byte == escapedDelete ? 0x7f : 0xff;
        return Read::data;
    }
    if ((byte & 0x60) == 0x40) {
        *value = byte ^ 0x40;
        return Read::data;
    }
    return Read::bad;
}

std::optional<quint8> ZModemOfferFilter::readSevenBit(quint8 byte) const
{
    const auto c = quint8(byte & 0x7f);
    if (c == 0x11 || c == 0x13)
        return std::nullopt;
    if (m_controlEscaped && isControl(c) && c != '\r' && c != '\n' && c != escape)
        return std::nullopt;
    return c;
}

// ---- The receiver's hunt for headers ----

void ZModemOfferFilter::step(quint8 byte)
{
    switch (m_stage) {
    case Stage::hunting:
        if (byte == cancel)
            return cancelSeen();
        if (byte == pad || byte == (pad | 0x80)) {
            m_cancelCount = 5;
            if (!m_holding)
                holdFromCurrentByte();
            m_stage = Stage::padded;
            return;
        }
        return hunt();
    case Stage::afterCancel:
        if (byte == cancel) {
            if (--m_cancelCount <= 0)
                return headerRead(headerCancelled);
            return hunt(false);
        }
        if (byte == endWait)
            return headerRead(headerError);
        return hunt();
    case Stage::padded:
        if (const std::optional<quint8> c = readSevenBit(byte); c && *c != pad) {
            if (*c == escape)
                m_stage = Stage::frameKind;
            else
                hunt();
        }
        return;
    case Stage::frameKind:
        if (const std::optional<quint8> c = readSevenBit(byte)) {
            if (*c == cancel)
                cancelSeen();
            else if (*c == binaryFrame || *c == binary32Frame || *c == hexFrame)
                headerFrameKind(*c);
            else
                hunt();
        }
        return;
    case Stage::binaryHeader: {
        quint8 value = 0;
        switch (readEscaped(byte, &value)) {
        case Read::nothing:
            return;
        case Read::data:
            return headerByte(value);
        case Read::frameEnd:
            return headerRead(headerFrameEnd | value);
        case Read::cancel:
            return headerRead(headerCancelled);
        case Read::bad:
            return headerRead(headerError);
        }
        return;
    }
    case Stage::hexHeader: {
        const std::optional<quint8> c = readSevenBit(byte);
        if (!c)
            return;
        // Lower-case hex digits only, as the receiver reads them.
        int digit = int(*c) - '0';
        if (digit > 9)
            digit -= 'a' - ':';
        if (digit & ~0xF)
            return headerRead(headerError);
        if (m_hexHigh < 0) {
            m_hexHigh = digit;
            return;
        }
        const auto value = quint8(m_hexHigh << 4 | digit);
        m_hexHigh = -1;
        return headerByte(value);
    }
    case Stage::hexLineEnd:
        // The receiver throws the byte after a hex header away, and one more after a CR.
        if (byte == '\r' || byte == ('\r' | 0x80)) {
            m_stage = Stage::hexLineFeed;
            return;
        }
        return headerRead(quint8(m_header.at(0)));
    case Stage::hexLineFeed:
        return headerRead(quint8(m_header.at(0)));
    case Stage::subpacket:
    case Stage::subpacketCheck: {
        quint8 value = 0;
        const Read read = readEscaped(byte, &value);
        if (read != Read::nothing)
            subpacketByte(read, value);
        return;
    }
    }
}

void ZModemOfferFilter::hunt(bool startOver)
{
    m_stage = Stage::hunting;
    if (startOver)
        m_cancelCount = 5;
    // Nothing held so far can be part of an offer any more.
    release();
}

void ZModemOfferFilter::cancelSeen()
{
    if (--m_cancelCount <= 0)
        return headerRead(headerCancelled);
    m_stage = Stage::afterCancel;
}

void ZModemOfferFilter::headerFrameKind(quint8 kind)
{
    m_crc32 = kind == binary32Frame;
    m_hexFrame = kind == hexFrame;
    m_header.clear();
    m_hexHigh = -1;
    m_crc16 = 0;
    m_crc32Value = ZModemCrc::crc32Start;
    m_stage = m_hexFrame ? Stage::hexHeader : Stage::binaryHeader;
}

void ZModemOfferFilter::headerByte(quint8 byte)
{
    m_header.append(char(byte));
    if (m_crc32)
        m_crc32Value = ZModemCrc::update32(m_crc32Value, byte);
    else
        m_crc16 = ZModemCrc::update16(m_crc16, byte);
    // The type, four bytes, and a check sum of two bytes (four for CRC-32).
    if (m_header.size() < (m_crc32 ? 9 : 7))
        return;
    if (m_crc32 ? m_crc32Value != ZModemCrc::crc32Residue : m_crc16 != 0)
        return headerRead(headerError);
    if (m_hexFrame) {
        m_stage = Stage::hexLineEnd;
        return;
    }
    headerRead(quint8(m_header.at(0)));
}

// What the receiver does with the header it found (or with a hunt that failed): the states of
// a receiver waiting for a file and of one taking a file, as lrzsz's `rz` has them.
void ZModemOfferFilter::headerRead(int type)
{
    // An offer stays held until its subpacket is read; anything else goes on as it is.
    if (type != fileOffer)
        release();
    m_stage = Stage::hunting;
    m_cancelCount = 5;
    // The four bytes after the type: a position, low byte first, or flags (ZF0 last).
    const auto headerByteAt = [this](int i) { return i < m_header.size() ? quint8(m_header.at(i)) : quint8(0); };
    qint64 position = 0;
    for (int i = 4; i >= 1; --i)
        position = position << 8 | headerByteAt(i);
    if (!m_receiving) {
        switch (type) {
        case fileOffer:
            return startSubpacket(Purpose::offer, maxSubpacketLength);
        case initSender:
            m_controlEscaped = headerByteAt(4) & escapeControlsFlag;
            return startSubpacket(Purpose::attention, maxAttentionLength);
        case command:
            return startSubpacket(Purpose::command, maxSubpacketLength);
        case finish:
        case initReceiver:
        case headerCancelled:
            return receiverEnded();
        default:
            return;
        }
    }
    switch (type) {
    case notAcknowledged:
        return startSubpacket(Purpose::ignored, maxSubpacketLength);
    case fileOffer:
        return startSubpacket(Purpose::offer, maxSubpacketLength);
    case endOfFile:
        if (position == m_received)
            m_receiving = false;
        return;
    case headerError:
        return;
    case skipFile:
        m_receiving = false;
        return;
    case fileData:
        if (position == m_received)
            startSubpacket(Purpose::data, maxSubpacketLength);
        return;
    default:
        return receiverEnded();
    }
}

void ZModemOfferFilter::receiverEnded()
{
    // It ended, or where it stands is no longer known: no offer reaches it any more.
    m_receiving = false;
    m_offersClosed = true;
}

// ---- Data subpackets ----

void ZModemOfferFilter::startSubpacket(Purpose purpose, int limit)
{
    m_stage = Stage::subpacket;
    m_purpose = purpose;
    m_limit = limit;
    m_subpacket.clear();
    m_subpacketLength = 0;
    m_checkBytes = 0;
    m_crc16 = 0;
    m_crc32Value = ZModemCrc::crc32Start;
}

void ZModemOfferFilter::subpacketByte(Read read, quint8 value)
{
    if (read == Read::cancel || read == Read::bad)
        return subpacketRead(read);
    if (m_crc32)
        m_crc32Value = ZModemCrc::update32(m_crc32Value, value);
    else
        m_crc16 = ZModemCrc::update16(m_crc16, value);
    if (read == Read::frameEnd) {
        // Also within the check sum: the receiver takes a frame end there as the frame's end.
        m_frameEnd = value;
        m_checkBytes = 0;
        m_stage = Stage::subpacketCheck;
        return;
    }
    if (m_stage == Stage::subpacketCheck) {
        if (++m_checkBytes < (m_crc32 ? 4 : 2))
            return;
        const bool whole = m_crc32 ? m_crc32Value == ZModemCrc::crc32Residue : m_crc16 == 0;
        return subpacketRead(whole ? Read::frameEnd : Read::bad);
    }
    if (m_purpose == Purpose::offer)
        m_subpacket.append(char(value));
    // The receiver stores one byte past its limit before it gives the subpacket up.
    if (++m_subpacketLength > m_limit)
        subpacketRead(Read::bad);
}

void ZModemOfferFilter::subpacketRead(Read result)
{
    m_stage = Stage::hunting;
    m_cancelCount = 5;
    const bool whole = result == Read::frameEnd;
    switch (m_purpose) {
    case Purpose::offer:
        return offerRead(whole && m_frameEnd == endWait);
    case Purpose::command:
        if (whole && m_frameEnd == endWait)
            receiverEnded();
        return;
    case Purpose::attention:
    case Purpose::ignored:
        return;
    case Purpose::data:
        if (result == Read::cancel)
            return receiverEnded();
        if (!whole)
            return;
        m_received += m_subpacketLength;
        if (m_frameEnd == endGoOn || m_frameEnd == endGoOnAcknowledge)
            startSubpacket(Purpose::data, maxSubpacketLength);
        return;
    }
}

// ---- Offers ----

void ZModemOfferFilter::offerRead(bool whole)
{
    // A broken offer is refused by the receiver itself (it asks for it again).
    if (!whole)
        return release();
    // The sender repeats an offer when another answer than the one it waits for reaches it
    // first (a late answer to an earlier frame); the first offer's answer is on its way. A
    // second answer would be taken for the answer to whatever the sender does next: a second
    // "skip" would skip the next file, a second "start at 0" would make it send the file anew.
    if (m_subpacket == m_lastOffer)
        return drop();
    m_lastOffer = m_subpacket;
    if (!m_receiving && !m_offersClosed && !m_acceptedOffer && isRequestedOffer()) {
        m_acceptedOffer = m_subpacket;
        m_acceptedSize = offeredSize();
        m_receiving = true;
        m_received = 0;
        return release();
    }
    drop();
    m_output.toSender.append(skipHeader());
}

bool ZModemOfferFilter::isRequestedOffer() const
{
    const QByteArray name = m_subpacket.left(m_subpacket.indexOf('\0'));
    return name.mid(name.lastIndexOf('/') + 1) == m_requestedName && offeredSize();
}

std::optional<qint64> ZModemOfferFilter::offeredSize() const
{
    // The name, a NUL, then the size in decimal (then the time, the mode and more).
    const qsizetype nul = m_subpacket.indexOf('\0');
    if (nul < 0)
        return std::nullopt;
    QByteArray info = m_subpacket.mid(nul + 1);
    info.truncate(info.indexOf('\0') < 0 ? info.size() : info.indexOf('\0'));
    info = info.trimmed();
    qsizetype digits = 0;
    while (digits < info.size() && info.at(digits) >= '0' && info.at(digits) <= '9')
        ++digits;
    bool ok = false;
    const qint64 size = info.left(digits).toLongLong(&ok);
    return ok ? std::optional(size) : std::nullopt;
}
