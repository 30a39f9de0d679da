#include "automation/TerminalToolStateWriteThrottle.h"

#include "session/TerminalWorkspace.h"

#include <QHash>

namespace {

std::size_t combine(std::size_t seed, std::size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

}  // namespace

std::size_t TerminalToolStateWriteThrottle::signature(TerminalWorkspace &workspace)
{
    // The per-process seed of Qt's hash keeps the values private to this run.
    std::size_t hash = qHash(QStringLiteral("tool-state"));
    const TerminalSession *selected = workspace.selectedSession();
    hash = combine(hash, selected ? qHash(selected->id()) : std::size_t(0x5e1ec7ed));
    hash = combine(hash, std::size_t(workspace.sessionTunnelPresets().size()));
    for (TerminalSession *tab : workspace.tabs()) {
        hash = combine(hash, qHash(tab->id()));
        const TerminalHostControlling *host = tab->controller();
        hash = combine(hash, host ? std::size_t(host->contentRevision()) : 0);
        hash = combine(hash, qHash(tab->tabTitle()));
        hash = combine(hash, qHash(tab->stateText()));
        hash = combine(hash, std::size_t(tab->commandBlocks().size()));
    }
    return hash;
}

bool TerminalToolStateWriteThrottle::shouldWrite(std::size_t signature, bool force, qint64 nowMilliseconds)
{
    if (!force) {
        if (lastWrittenSignature && *lastWrittenSignature == signature)
            return false;
        if (lastWriteMilliseconds && double(nowMilliseconds - *lastWriteMilliseconds) < minimumInterval * 1000.0)
            return false;
    }
    record(signature, nowMilliseconds);
    return true;
}

void TerminalToolStateWriteThrottle::record(std::size_t signature, qint64 nowMilliseconds)
{
    lastWrittenSignature = signature;
    lastWriteMilliseconds = nowMilliseconds;
}
