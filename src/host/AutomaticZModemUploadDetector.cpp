#include "host/AutomaticZModemUploadDetector.h"

#include <QByteArrayView>

#include <utility>

namespace {

// "**", ZDLE, "B01": a hex header of frame type ZRINIT. Only the ZDLE byte (CAN, which text
// never holds) tells it from printable text: without it, a file or log that merely shows such
// a header would ask the user for files and take the keyboard.
constexpr QByteArrayView header("**\x18"
                                "B01");

// Where the header starts in the buffer, -1 when it is not there.
qsizetype headerAt(const QByteArray &buffer) { return buffer.indexOf(header); }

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

std::optional<QByteArray> AutomaticZModemUploadDetector::consume(const QByteArray &chunk)
{
    const std::lock_guard lock(m_mutex);
    m_buffer = bufferWith(chunk);
    if (const qsizetype at = headerAt(m_buffer); at >= 0)
        return m_buffer.mid(at);
    return std::nullopt;
}

bool AutomaticZModemUploadDetector::passOver(const QByteArray &chunk)
{
    const std::lock_guard lock(m_mutex);
    QByteArray buffer = bufferWith(chunk);
    if (headerAt(buffer) >= 0)
        return false;
    m_buffer = std::move(buffer);
    return true;
}

void AutomaticZModemUploadDetector::reset()
{
    const std::lock_guard lock(m_mutex);
    m_buffer.truncate(0);
}
