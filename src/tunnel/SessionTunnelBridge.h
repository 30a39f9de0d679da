#pragma once

#include "tunnel/SessionTunnelBridging.h"
#include "tunnel/SessionTunnelBundledHelper.h"

#include <chrono>
#include <functional>
#include <memory>

class QThread;
class SessionTunnelBridgeCore;

// Runs one session tunnel: it types the bootstrap into the remote shell (an interrupt, the
// platform probe, the loader of the helper build for that platform or the fallback script),
// uploads the helper through the terminal, listens on 127.0.0.1 at the local port and carries
// every accepted connection as a channel of frames, publishing its status, until it ends once.
//
// All of its state lives on a thread of its own (the tunnel's serial queue, with its loopback
// listener and connections), not on the main thread: decoding and encoding tens of megabytes
// a second of base64 frames would otherwise take the window's time. Chunks of output come in
// from the main thread in order; bytes for the terminal, the status and the end go back to it,
// in order. Destroying the bridge closes its listener and every connection before it returns.
class SessionTunnelBridge final : public SessionTunnelBridging
{
public:
    using ArtifactLookup =
        std::function<std::optional<SessionTunnelBundledHelper::Artifact>(SessionTunnelHelperPlatform)>;

    struct Options {
        // Whether start types the interrupt and the platform probe.
        bool shouldSendBootstrapCommand = true;
        // The helper build for a platform; by default the application's own builds.
        ArtifactLookup bundledHelperArtifact;
        std::chrono::milliseconds probeDelay{200};
        std::chrono::milliseconds startTimeout{180000};
        // How long a stop or an error end waits for the remote end to confirm that it ended.
        std::chrono::milliseconds stopGrace{3000};
    };

    // Local connections are not read while more than this many bytes of frames wait for the
    // terminal to take them.
    static constexpr qint64 terminalBacklogLimit = 1 << 20;
    // The tab's output is not taken while more than these wait for the local connections: on
    // one connection, on all of them, and handed over by the owner and not yet read here. It
    // is taken again once each is at most half of its bound.
    static constexpr qint64 channelBacklogLimit = 1 << 20;
    static constexpr qint64 localBacklogLimit = 4 << 20;
    static constexpr qint64 outputBacklogLimit = 1 << 20;

    SessionTunnelBridge(const SessionTunnelConfiguration &configuration, const QString &token, Callbacks callbacks);
    SessionTunnelBridge(const SessionTunnelConfiguration &configuration, const QString &token, Callbacks callbacks,
                        Options options);
    ~SessionTunnelBridge() override;

    // Binds the listener first: a port that cannot be had ends the tunnel before anything is
    // typed into the remote shell.
    void watchForShellPrompt(const QByteArray &mark) override;
    void start() override;
    void receive(const QByteArray &bytes) override;
    void stop() override;
    void terminate(const std::optional<QString> &errorMessage) override;
    void terminalAccepted(qint64 bytes) override;
    bool wantsOutput() const override;

    // The factory of real bridges with the application's helper builds.
    static Factory factory();

private:
    std::unique_ptr<QThread> m_thread;
    SessionTunnelBridgeCore *m_core = nullptr;
};
