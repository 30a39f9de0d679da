#pragma once

#include "host/AutomaticZModemUploadDetector.h"
#include "host/PendingZModemProbe.h"
#include "host/ZModemBridgeProcess.h"
#include "host/ZModemDownloadPlan.h"
#include "host/ZModemOfferFilter.h"
#include "host/ZModemRemoteDrain.h"
#include "host/ZModemSessionEnd.h"
#include "host/ZModemToolEndMarker.h"
#include "session/TerminalFileTransferStatus.h"
#include "ssh/ShellQuoting.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class FocusableTerminalView;
class QFileDialog;
class TerminalHostController;
class TerminalSession;

// The ZMODEM side of a tab's host: file transfers through the tab's own terminal stream with
// the local `sz` and `rz`. A chosen transfer first types a probe into the remote shell that
// says whether the remote tool is there and starts it; a remote `rz` the user started asks
// for files by itself (its ZRINIT header is recognised in the output), and a remote `sz` for a
// folder to save what it sends (its ZRQINIT header). While a transfer runs, or the user is
// being asked, the tab's output goes to the local tool (or is held) and the tool's output to
// the pseudo-terminal, and typed input is held back (Ctrl-C cancels). Every step is published
// as the session's file-transfer status. Main thread only; the tool's I/O runs on the
// bridge's thread.
//
// At most one of a pending probe, an awaited selection and a running transfer exists.
//
// The end of a transfer gives the terminal back to the shell cleanly: once the remote tool has
// said its last word, nothing more of the local tool reaches the remote side (a repeat of its
// closing header would land in the shell as typed text), and what the remote side writes from
// then on (the shell's prompt) is held until the outcome is written, then shown after it.
class TerminalZModemSupport : public QObject
{
    Q_OBJECT

public:
    static constexpr int probeTimeoutMilliseconds = 10000;
    static constexpr double idleTimeoutSeconds = ZModemBridgeProcess::defaultIdleTimeoutSeconds;
    // Output held back while the user chooses files (or a folder) for a transfer the remote
    // side asked for; past this only the newest bytes are kept (a waiting tool only repeats its
    // short header, and the local tool starts the exchange afresh anyway).
    static constexpr qsizetype maxAutomaticRemoteBytes = 65536;
    // The shell's output held for the outcome line; a shell that writes more than this meanwhile
    // is shown at once (the outcome then follows it).
    static constexpr qsizetype maxHeldShellOutputBytes = 65536;
    // After a transfer ended before the remote side did, what the remote side sends is consumed
    // until its shell speaks again (or says the tool has ended), or until it has been quiet
    // this long (it has stopped).
    static constexpr int remoteDrainQuietMilliseconds = 2000;

    // The probes as typed into a shell of `syntax` (through `sh -c` where it is not a POSIX
    // shell), each ending in a line feed.
    // The download probe is none where the shell might read its path otherwise than sh
    // (see posixScriptLine).
    static QString uploadProbeCommand(ShellSyntax syntax);
    static std::optional<QString> downloadProbeCommand(const QString &remotePath, ShellSyntax syntax);
    // Arguments of the local tools.
    static QStringList uploadArguments(const QStringList &files);
    static QStringList downloadArguments();

    TerminalZModemSupport(TerminalHostController &host, TerminalSession *session);
    ~TerminalZModemSupport() override;

    void beginZModemUpload(const QStringList &files);
    void beginZModemDownload(const QString &remotePath, const QString &destinationFile);
    void cancelFileTransfer();
    // Drops every transfer step without a status (a cancelled tool's later end is ignored).
    void resetZModemTransferState();

    // The input gate: nothing when no probe or transfer decides; else whether the bytes go to
    // the process (they are then neither recorded nor tracked).
    std::optional<bool> filterInput(const QByteArray &bytes);
    // The output path: true when a transfer step took the chunk (it is not shown).
    bool takeOutput(const QByteArray &bytes);
    // Whether takeOutput must see every chunk (a probe, selection or transfer is under way).
    bool needsEveryChunk() const;
    // For output that passes by this thread while needsEveryChunk() is false, called on the
    // pseudo-terminal's reading thread: true when the chunk holds no request of a remote tool,
    // false when takeOutput must be given it. Safe to call after this object is gone.
    std::function<bool(const QByteArray &)> passingOutputCheck() const;
    // The tab's process ended.
    void processEnded();

    bool isProbePending() const { return m_pendingZModemProbe != nullptr; }
    bool isTransferActive() const { return m_activeZModemTransfer != nullptr; }
    bool isAwaitingAutomaticSelection() const { return m_isAwaitingAutomaticSelection; }
    // The open panel of a transfer the remote side asked for; null while none is shown.
    QFileDialog *automaticPanel() const;

private:
    struct ProgressMailbox;

    void setStatus(const TerminalFileTransferStatus &status);
    void refuse(TerminalFileTransferKind kind, const QString &key);
    // Fails the transfer of the named file or files, saying why in words.
    void fail(TerminalFileTransferKind kind, const QString &subject, const QString &reason);
    static QString notDone(TerminalFileTransferKind kind, const QString &subject, const QString &reason);
    // Why nothing may be typed into the tab now (a program holds it, a password is asked for,
    // its local shell reads no shell syntax the probe is written in).
    std::optional<QString> typingRefusal() const;
    ShellSyntax promptShellSyntax() const;
    void showLines(const QStringList &lines);
    FocusableTerminalView *view() const;
    bool isProcessAvailable() const;

