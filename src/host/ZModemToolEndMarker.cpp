#include "host/ZModemToolEndMarker.h"

#include <QString>

namespace {

constexpr QByteArrayView lineEnd("\r\n");

// The length of the longest end of `data` that begins `prefix`.
qsizetype openPrefix(QByteArrayView data, QByteArrayView prefix)
{
    for (qsizetype length = std::min(data.size(), prefix.size() - 1); length > 0; --length) {
        if (prefix.startsWith(data.last(length)))
            return length;
    }
    return 0;
}

}  // namespace

ZModemToolEndMarker::ZModemToolEndMarker(const QString &marker)
    : m_line('\n' + marker.toUtf8())
{
}

ZModemToolEndMarker::Split ZModemToolEndMarker::take(QByteArrayView chunk)
{
    const QByteArray data = std::exchange(m_held, QByteArray()) + chunk.toByteArray();
    const qsizetype at = data.indexOf(m_line);
    if (at < 0) {
        // The line break before the line may be all of it so far.
        const qsizetype open = std::max(openPrefix(data, '\r' + m_line), openPrefix(data, m_line));
        m_held = data.last(open);
        return {data.first(data.size() - open), std::nullopt};
    }
    // The line break printed before the marker goes with it.
    const qsizetype start = at > 0 && data.at(at - 1) == '\r' ? at - 1 : at;
    QByteArrayView after = QByteArrayView(data).sliced(at + m_line.size());
    // The line's own end, which may still be on its way.
    if (after.size() < lineEnd.size() && lineEnd.startsWith(after)) {
        m_held = data.sliced(start);
        return {data.first(start), std::nullopt};
    }
    if (after.startsWith(lineEnd))
        after = after.sliced(lineEnd.size());
    return {data.first(start), after.toByteArray()};
}
