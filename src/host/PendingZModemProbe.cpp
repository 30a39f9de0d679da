#include "host/PendingZModemProbe.h"

PendingZModemProbe::PendingZModemProbe(TerminalFileTransferKind kind, const QByteArray &command,
                                       const QString &readyMarker, const QString &missingMarker,
                                       std::function<void(const QByteArray &)> startLocalTransfer,
                                       const QString &unreadableMarker)
    : m_id(QUuid::createUuid())
    , m_kind(kind)
    , m_startLocalTransfer(std::move(startLocalTransfer))
    , m_command(command)
    , m_readyMarker(readyMarker.toUtf8())
    , m_missingMarker(missingMarker.toUtf8())
    , m_unreadableMarker(unreadableMarker.toUtf8())
{
}

std::optional<PendingZModemProbe::Result> PendingZModemProbe::consume(const QByteArray &chunk)
{
    m_buffer.append(chunk);
    if (m_buffer.size() > maxProbeBufferSize)
        m_buffer.remove(0, m_buffer.size() - maxProbeBufferSize);
    if (const std::optional<qsizetype> end = printedMarkerEnd(m_missingMarker))
        return Result{Verdict::missing, m_buffer.mid(*end)};
    if (const std::optional<qsizetype> end = printedMarkerEnd(m_unreadableMarker))
        return Result{Verdict::unreadable, m_buffer.mid(*end)};
    if (const std::optional<qsizetype> end = printedMarkerEnd(m_readyMarker))
        return Result{Verdict::ready, m_buffer.mid(*end)};
    return std::nullopt;
}

std::optional<qsizetype> PendingZModemProbe::printedMarkerEnd(const QByteArray &marker) const
{
    if (marker.isEmpty())
        return std::nullopt;
    // Printed after a line break of its own: the byte before it is a line feed (a terminal
    // turns it into CR LF). In the echo of the typed line the marker follows a blank, and no
    // shell's line editor breaks a wrapped line with a line feed.
    for (qsizetype at = m_buffer.indexOf(marker, 1); at >= 1; at = m_buffer.indexOf(marker, at + 1)) {
        if (m_buffer.at(at - 1) == '\n')
            return at + marker.size();
    }
    return std::nullopt;
}
