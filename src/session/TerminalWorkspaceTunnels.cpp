// Session tunnels on tabs named by selector, and the presets they leave behind.
#include "session/TerminalWorkspace.h"

#include "platform/UserDefaults.h"
#include "tunnel/SessionTunnelPresetStore.h"

// Starts and stops a session tunnel on the tab a selector resolves to, and keeps the workspace's
// presets in step with the tunnels started. Both calls return the tab on success and nullptr
// otherwise: a selector that fails is reported through the tool error, a refused start through
// failure. A refused start records no preset and leaves the shown tab as it is.
TerminalSession *TerminalWorkspace::startSessionTunnelOnTab(const SessionTunnelConfiguration &configuration,
                                                            const std::optional<QString> &selector,
                                                            TerminalToolError *toolError,
                                                            std::optional<SessionTunnelStartFailure> *failure)
{
    TerminalSession *tab = resolveTab(selector, toolError);
    if (!tab)
        return nullptr;
    if (std::optional<SessionTunnelStartFailure> refused = tab->startSessionTunnel(configuration)) {
        if (failure)
            *failure = refused;
        return nullptr;
    }
    recordSessionTunnelPresetUse(configuration);
    // As for input: whoever asked sees the tab the tunnel now holds.
    showToolTab(tab);
    return tab;
}

TerminalSession *TerminalWorkspace::stopSessionTunnelOnTab(const std::optional<QString> &selector,
                                                           TerminalToolError *error)
{
    TerminalSession *tab = resolveTab(selector, error);
    if (!tab)
        return nullptr;
    // Stopping a tab without a tunnel is reported as an error, and the tab is not brought forward.
    if (!tab->sessionTunnelStatus()) {
        if (error)
            *error = {TerminalToolError::Kind::sessionTunnelNotActive, {}};
        return nullptr;
    }
    tab->stopSessionTunnel();
    showToolTab(tab);
    return tab;
}

void TerminalWorkspace::recordSessionTunnelPresetUse(const SessionTunnelConfiguration &configuration)
{
    const QList<SessionTunnelPreset> presets =
        SessionTunnelPresetStore::record(configuration, UserDefaults::standard(), QDateTime::currentDateTimeUtc());
    // Listeners are told only when the list returned by the store differs from the one held.
    if (presets == m_sessionTunnelPresets)
        return;
    m_sessionTunnelPresets = presets;
    emit sessionTunnelPresetsChanged();
}
