#pragma once

#include "tunnel/SessionTunnelBridge.h"
#include "tunnel/SessionTunnelFrameCodec.h"
#include "tunnel/SessionTunnelHelperPlatform.h"
#include "tunnel/SessionTunnelStatus.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

// The state of one tunnel, on the tunnel's own thread: the bootstrap through the remote shell,
// the frames, the loopback listener and the channels. Its owner (SessionTunnelBridge) calls it
// only through that thread's queue, except for the backlog count. Results reach the main
// thread through the callbacks, in order, unless the owner has let go.
//
// Ending (faults of the Part's plain end): while the remote end may still run and hold the
// remote terminal in raw mode, a stop or an error end closes the listener and the connections,
// sends "shutdown" and keeps the tunnel (and so the mask over the terminal) until the remote end
// confirms ("stopped" from the script, "shell_ready" from the build's loader) or the grace
// passes; then the end says that the remote terminal may still be raw. A stop before the
// payload was sent waits for the loader to read the terminal and tells it to end instead of
// sending the payload; a stop after it waits for "ready" and then sends "shutdown".
class SessionTunnelBridgeCore : public QObject
{
    Q_OBJECT

public:
    SessionTunnelBridgeCore(const SessionTunnelConfiguration &configuration, const QString &token,
                            SessionTunnelBridging::Callbacks callbacks, SessionTunnelBridge::Options options);
    ~SessionTunnelBridgeCore() override;

    // Publishes the starting status, binds the listener (or ends the tunnel), types the
    // interrupt and schedules the probe and the start time-out.
    void start();
    void receive(const QByteArray &bytes);
    void stop();
    // Ends at once: listener and connections closed, no word to the remote end.
    void finish(const std::optional<QString> &errorMessage);
    // Called from the owner's thread: nothing queued acts any more.
    void disown() { *m_owned = false; }
    // Closes the listener and every connection at once; the end is not reported.
    void tearDown();

    // From the owner's thread: the terminal took `bytes` of ours. True when local reads were
    // paused and may go on now.
    bool takeTerminalBacklog(qint64 bytes);
    void resumeLocalReads();
    // From the owner's thread: output of the tab handed over, which the queue has yet to read.
    void noteOutputHandedOver(qint64 bytes);
    // Whether the owner should stop reading the tab's output (safe from any thread).
    bool isOutputPaused() const { return m_outputPaused.load(); }

private:
    enum class RemoteHelperMode { staticBinary, python };

    struct Client {
        quint32 channel = 0;
        QTcpSocket *socket = nullptr;
        SessionTunnelClientSnapshot snapshot;
        quint64 acceptOrder = 0;
        bool shouldCloseAfterLocalSends = false;
    };
    enum class CloseManner { graceful, abortive };

    // Bootstrap and frames.
    void sendProbe();
    void startTimedOut();
    void handleFrame(const SessionTunnelProtocolMessage &frame);
    void chooseRemoteHelper(const SessionTunnelProtocolMessage &frame);
    // The loader reads the terminal now: the payload goes out, or, when stopped meanwhile,
    // the word that ends the loader.
    void loaderReady();
    void helperReady();
    void helperEnded(const std::optional<QString> &errorMessage);
    void shellReady(const SessionTunnelProtocolMessage &frame);
    void endOrderly(const std::optional<QString> &errorMessage);
    void graceExpired();
    void sendShutdown();
    bool watchForMissingPython(const QByteArray &bytes);
    void sendFrame(const QString &type, std::optional<quint32> channel = {}, std::optional<QString> data = {});
    void sendToRemote(const QByteArray &bytes);

    // Status.
    void publish(bool now);
    void flushStatus();
    void postToOwner(std::function<void()> work);

    // Listener and channels.
    void acceptConnections();
    void readLocal(quint32 channel);
    void localEnded(quint32 channel);
    void deliverRemoteData(const SessionTunnelProtocolMessage &frame);
    // A local connection took `bytes` of what was written to it.
    void localBytesWritten(quint32 channel, qint64 bytes);
    void closeOnRemoteRequest(quint32 channel);
    void closeClient(quint32 channel, bool notifyRemote, CloseManner manner);
    void closeAllClients(bool notifyRemote);
    void closeListener();
    void faultOpenChannels();
    void refreshClientSnapshots();
    bool localReadsPaused() const { return m_terminalBacklog.load() > SessionTunnelBridge::terminalBacklogLimit; }
    // Pauses the tab's output while more of it waits here than the bounds allow, and asks the
    // owner for it again (once) when everything is back to half of its bound.
    void updateOutputPause();
    bool outputBacklogExceeds(qint64 divisor) const;

    const SessionTunnelConfiguration m_configuration;
    const QString m_token;
    SessionTunnelBridging::Callbacks m_callbacks;
    const SessionTunnelBridge::Options m_options;
    std::shared_ptr<std::atomic<bool>> m_owned = std::make_shared<std::atomic<bool>>(true);

    SessionTunnelFrameCodec::Decoder m_decoder;
    QString m_missingMarkerBuffer;
    QTcpServer *m_listener = nullptr;
    std::map<quint32, Client> m_clients;
    quint32 m_nextChannel = 1;
    quint64 m_nextAcceptOrder = 0;
    SessionTunnelStatus m_status;
    std::optional<SessionTunnelStatus> m_publishedStatus;

    bool m_didFinish = false;
    bool m_didSendHelperPayload = false;
    bool m_didSelectRemoteHelper = false;
    std::optional<RemoteHelperMode> m_remoteHelperMode;
    std::optional<QByteArray> m_pendingHelperPayload;
    // A loader was typed and the remote end has not said it ended: the remote terminal may be
    // in raw mode, and only a "shutdown" (or the loader's own end) brings it back.
    bool m_remoteMayRun = false;
    // The remote end said "ready": it reads frames now.
    bool m_remoteReady = false;
    // An orderly end is under way, with its error text (none for a stop).
    bool m_ending = false;
    std::optional<QString> m_endError;

    // Bytes of ours the terminal has not taken yet; written here, lowered from the owner's thread.
    std::atomic<qint64> m_terminalBacklog{0};
    // Output of the tab handed over by the owner and not yet read here; raised on the owner's
    // thread, lowered here.
    std::atomic<qint64> m_outputBacklog{0};
    // Bytes written to the local connections that they have not taken yet.
    qint64 m_localBacklog = 0;
    std::atomic<bool> m_outputPaused{false};

    QTimer m_probeTimer;
    QTimer m_startTimeout;
    QTimer m_graceTimer;
    QTimer m_publishTimer;
};
