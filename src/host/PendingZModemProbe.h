#pragma once

#include "session/TerminalFileTransferKind.h"

#include <QByteArray>
#include <QUuid>

#include <functional>
#include <optional>

// A probe command typed into the remote shell, waiting for the line that says whether the
// remote transfer tool is there. The command prints a ready or a missing marker (a download's
// also an unreadable marker, for a file the shell cannot read) on a line of its own; only a
// marker at the start of a line counts, because the shell's echo of the command holds the
// marker texts too, each right after the two characters "\n". Main thread only.
class PendingZModemProbe
{
public:
    static constexpr qsizetype maxProbeBufferSize = 16384;

    enum class Verdict { ready, missing, unreadable };
    // The verdict, with the output that followed its marker: the local tool's after a ready
    // marker, else the shell's (its prompt).
    struct Result {
        Verdict verdict = Verdict::missing;
        QByteArray trailingBytes;
        bool operator==(const Result &) const = default;
    };

    PendingZModemProbe(TerminalFileTransferKind kind, const QByteArray &command, const QString &readyMarker,
                       const QString &missingMarker, std::function<void(const QByteArray &)> startLocalTransfer,
                       const QString &unreadableMarker = {});

    QUuid id() const { return m_id; }
    TerminalFileTransferKind kind() const { return m_kind; }
    // The command, once: the host types it when the shell's output before it is whole on the
    // screen (a report or a title cut off by the probe would swallow what follows it).
    QByteArray takeCommand() { return std::exchange(m_command, QByteArray()); }
    bool isTyped() const { return m_command.isEmpty(); }
    // What the host runs on a ready verdict, with the bytes that followed the marker.
    void startLocalTransfer(const QByteArray &heldBytes) const { m_startLocalTransfer(heldBytes); }

    // Takes the next chunk of remote output; nothing while undecided. The missing and the
    // unreadable marker decide even when the ready marker was printed too.
    std::optional<Result> consume(const QByteArray &chunk);

private:
    // Where the first printed occurrence of the marker ends, if any.
    std::optional<qsizetype> printedMarkerEnd(const QByteArray &marker) const;

    const QUuid m_id;
    const TerminalFileTransferKind m_kind;
    const std::function<void(const QByteArray &)> m_startLocalTransfer;
    QByteArray m_command;
    const QByteArray m_readyMarker;
    const QByteArray m_missingMarker;
    const QByteArray m_unreadableMarker;
    QByteArray m_buffer;
};
