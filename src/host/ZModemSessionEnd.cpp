#include "host/ZModemSessionEnd.h"

#include "host/ZModemCrc.h"
#include "platform/HexDigit.h"

namespace {

// ZPAD ZPAD ZDLE 'B', then the frame type, four header bytes and the CRC-16, each as two hex digits.
constexpr QByteArrayView hexHeaderStart("**\x18"
                                        "B");
constexpr qsizetype hexDigits = 14;
constexpr qsizetype hexHeaderLength = hexHeaderStart.size() + hexDigits;
// Bytes that may stand before a hex header's end and still not make it complete.
constexpr qsizetype headerLookback = hexHeaderLength - 1;
constexpr quint8 finishFrameType = 8;
constexpr char cancelByte = '\x18';
// CANs in a row that make a cancel, as the receivers count them.
constexpr qsizetype cancelRun = 5;
constexpr QByteArrayView overAndOut("OO");

// The frame type of a complete hex header starting at `data`, when its check sum holds.
std::optional<quint8> headerType(QByteArrayView data)
{
    if (data.size() < hexHeaderLength || !data.startsWith(hexHeaderStart))
        return std::nullopt;
    quint8 type = 0;
    quint16 crc = 0;
    for (qsizetype i = 0; i < hexDigits; i += 2) {
        const int high = hexDigitValue(data.at(hexHeaderStart.size() + i));
        const int low = hexDigitValue(data.at(hexHeaderStart.size() + i + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        const auto byte = quint8(high << 4 | low);
        if (i == 0)
            type = byte;
        crc = ZModemCrc::update16(crc, byte);
    }
    // The type, four header bytes and the check sum.
    if (crc != 0)
        return std::nullopt;
    return type;
}

// Whether `data` (shorter than a header) may still become one.
bool mayBecomeHeader(QByteArrayView data)
{
    for (qsizetype i = 0; i < data.size(); ++i) {
        const bool fits = i < hexHeaderStart.size() ? data.at(i) == hexHeaderStart.at(i) : hexDigitValue(data.at(i)) >= 0;
        if (!fits)
            return false;
    }
    return true;
}

// A header's line end (CR and LF, or LF with its high bit) and the XON some headers add.
bool isLineEnd(char c)
{
    return c == '\r' || c == '\n' || c == '\x11' || static_cast<unsigned char>(c) == 0x8a;
}

}  // namespace

ZModemSessionEnd::ZModemSessionEnd(TerminalFileTransferKind kind)
    : m_kind(kind)
{
}

std::optional<qsizetype> ZModemSessionEnd::findFinishHeader(QByteArrayView data, qsizetype from)
{
    for (qsizetype start = data.indexOf(hexHeaderStart, from); start >= 0;
         start = data.indexOf(hexHeaderStart, start + 1)) {
        if (start + hexHeaderLength > data.size())
            return std::nullopt;
        if (headerType(data.sliced(start)) == finishFrameType)
            return start + hexHeaderLength;
    }
    return std::nullopt;
}

std::optional<qsizetype> ZModemSessionEnd::findCancel(QByteArrayView data)
{
    const QByteArray run(cancelRun, cancelByte);
    qsizetype at = data.indexOf(run);
    if (at < 0)
        return std::nullopt;
    while (at < data.size() && data.at(at) == cancelByte)
        ++at;
    while (at < data.size() && data.at(at) == '\b')
        ++at;
    return at;
}

ZModemSessionEnd::Closing ZModemSessionEnd::closingWords(QByteArrayView data) const
{
    qsizetype i = 0;
    while (i < data.size()) {
        const QByteArrayView rest = data.sliced(i);
        if (rest.at(0) == '*') {
            if (rest.size() < hexHeaderLength)
                return {i, !mayBecomeHeader(rest)};
            if (!headerType(rest))
                return {i, true};
            i += hexHeaderLength;
        } else if (isLineEnd(rest.at(0))) {
            ++i;
        } else if (m_kind == TerminalFileTransferKind::download && rest.at(0) == 'O') {
            if (rest.size() < overAndOut.size())
                return {i, false};
            return rest.startsWith(overAndOut) ? Closing{i + overAndOut.size(), true} : Closing{i, true};
        } else {
            return {i, true};
        }
    }
    return {i, false};
}

ZModemSessionEnd::Split ZModemSessionEnd::splitClosing(QByteArrayView data)
{
    const Closing closing = closingWords(data);
    Split split;
    split.session = data.first(closing.length).toByteArray();
    if (closing.ended) {
        m_remoteEnded = true;
        split.shell = data.sliced(closing.length).toByteArray();
    } else {
        m_pendingRemote = data.sliced(closing.length).toByteArray();
    }
    return split;
}

ZModemSessionEnd::Split ZModemSessionEnd::takeRemote(QByteArrayView chunk)
{
    if (m_remoteEnded)
        return {{}, chunk.toByteArray()};
    const QByteArray lookback = std::exchange(m_cancelLookback, QByteArray());
    if (const std::optional<qsizetype> cancel = findCancel(lookback + chunk.toByteArray())) {
        const qsizetype inChunk = std::max<qsizetype>(0, *cancel - lookback.size());
        m_remoteCancelled = true;
        endRemote();
        return {takePendingRemote() + chunk.first(inChunk).toByteArray(), chunk.sliced(inChunk).toByteArray()};
    }
    m_cancelLookback = (lookback + chunk.toByteArray()).right(cancelRun - 1);
    if (m_kind == TerminalFileTransferKind::upload) {
        // Until the local "OO" is out, the remote side is in the session.
        if (!m_localEnded)
            return {chunk.toByteArray(), {}};
        return splitClosing(takePendingRemote() + chunk.toByteArray());
    }
    if (m_remoteFinishSeen)
        return splitClosing(takePendingRemote() + chunk.toByteArray());
    const QByteArray data = m_remoteLookback + chunk.toByteArray();
    const std::optional<qsizetype> end = findFinishHeader(data);
    if (!end) {
        m_remoteLookback = data.right(headerLookback);
        return {chunk.toByteArray(), {}};
    }
    m_remoteFinishSeen = true;
    m_remoteLookback.clear();
    const qsizetype inChunk = *end - (data.size() - chunk.size());
    Split split = splitClosing(chunk.sliced(inChunk));
    split.session.prepend(chunk.first(inChunk).toByteArray());
    return split;
}

QByteArray ZModemSessionEnd::localSessionOutput(const QByteArray &chunk)
{
    if (m_localEnded)
        return {};
    qsizetype index = 0;
    if (!m_localFinishSeen) {
        const QByteArray data = m_localLookback + chunk;
        const std::optional<qsizetype> end = findFinishHeader(data);
        if (!end) {
            m_localLookback = data.right(headerLookback);
            return chunk;
        }
        m_localFinishSeen = true;
        m_localLookback.clear();
        index = *end - (data.size() - chunk.size());
    }
    index = passLineEnd(chunk, index);
    if (m_kind == TerminalFileTransferKind::upload) {
        // After its first ZFIN, only the sender's "OO" (its last word) goes on.
        QByteArray out = chunk.first(index);
        const QByteArrayView rest = QByteArrayView(chunk).sliced(index);
        if ((m_localHalfOver && rest.startsWith('O')) || rest.contains(overAndOut)) {
            out += overAndOut;
            m_localEnded = true;
        } else {
            m_localHalfOver = rest.endsWith('O') || (m_localHalfOver && rest.isEmpty());
        }
        return out;
    }
    // The receiver's answer goes with its line end; nothing after it.
    if (m_localLineEndBytes < 2)
        return chunk;
    m_localEnded = true;
    return chunk.first(index);
}

qsizetype ZModemSessionEnd::passLineEnd(QByteArrayView chunk, qsizetype index)
{
    while (index < chunk.size() && m_localLineEndBytes < 2 && isLineEnd(chunk.at(index)) && chunk.at(index) != '\x11') {
        ++index;
        ++m_localLineEndBytes;
    }
    // Anything else after the header closes its line end.
    if (index < chunk.size())
        m_localLineEndBytes = 2;
    return index;
}
