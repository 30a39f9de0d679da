#pragma once

#include "tunnel/SessionTunnelBridge.h"
#include "tunnel/SessionTunnelFrameCodec.h"
#include "tunnel/SessionTunnelHelperPlatform.h"
#include "tunnel/SessionTunnelStatus.h"

#include <QByteArray>
#include <QElapsedTimer>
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
// Ending: while something of ours may still run on the remote side (the probe, a loader, the
// helper, holding the remote terminal in raw mode), a stop or a failed start closes the
// listener and the connections, tells the remote end to end and keeps the tunnel (and so the
// mask over the terminal, and its frames off the screen) until the remote shell is known to
// be back: the remote end's last frame ("platform" from the probe, "shell_ready" from the
// build's loader, "stopped" from the script), or the shell's own prompt report where the
// shell reports its prompt. Only then is the point of the output where the shell took over
// told to the owner (onShellBack), which shows what follows it and hands the user's typing
// to the shell. What the remote end is told depends on how far it got: a loader that has not
// yet said "loader_ready" is told, once it does, to end instead of taking the payload; the
// build's loader that is taking its payload gets no more of it and is interrupted (it keeps
// the terminal's interrupt key while raw); the script, whose payload goes out whole, gets
// "shutdown" right behind it, which it reads as its first frame; a remote end that reads
// frames gets "shutdown". It is told once, and nothing is typed after it until it has ended,
// but for the interrupt when the build's loader or helper does not answer within the grace.
// A remote end that never answers leaves the status saying so; a second stop then gives the
// terminal back without its word, and the end says that the remote side may still hold it.
//
// The start limit counts from the last sign of progress (the probe's answer, the loader's
// start, each block of the payload taken, the helper's start), so a slow link that keeps
// moving can start, and its message names the step that did not move.
//
// The build's payload goes out a block at a time, the next when the loader has said it took the
// last ("loader_ack"): ssh takes whatever the terminal is given into its own buffers at once,
// so only the loader can tell what has crossed a slow link, and an end never waits behind more
// than one block. The grace counts from the moment the terminal has taken the last word.
class SessionTunnelBridgeCore : public QObject
{
    Q_OBJECT

public:
    SessionTunnelBridgeCore(const SessionTunnelConfiguration &configuration, const QString &token,
                            SessionTunnelBridging::Callbacks callbacks, SessionTunnelBridge::Options options);
    ~SessionTunnelBridgeCore() override;

    // Where the shell reports its prompt: the bytes each report starts with. The build's
    // loader is then typed only at the prompt that follows the probe, and a report after it
    // tells that the loader ended (or never ran).
    void watchForShellPrompt(const QByteArray &mark) { m_promptMark = mark; }
    // Publishes the starting status, binds the listener (or ends the tunnel), types the
    // interrupt and schedules the probe and the start time-out.
    void start();
    void receive(const QByteArray &bytes);
    // The first stop ends in order; one while that waits gives the terminal back at once.
    void stop();
    // Ends at once: listener and connections closed, no word to the remote end.
    void finish(const std::optional<QString> &errorMessage);
    // Called from the owner's thread: nothing queued acts any more.
    void disown() { *m_owned = false; }
    // Closes the listener and every connection at once; the end is not reported.
    void tearDown();

