#include "host/SessionTunnelTerminalHandover.h"

void SessionTunnelTerminalHandover::outputHandedOver(const QByteArray &chunk)
{
    // The chunk is shared, not copied.
    m_chunks.append(chunk);
    m_endOffset += chunk.size();
    m_keptBytes += chunk.size();
    while (m_keptBytes > keptOutputLimit && m_chunks.size() > 1) {
        m_firstOffset += m_chunks.first().size();
        m_keptBytes -= m_chunks.first().size();
        m_chunks.removeFirst();
    }
}

std::optional<QByteArray> SessionTunnelTerminalHandover::outputFrom(qint64 offset) const
{
    if (offset < m_firstOffset || offset > m_endOffset)
        return std::nullopt;
    QByteArray output;
    qint64 chunkStart = m_firstOffset;
    for (const QByteArray &chunk : m_chunks) {
        const qint64 chunkEnd = chunkStart + chunk.size();
        if (chunkEnd > offset)
            output += QByteArrayView(chunk).sliced(std::max<qint64>(0, offset - chunkStart));
        chunkStart = chunkEnd;
    }
    return output;
}

bool SessionTunnelTerminalHandover::holdInput(const QByteArray &bytes, bool isPaste)
{
    // Whole sends only, and none after one that did not fit: what is kept is what was typed
    // first, never a key cut in two or a line with a gap.
    if (m_inputOverflowed || m_heldBytes + bytes.size() > heldInputLimit) {
        m_inputOverflowed = true;
        return false;
    }
    m_heldInput.append({bytes, isPaste});
    m_heldBytes += bytes.size();
    return true;
}

QList<SessionTunnelTerminalHandover::HeldInput> SessionTunnelTerminalHandover::takeHeldInput()
{
    m_heldBytes = 0;
    return std::exchange(m_heldInput, {});
}
