#include "host/AutomaticZModemUploadDetector.h"

namespace {

// "**", ZDLE, "B01": a hex header of frame type ZRINIT.
constexpr char headerWithEscape[] = {'*', '*', '\x18', 'B', '0', '1'};
// The same without the ZDLE byte (some links drop it), followed by six zero digits.
constexpr char headerWithoutEscape[] = {'*', '*', 'B', '0', '1', '0', '0', '0', '0', '0', '0'};

}  // namespace

std::optional<QByteArray> AutomaticZModemUploadDetector::consume(const QByteArray &chunk)
{
    // Every chunk of a tab's ordinary output passes here: only its last bytes are copied.
    if (chunk.size() >= maxBufferSize) {
        m_buffer = chunk.last(maxBufferSize);
    } else {
        m_buffer.append(chunk);
        if (m_buffer.size() > maxBufferSize)
            m_buffer.remove(0, m_buffer.size() - maxBufferSize);
    }
    for (const QByteArrayView pattern : {QByteArrayView(headerWithEscape, sizeof headerWithEscape),
                                         QByteArrayView(headerWithoutEscape, sizeof headerWithoutEscape)}) {
        if (const qsizetype at = m_buffer.indexOf(pattern); at >= 0)
            return m_buffer.mid(at);
    }
    return std::nullopt;
}

void AutomaticZModemUploadDetector::reset() { m_buffer.truncate(0); }