    // What the queue should do now that the terminal took some of our bytes.
    struct TerminalTook {
        // Local reads were paused and may go on now: resumeLocalReads().
        bool resumeReads = false;
        // Everything we typed has been taken and the queue waits for that: terminalDrained().
        bool drained = false;
    };
    // From the owner's thread: the terminal took `bytes` of ours.
    TerminalTook takeTerminalBacklog(qint64 bytes);
    void resumeLocalReads();
    void terminalDrained();
    // From the owner's thread: output of the tab handed over, which the queue has yet to read.
    void noteOutputHandedOver(qint64 bytes);
    // Whether the owner should stop reading the tab's output (safe from any thread).
    bool isOutputPaused() const { return m_outputPaused.load(); }

private:
    enum class RemoteHelperMode { staticBinary, python };
    // What the start waits for; its limit counts from the step's last progress.
    enum class StartStep { probe, loader, upload, helper };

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
    void restartStartLimit(StartStep step);
    QString startTimeoutText() const;
    bool isOwnFrame(const SessionTunnelProtocolMessage &frame) const;
    // `end`: the offset in the output just past the frame's line.
    void handleFrame(const SessionTunnelProtocolMessage &frame, qint64 end);
    // The shell's prompt report begins at `at` in the output.
    void shellPromptReported(qint64 at);
    void chooseRemoteHelper(const SessionTunnelProtocolMessage &frame);
    void typeLoader();
    // The loader reads the terminal now: the payload goes out, or, when stopped meanwhile,
    // the word that ends the loader.
    void loaderReady();
    // The next block of the build's payload, and the loader's word that it took one.
    void sendUploadBlock();
    void uploadBlockTaken();
    // Tells the remote end to end, in the way it can hear at the step it has reached, once.
    void tellRemoteToEnd();
    // The grace for the remote end's confirmation starts once the terminal took our last byte.
    void awaitConfirmation();
    // Asks for terminalDrained() once the terminal has taken every byte typed so far.
    void wakeWhenDrained();
    void helperReady();
    // The remote shell is back from `at` in the output on: the tunnel ends.
    void shellBack(qint64 at, const std::optional<QString> &errorMessage);
    void shellReady(const SessionTunnelProtocolMessage &frame, qint64 end);
    void endOrderly(const std::optional<QString> &errorMessage);
    void graceExpired();
    // The remote end has not confirmed its end within the grace: the status says so.
    void sayRemoteIsBusy();
    // Ends without the remote end's word: it may still hold the remote terminal.
    void giveUp();
    bool watchForMissingPython(const QByteArray &bytes);
    // Where the shell's prompt reports begin in this chunk of output, as offsets in the output.
    QList<qint64> promptReportsIn(const QByteArray &bytes, qint64 chunkStart);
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
    const QString m_tag;
    SessionTunnelBridging::Callbacks m_callbacks;
    const SessionTunnelBridge::Options m_options;
    std::shared_ptr<std::atomic<bool>> m_owned = std::make_shared<std::atomic<bool>>(true);

    SessionTunnelFrameCodec::Decoder m_decoder;
    QString m_missingMarkerBuffer;
    // The output read so far, in bytes; the point where the remote shell took over again.
    qint64 m_outputOffset = 0;
    std::optional<qint64> m_shellBackAt;
    QByteArray m_promptMark;
    // The end of the last chunk, in case a prompt report's start is split across two.
    QByteArray m_promptScanTail;
    QTcpServer *m_listener = nullptr;
    std::map<quint32, Client> m_clients;
    quint32 m_nextChannel = 1;
    quint64 m_nextAcceptOrder = 0;
    SessionTunnelStatus m_status;
    std::optional<SessionTunnelStatus> m_publishedStatus;

    bool m_didFinish = false;
    StartStep m_startStep = StartStep::probe;
    // The probe was typed and has not answered: it ends by itself, with its frame.
    bool m_probeRuns = false;
    // The loader waits to be typed at the shell's next prompt report, and has been typed.
    QByteArray m_pendingLoader;
    bool m_loaderTyped = false;
    // The token went out to the loader: frames with the tag are no longer taken.
    bool m_tokenSent = false;
    bool m_didSendHelperPayload = false;
    bool m_didSelectRemoteHelper = false;
    std::optional<RemoteHelperMode> m_remoteHelperMode;
    std::optional<QByteArray> m_pendingHelperPayload;
    // The build's payload while it goes out, how much of it was typed, the block on its way
    // (0: none), when that was typed, and the size of the next one.
    QByteArray m_upload;
    qsizetype m_uploadOffset = 0;
    qsizetype m_uploadBlock = 0;
    QElapsedTimer m_uploadClock;
    qsizetype m_nextUploadBlock = 4096;
    // A loader was typed and the remote end has not said it ended: the remote terminal may be
    // in raw mode, and only a "shutdown" (or the loader's own end) brings it back.
    bool m_remoteMayRun = false;
    // The remote end said "ready": it reads frames now.
    bool m_remoteReady = false;
    // An orderly end is under way, with its error text (none for a stop).
    bool m_ending = false;
    std::optional<QString> m_endError;
    // The remote end was told to end (nothing more is typed for it) and its word awaited.
    bool m_toldRemoteToEnd = false;
    bool m_awaitingConfirmation = false;
    // The interrupt key went to the build's loader or helper.
    bool m_interruptSent = false;

    // Bytes of ours the terminal has not taken yet; written here, lowered from the owner's thread.
    std::atomic<qint64> m_terminalBacklog{0};
    // Set here when the queue waits for the terminal to take everything; taken by whichever
    // side sees the backlog empty first.
    std::atomic<bool> m_drainWanted{false};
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
