#include "host/AutomaticZModemUploadDetector.h"

#include <QByteArrayView>

#include <utility>

namespace {

// "**", ZDLE, "B" and a frame type: the hex header of a receiver's ZRINIT ("01") or of a
// sender's ZRQINIT ("00"). Only the ZDLE byte (CAN, which text never holds) tells it from
// printable text: without it, a file or log that merely shows such a header would start a
// transfer and take the keyboard.
constexpr QByteArrayView headerStart("**\x18"
                                     "B0");

// The first request in the buffer.
std::optional<AutomaticZModemUploadDetector::Request> requestIn(const QByteArray &buffer)
{
    for (qsizetype at = buffer.indexOf(headerStart); at >= 0; at = buffer.indexOf(headerStart, at + 1)) {
        const qsizetype type = at + headerStart.size();
        if (type >= buffer.size())
            return std::nullopt;
        if (buffer.at(type) == '1')
            return AutomaticZModemUploadDetector::Request{TerminalFileTransferKind::upload, buffer.mid(at)};
        if (buffer.at(type) == '0')
            return AutomaticZModemUploadDetector::Request{TerminalFileTransferKind::download, buffer.mid(at)};
    }
    return std::nullopt;
}

}  // namespace

QByteArray AutomaticZModemUploadDetector::bufferWith(const QByteArray &chunk) const
{
    // Every chunk of a tab's ordinary output passes here: only its last bytes are copied.
    if (chunk.size() >= maxBufferSize)
        return chunk.last(maxBufferSize);
    QByteArray buffer = m_buffer + chunk;
    if (buffer.size() > maxBufferSize)
        buffer.remove(0, buffer.size() - maxBufferSize);
    return buffer;
}

std::optional<AutomaticZModemUploadDetector::Request> AutomaticZModemUploadDetector::consume(const QByteArray &chunk)
{
    const std::lock_guard lock(m_mutex);
    m_buffer = bufferWith(chunk);
    return requestIn(m_buffer);
}

bool AutomaticZModemUploadDetector::passOver(const QByteArray &chunk)
{
    const std::lock_guard lock(m_mutex);
    QByteArray buffer = bufferWith(chunk);
    if (requestIn(buffer))
        return false;
    m_buffer = std::move(buffer);
    return true;
}

void AutomaticZModemUploadDetector::reset()
{
    const std::lock_guard lock(m_mutex);
    m_buffer.truncate(0);
}
