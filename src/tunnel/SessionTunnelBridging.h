#pragma once

#include "tunnel/SessionTunnelConfiguration.h"
#include "tunnel/SessionTunnelStatus.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One session tunnel as the tab that carries it sees it: bytes of the tab's output in, bytes
// to type into the remote shell out, its status and its end. The bridge knows nothing of
// terminals; the tab's host owns it from `start` until `onFinished`, and gives it the terminal
// meanwhile (input refused, output handed over instead of shown).
class SessionTunnelBridging
{
public:
    struct Callbacks {
        // Bytes for the remote shell; may be called on the bridge's own thread.
        std::function<void(const QByteArray &)> sendToRemote;
        // Every published status, on the main thread, in order.
        std::function<void(const SessionTunnelStatus &)> onStatus;
        // The end, once, on the main thread, after every status: none for a normal end,
        // else the error text.
        std::function<void(const std::optional<QString> &)> onFinished;
        // The bridge takes output again after wantsOutput() said no; on the main thread.
        std::function<void()> onOutputWanted;
        // Right before onFinished, when the remote shell is known to be back: the offset in
        // the output handed over (counted from the first byte given to receive) from which on
        // the output is the shell's again, not the tunnel's. Without it, the tunnel ended
        // without word from the remote side.
        std::function<void(qint64)> onShellBack;
    };

    // Makes the bridge for one tunnel: it types the bootstrap (interrupt, platform probe)
    // itself and loads the helper builds the application carries.
    using Factory = std::function<std::unique_ptr<SessionTunnelBridging>(
        const SessionTunnelConfiguration &configuration, const QString &token, Callbacks callbacks)>;

    virtual ~SessionTunnelBridging() = default;

    // Before start: the bytes each of the shell's prompt reports starts with, where the shell
    // reports its prompt. The tunnel then types its loader only at a reported prompt, and
    // knows the remote shell is back when it reports one again.
    virtual void watchForShellPrompt(const QByteArray &mark) {}
    // Called once, on the main thread, right after creation.
    virtual void start() = 0;
    // One chunk of the tab's output, in stream order.
    virtual void receive(const QByteArray &bytes) = 0;
    // An orderly stop: the remote end is told to shut down; the end follows.
    virtual void stop() = 0;
    // Ends at once with the error text (none for a normal end).
    virtual void terminate(const std::optional<QString> &errorMessage) = 0;
    // The terminal took this many bytes of input since the last report: the bridge's own bytes
    // leave its backlog this way (it pauses reading its local connections while much waits,
    // types its helper a window at a time, and counts the wait for the remote end's last word
    // from the moment the terminal took it).
    virtual void terminalAccepted(qint64 bytes) {}
    // False while more of the tab's output waits in the tunnel (not yet read, or not yet taken
    // by slow local connections) than it may hold: the owner stops reading the terminal until
    // onOutputWanted, so the remote end is held back instead of memory growing.
    virtual bool wantsOutput() const { return true; }
};
