#pragma once

#include "session/TerminalFileTransferKind.h"
#include "session/TerminalFileTransferPhase.h"
#include "session/TerminalFileTransferProgress.h"

#include <optional>

// A tab's current or most recent ZMODEM transfer: its direction, where it stands, why it
// failed, and the tool's latest progress. The host builds every status with the four
// constructors below and publishes it on the tab's session; it lives in memory only.
struct TerminalFileTransferStatus {
    TerminalFileTransferKind kind = TerminalFileTransferKind::upload;
    TerminalFileTransferPhase phase = TerminalFileTransferPhase::checkingRemote;
    // Set only with the phase failed.
    std::optional<QString> reason;
    std::optional<TerminalFileTransferProgress> progress;

    static TerminalFileTransferStatus checking(TerminalFileTransferKind kind);
    static TerminalFileTransferStatus transferring(TerminalFileTransferKind kind,
                                                   const std::optional<TerminalFileTransferProgress> &progress);
    // Carries a progress of exactly 1 with neither file name nor detail.
    static TerminalFileTransferStatus completed(TerminalFileTransferKind kind);
    static TerminalFileTransferStatus failed(TerminalFileTransferKind kind, const QString &reason);

    // While the remote side is probed or the tool runs.
    bool isInProgress() const;
    // The line the interface shows: the failure's reason, else the text of the kind and phase.
    // Never the progress, which views format themselves.
    QString displayText() const;

    bool operator==(const TerminalFileTransferStatus &) const = default;
};
