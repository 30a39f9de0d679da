#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The line a chosen transfer's probe command prints once the remote tool has ended, found in
// the remote output: what comes before it is the tool's (or was said as it ended), what comes
// after it is the shell's, whatever its prompt looks like. The line (with the line break the
// command prints before it) is cut out. Only the printed line counts: the tool escapes every
// control character, so its data never holds a raw line feed followed by the marker. Bytes
// that may be the line's start are held back until the next chunk tells.
class ZModemToolEndMarker
{
public:
    explicit ZModemToolEndMarker(const QString &marker);

    struct Split {
        QByteArray before;
        // Present once the line was found.
        std::optional<QByteArray> after;
    };

    Split take(QByteArrayView chunk);
    // The bytes held back (when the marker is no longer looked for).
    QByteArray takeHeld() { return std::exchange(m_held, QByteArray()); }

private:
    QByteArray m_line;
    QByteArray m_held;
};