    void reportMissingLocalZModemTool(TerminalFileTransferKind kind, const QString &subject, const QString &tool);
    void startProbe(TerminalFileTransferKind kind, const QString &command,
                    std::function<void(const QByteArray &)> startLocalTransfer);
    void typeProbe(const QUuid &id);
    void handleZModemProbeTimeout(const QUuid &id);
    void handleProbeVerdict(const PendingZModemProbe::Result &result);
    void startZModemUploadTransfer(const QString &tool, const QStringList &files, const QByteArray &heldBytes);
    void startZModemDownloadTransfer(const QString &tool, const ZModemDownloadPlan &plan, const QByteArray &heldBytes);
    void startTransfer(TerminalFileTransferKind kind, const QString &tool, const QStringList &arguments,
                       const std::optional<ZModemDownloadPlan> &plan, const QByteArray &heldBytes);
    // Remote bytes for the running tool (a download's pass the offer filter first).
    void passRemoteBytes(const QByteArray &bytes);
    void forwardZModemOutput(const QUuid &token, const QByteArray &bytes);
    void applyZModemProgress(const QUuid &token, TerminalFileTransferKind kind);
    void handleZModemExit(const QUuid &token, TerminalFileTransferKind kind, qint32 exitStatus,
                          ZModemBridgeEndReason reason, const std::optional<ZModemDownloadPlan> &plan);
    void finishZModemTransfer(TerminalFileTransferKind kind, qint32 exitStatus, ZModemBridgeEndReason reason,
                              const std::optional<ZModemDownloadPlan> &plan);
    void finishDownload(const QUuid &token, const ZModemDownloadPlan &plan);

    // A remote `rz` asks for files to receive, a remote `sz` for a folder to save into.
    void beginAutomaticZModemUpload(const QByteArray &heldBytes);
    void beginAutomaticZModemDownload(const QByteArray &heldBytes);
    void beginAutomaticSelection(TerminalFileTransferKind kind, const QByteArray &heldBytes);
    void presentAutomaticPanel(quint64 selection);
    // The remote tool gave up while the user was being asked: the panel closes, and what
    // followed is the shell's. False when the held bytes hold no cancel.
    bool takeRemoteCancelDuringSelection();
    void failAutomaticZModemTransfer(const QString &reason);
    // Ends the awaited selection's state (flag, held bytes, detector, open panel).
    void dropAutomaticSelection();
    // Ends the running tool without a report and removes its staging folder.
    void dropActiveTransfer();
    // The output path once the chosen transfer's end marker was looked for.
    bool takeScannedOutput(const QByteArray &bytes);
    // Remote bytes taken up out of the hook's order (held with a verdict): through the output
    // path as if they had just come, shown when nothing takes them.
    void routeRemote(const QByteArray &bytes);
    void routeScanned(const QByteArray &bytes);
    // Shows remote bytes found to be the shell's, the ordinary way.
    void showShellOutput(const QByteArray &bytes);
    // The chosen transfer's shell said its remote tool has ended.
    void remoteToolEnded();
    // The shell's output after the remote tool ended: kept until the outcome is written.
    void holdShellOutput(QByteArrayView bytes);
    void releaseHeldShellOutput();
    // A transfer that ended early (cancelled, stalled, failed): the remote tool may still be
    // sending (data already on its way, its last words), and none of it may reach the screen,
    // where it would show as binary characters and could switch the terminal's modes.
    void startDrainingRemote();
    // Takes remote output while draining: the shell's part once its output begins (the drain
    // is then over), nothing while it is all the remote tool's.
    std::optional<QByteArray> drainRemote(QByteArrayView bytes);
    void stopDrainingRemote();

    TerminalHostController &m_host;
    QPointer<TerminalSession> m_session;

    // The file or files of the current transfer step, as the user named them.
    QString m_subject;
    std::unique_ptr<PendingZModemProbe> m_pendingZModemProbe;
    std::unique_ptr<ZModemBridgeProcess> m_activeZModemTransfer;
    std::optional<QUuid> m_activeZModemTransferToken;
    // The staging folder of the running download, removed however the transfer ends.
    std::optional<ZModemDownloadPlan> m_activeDownloadPlan;
    // A download's receiver gets only the requested file.
    std::optional<ZModemOfferFilter> m_offerFilter;
    // Why the running transfer was ended here, when not by the user or the watchdog.
    std::optional<QString> m_transferFailure;
    std::shared_ptr<ProgressMailbox> m_progressMailbox;
    std::optional<ZModemSessionEnd> m_sessionEnd;
    bool m_holdingShellOutput = false;
    QByteArray m_heldShellOutput;
    // Present while draining.
    std::optional<ZModemRemoteDrain> m_remoteDrain;
    // The line a chosen transfer's probe prints once its remote tool has ended, while awaited.
    std::optional<ZModemToolEndMarker> m_toolEnd;
    bool m_showingShellOutput = false;
    QTimer m_remoteDrainQuiet;
    // A download whose file is being moved into place (off this thread); its token.
    std::optional<QUuid> m_finishingDownloadToken;

    // Shared with the passing check, which the reading thread may call until it stops.
    std::shared_ptr<AutomaticZModemUploadDetector> m_automaticZModemUploadDetector =
        std::make_shared<AutomaticZModemUploadDetector>();
    bool m_isAwaitingAutomaticSelection = false;
    TerminalFileTransferKind m_automaticKind = TerminalFileTransferKind::upload;
    QByteArray m_automaticRemoteBytes;
    // Counts selections, so a panel answered after its selection ended starts nothing.
    quint64 m_automaticSelection = 0;
    QPointer<QFileDialog> m_automaticPanel;
};
