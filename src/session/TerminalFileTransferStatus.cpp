/*
 * Builds the status of a transfer for each phase and turns a status into the line shown to the
 * user. The builders fill the fields by position, in the order direction, phase, reason, progress,
 * so reordering the struct's fields would break them.
 */
#include "session/TerminalFileTransferStatus.h"

#include "platform/L10n.h"

TerminalFileTransferStatus TerminalFileTransferStatus::checking(TerminalFileTransferKind kind)
{
    return {kind, TerminalFileTransferPhase::checkingRemote, std::nullopt, std::nullopt};
}

TerminalFileTransferStatus TerminalFileTransferStatus::transferring(
    TerminalFileTransferKind kind, const std::optional<TerminalFileTransferProgress> &progress)
{
    // The progress may be empty, for a tool that runs but has not reported yet.
    return {kind, TerminalFileTransferPhase::transferring, std::nullopt, progress};
}

TerminalFileTransferStatus TerminalFileTransferStatus::completed(TerminalFileTransferKind kind)
{
    // The fraction is set here, so a finished transfer reads as full even if the tool's last
    // report was lower.
    return {kind, TerminalFileTransferPhase::completed, std::nullopt,
            TerminalFileTransferProgress(1.0, std::nullopt, std::nullopt)};
}

TerminalFileTransferStatus TerminalFileTransferStatus::failed(TerminalFileTransferKind kind, const QString &reason)
{
    return {kind, TerminalFileTransferPhase::failed, reason, std::nullopt};
}

bool TerminalFileTransferStatus::isInProgress() const
{
    return phase == TerminalFileTransferPhase::checkingRemote || phase == TerminalFileTransferPhase::transferring;
}

QString TerminalFileTransferStatus::displayText() const
{
    // A reason that is present wins even when it is empty; the general failure text below serves a
    // failed status without one.
    if (phase == TerminalFileTransferPhase::failed && reason)
        return *reason;
    const bool upload = kind == TerminalFileTransferKind::upload;
    switch (phase) {
    case TerminalFileTransferPhase::checkingRemote:
        return L10n::string(upload ? QStringLiteral("file_transfer.upload.checking")
                                   : QStringLiteral("file_transfer.download.checking"));
    case TerminalFileTransferPhase::transferring:
        return L10n::string(upload ? QStringLiteral("file_transfer.upload.running")
                                   : QStringLiteral("file_transfer.download.running"));
    case TerminalFileTransferPhase::completed:
        return L10n::string(upload ? QStringLiteral("file_transfer.upload.completed")
                                   : QStringLiteral("file_transfer.download.completed"));
    case TerminalFileTransferPhase::failed:
        return L10n::string(upload ? QStringLiteral("file_transfer.upload.failed")
                                   : QStringLiteral("file_transfer.download.failed"));
    }
    // Reached only if the phase holds a value outside the enumeration.
    return {};
}
