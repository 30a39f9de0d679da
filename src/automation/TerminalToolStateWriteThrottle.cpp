/*
 * Folds what the published state shows into one hash, then decides from that hash and the time
 * whether a write is due. The value of signature() is what shouldWrite() compares with the last
 * one written; a yes is stored through record() at once, so the next question is measured against
 * it. The hashOf() overloads each cover one type and are chained by combine().
 */
#include "automation/TerminalToolStateWriteThrottle.h"

#include "session/TerminalWorkspace.h"
#include "tunnel/SessionTunnelPreset.h"
#include "tunnel/SessionTunnelStatus.h"

#include <QHash>

#include <algorithm>

namespace {

// The shifted copies of the seed make order count: swapping two tabs gives a different hash as a
// rule, which a plain xor would not.
std::size_t combine(std::size_t seed, std::size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

// Hashing the epoch milliseconds makes two dates of the same instant equal, whatever their time
// zones.
std::size_t hashOf(const QDateTime &date) { return date.isValid() ? qHash(date.toMSecsSinceEpoch()) : 0; }

std::size_t hashOf(const SessionTunnelConfiguration &configuration)
{
    std::size_t hash = qHash(configuration.name);
    hash = combine(hash, qHash(configuration.targetHost));
    hash = combine(hash, qHash(configuration.targetPort));
    return combine(hash, qHash(configuration.localPort));
}

std::size_t hashOf(const SessionTunnelPreset &preset)
{
    std::size_t hash = qHash(preset.id);
    hash = combine(hash, hashOf(preset.configuration()));
    hash = combine(hash, hashOf(preset.lastUsedAt));
    return combine(hash, qHash(preset.useCount));
}

// Everything the tunnel snapshot shows: output goes to the tunnel while it runs, so the
// tab's content revision says nothing of it.
std::size_t hashOf(const std::optional<SessionTunnelStatus> &status)
{
    if (!status)
        return 0x7e11;
    std::size_t hash = qHash(rawValue(status->phase));
    hash = combine(hash, hashOf(status->configuration));
    // A missing start counts as 1 and an invalid date as 0, so the two stay apart.
    hash = combine(hash, status->startedAt ? hashOf(*status->startedAt) : 1);
    hash = combine(hash, qHash(status->uploadedBytes));
    hash = combine(hash, qHash(status->downloadedBytes));
    hash = combine(hash, qHash(status->errorMessage.value_or(QString())));
    hash = combine(hash, qHash(status->notice.value_or(QString())));
    hash = combine(hash, std::size_t(status->clients.size()));
    for (const SessionTunnelClientSnapshot &client : status->clients) {
        hash = combine(hash, qHash(client.id));
        hash = combine(hash, qHash(client.endpoint));
        hash = combine(hash, hashOf(client.connectedAt));
        hash = combine(hash, qHash(client.uploadedBytes));
        hash = combine(hash, qHash(client.downloadedBytes));
    }
    return hash;
}

}  // namespace

std::size_t TerminalToolStateWriteThrottle::signature(TerminalWorkspace &workspace)
{
    // The per-process seed of Qt's hash keeps the values private to this run.
    std::size_t hash = qHash(QStringLiteral("tool-state"));
    const TerminalSession *selected = workspace.selectedSession();
    hash = combine(hash, selected ? qHash(selected->id()) : std::size_t(0x5e1ec7ed));
    hash = combine(hash, std::size_t(workspace.sessionTunnelPresets().size()));
    for (const SessionTunnelPreset &preset : workspace.sessionTunnelPresets())
        hash = combine(hash, hashOf(preset));
    for (TerminalSession *tab : workspace.tabs() + workspace.detachedTabs()) {
        hash = combine(hash, qHash(tab->id()));
        const TerminalHostControlling *host = tab->controller();
        hash = combine(hash, host ? std::size_t(host->contentRevision()) : 0);
        hash = combine(hash, qHash(tab->tabTitle()));
        hash = combine(hash, qHash(tab->stateText()));
        hash = combine(hash, std::size_t(tab->commandBlocks().size()));
        hash = combine(hash, hashOf(tab->sessionTunnelStatus()));
    }
    return hash;
}

bool TerminalToolStateWriteThrottle::shouldWrite(std::size_t signature, bool force, qint64 nowMilliseconds)
{
    if (!force) {
        // An unchanged signature is refused however long ago the last write was; the interval
        // matters only for a changed one.
        if (lastWrittenSignature && *lastWrittenSignature == signature)
            return false;
        // With the default interval and a write at 10000, a changed state is refused at 11999 and
        // written at 12000.
        if (lastWriteMilliseconds && double(nowMilliseconds - *lastWriteMilliseconds) < minimumInterval * 1000.0)
            return false;
    }
    // Forced writes are recorded too, so they restart the interval for the unforced ones.
    record(signature, nowMilliseconds);
    return true;
}

qint64 TerminalToolStateWriteThrottle::millisecondsUntilAllowed(qint64 nowMilliseconds) const
{
    if (!lastWriteMilliseconds)
        return 0;
    // With a write at 10000 and the default interval, asking at 10500 gives 1500, and from 12000
    // on the answer is 0.
    return std::max<qint64>(0, *lastWriteMilliseconds + qint64(minimumInterval * 1000.0) - nowMilliseconds);
}

void TerminalToolStateWriteThrottle::record(std::size_t signature, qint64 nowMilliseconds)
{
    lastWrittenSignature = signature;
    lastWriteMilliseconds = nowMilliseconds;
}
