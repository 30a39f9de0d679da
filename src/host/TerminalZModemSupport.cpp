#include "host/TerminalZModemSupport.h"

#include "host/TerminalHostController.h"
#include "host/TerminalStatusText.h"
#include "host/ZModemLocalTool.h"
#include "host/ZModemToolFailure.h"
#include "host/views/FocusableTerminalView.h"
#include "host/views/ZModemDownloadPanel.h"
#include "host/views/ZModemUploadPanel.h"
#include "platform/L10n.h"
#include "platform/SystemError.h"
#include "session/TerminalSession.h"
#include "session/TerminalShellArgumentEscaper.h"
#include "session/TerminalTypingRefusal.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

namespace {

const QString uploadReadyMarker = QStringLiteral("__TIDEWELL_ZMODEM_UPLOAD_READY__");
const QString uploadMissingMarker = QStringLiteral("__TIDEWELL_ZMODEM_UPLOAD_MISSING__");
const QString downloadReadyMarker = QStringLiteral("__TIDEWELL_ZMODEM_DOWNLOAD_READY__");
const QString downloadMissingMarker = QStringLiteral("__TIDEWELL_ZMODEM_DOWNLOAD_MISSING__");
const QString downloadUnreadableMarker = QStringLiteral("__TIDEWELL_ZMODEM_DOWNLOAD_UNREADABLE__");
const QString transferDoneMarker = QStringLiteral("__TIDEWELL_ZMODEM_DONE__");

// The files of an upload as a person reads them: their names.
QString fileNames(const QStringList &files)
{
    QStringList names;
    for (const QString &file : files)
        names.append(QFileInfo(file).fileName());
    return names.join(QStringLiteral(", "));
}

}  // namespace

// The tool's latest progress, handed to the main thread: a report waits here until the main
// thread takes it, and newer reports replace it meanwhile, so a tool that reports every
// kilobyte costs the main thread one update per turn at most.
struct TerminalZModemSupport::ProgressMailbox {
    std::mutex mutex;
    std::optional<TerminalFileTransferProgress> latest;
    bool posted = false;
};

// The probes hold no quote, backslash or "!" of their own (see posixScriptLine): the upload
// probe goes to every shell, and the download probe wherever its path may; "echo" writes
// the line break before a marker. Once the remote tool has ended, however it ended, a last
// marker says so: what the remote side writes after it is the shell's.
QString TerminalZModemSupport::uploadProbeCommand(ShellSyntax syntax)
{
    return *posixScriptLine(QStringLiteral("if command -v rz >/dev/null 2>&1; then echo; echo ") + uploadReadyMarker
                                + QStringLiteral("; rz -E; echo; echo ") + transferDoneMarker
                                + QStringLiteral("; else echo; echo ") + uploadMissingMarker + QStringLiteral("; fi"),
                            syntax)
           + QLatin1Char('\n');
}

// A file the shell cannot read is told apart before `sz` starts: `sz` would announce a session
// and give up at once, and the local receiver's answer would then reach the shell as a command.
std::optional<QString> TerminalZModemSupport::downloadProbeCommand(const QString &remotePath, ShellSyntax syntax)
{
    const QString trimmed = remotePath.trimmed();
    const QString path = isPlainShellName(trimmed) ? trimmed : TerminalShellArgumentEscaper::quote(trimmed);
    const std::optional<QString> line = posixScriptLine(
        QStringLiteral("if command -v sz >/dev/null 2>&1; then if [ -f ") + path + QStringLiteral(" ] && [ -r ") + path
            + QStringLiteral(" ]; then echo; echo ") + downloadReadyMarker + QStringLiteral("; sz -e -- ") + path
            + QStringLiteral("; echo; echo ") + transferDoneMarker + QStringLiteral("; else echo; echo ")
            + downloadUnreadableMarker + QStringLiteral("; fi; else echo; echo ") + downloadMissingMarker
            + QStringLiteral("; fi"),
        syntax);
    return line ? std::optional<QString>(*line + QLatin1Char('\n')) : std::nullopt;
}

QStringList TerminalZModemSupport::uploadArguments(const QStringList &files)
{
    // "-e" escapes every control character: a line end followed by "~" would otherwise reach an
    // ssh client as its escape character and end the connection. "-vv" makes the tool report
    // the file it sends and its byte counts, which the progress is read from.
    return QStringList{QStringLiteral("-vv"), QStringLiteral("-e"), QStringLiteral("-b")} + files;
}

// "-e" asks the sender to escape every control character too, which a remote `sz` the user
// typed does not do by itself: a raw ESC in the data would read as the shell's once a transfer
// ended early (see ZModemRemoteDrain).
QStringList TerminalZModemSupport::downloadArguments()
{
    return {QStringLiteral("-vv"), QStringLiteral("-e"), QStringLiteral("-E")};
}

TerminalZModemSupport::TerminalZModemSupport(TerminalHostController &host, TerminalSession *session)
    : m_host(host)
    , m_session(session)
{
    // Output of the tool is paced by what the pseudo-terminal has taken (see the bridge).
    connect(&view()->pseudoTerminal(), &terminal::PseudoTerminal::bytesWritten, this, [this](qint64 count) {
        if (m_activeZModemTransfer)
            m_activeZModemTransfer->acknowledgeOutput(count);
    });
    // Quiet this long, the remote side has stopped: what the shell wrote last is shown, and
    // what comes next is shown again.
    m_remoteDrainQuiet.setSingleShot(true);
    connect(&m_remoteDrainQuiet, &QTimer::timeout, this, [this] {
        const QByteArray shell = m_remoteDrain ? m_remoteDrain->shellAtEnd() : QByteArray();
        stopDrainingRemote();
        if (m_holdingShellOutput)
            holdShellOutput(shell);
        else
            showShellOutput(shell);
        m_host.routeOutput();
    });
}

TerminalZModemSupport::~TerminalZModemSupport()
{
    // Held output has nowhere to go any more.
    m_holdingShellOutput = false;
    dropAutomaticSelection();
    // The bridge's thread ends before anything it posted here can be dropped with this object.
    dropActiveTransfer();
}

QFileDialog *TerminalZModemSupport::automaticPanel() const
{
    return m_automaticPanel;
}

void TerminalZModemSupport::dropActiveTransfer()
{
    m_activeZModemTransfer.reset();
    m_offerFilter.reset();
    m_transferFailure.reset();
    if (const std::optional<ZModemDownloadPlan> plan = std::exchange(m_activeDownloadPlan, std::nullopt))
        plan->removeTemporaryDirectory();
}

FocusableTerminalView *TerminalZModemSupport::view() const { return m_host.terminalView(); }

bool TerminalZModemSupport::isProcessAvailable() const { return m_host.hasStarted() && m_host.isProcessRunning(); }

void TerminalZModemSupport::setStatus(const TerminalFileTransferStatus &status)
{
    if (m_session)
        m_session->setFileTransferStatus(status);
}

void TerminalZModemSupport::refuse(TerminalFileTransferKind kind, const QString &key)
{
    setStatus(TerminalFileTransferStatus::failed(kind, L10n::string(key)));
}

QString TerminalZModemSupport::notDone(TerminalFileTransferKind kind, const QString &subject, const QString &reason)
{
    return L10n::format(kind == TerminalFileTransferKind::upload ? QStringLiteral("file_transfer.error.upload_not_done")
                                                                 : QStringLiteral("file_transfer.error.download_not_done"),
                        subject, reason);
}

void TerminalZModemSupport::fail(TerminalFileTransferKind kind, const QString &subject, const QString &reason)
{
    setStatus(TerminalFileTransferStatus::failed(kind, subject.isEmpty() ? reason : notDone(kind, subject, reason)));
}

std::optional<QString> TerminalZModemSupport::typingRefusal() const
{
    // The probe is typed like a command: a program holding the terminal would read it as its
    // input (into a file, as a password), so the same check as for every text typed for the
    // user applies, and a password prompt of the terminal's own refuses it too.
    if (m_session) {
        if (const std::optional<TerminalTypingRefusal> refusal = m_session->typingRefusal(QString()))
            return localizedDescription(*refusal);
    }
    if (m_host.isAwaitingSecretInput())
        return L10n::string(QStringLiteral("file_transfer.error.secret_input"));
    // A shell not identified gets the form every shell reads alike; a local tab started with a
    // program that form is not written for (a REPL, another language's shell) might read it as
    // something else.
    if (m_session && !m_session->launchConfiguration().isSsh()
        && shellSyntaxOf(m_host.launchedProgram()) == ShellSyntax::unknown)
        return L10n::format(QStringLiteral("file_transfer.error.shell_unsupported"), m_host.launchedProgram());
    return std::nullopt;
}

ShellSyntax TerminalZModemSupport::promptShellSyntax() const
{
    return m_session ? m_session->promptShellSyntax() : ShellSyntax::unknown;
}

void TerminalZModemSupport::showLines(const QStringList &lines)
{
    QString text = QStringLiteral("\r\n");
    for (const QString &line : lines)
        text += TerminalStatusText::printable(line) + QStringLiteral("\r\n");
    view()->feedText(text);
}

// ---- Chosen transfers ----

void TerminalZModemSupport::beginZModemUpload(const QStringList &files)
{
    const auto kind = TerminalFileTransferKind::upload;
    const QString subject = fileNames(files);
    if (m_host.hasActiveSessionTunnel())
        return fail(kind, subject, L10n::string(QStringLiteral("session_tunnel.error.file_transfer_during_tunnel")));
    if (!isProcessAvailable())
        return fail(kind, subject, L10n::string(QStringLiteral("file_transfer.error.process_unavailable")));
    if (files.isEmpty())
        return refuse(kind, QStringLiteral("file_transfer.error.no_file"));
    if (const std::optional<QString> refusal = typingRefusal())
        return fail(kind, subject, *refusal);
    const std::optional<QString> tool = ZModemLocalTool::executablePath(QStringLiteral("sz"));
    if (!tool)
        return reportMissingLocalZModemTool(kind, subject, QStringLiteral("sz"));
    resetZModemTransferState();
    m_subject = subject;
    QPointer<TerminalZModemSupport> self(this);
    startProbe(kind, uploadProbeCommand(promptShellSyntax()), [self, path = *tool, files](const QByteArray &heldBytes) {
        if (self)
            self->startZModemUploadTransfer(path, files, heldBytes);
    });
}

void TerminalZModemSupport::beginZModemDownload(const QString &remotePath, const QString &destinationFile)
{
    const auto kind = TerminalFileTransferKind::download;
    const QString path = remotePath.trimmed();
    if (m_host.hasActiveSessionTunnel())
        return fail(kind, path, L10n::string(QStringLiteral("session_tunnel.error.file_transfer_during_tunnel")));
    if (!isProcessAvailable())
        return fail(kind, path, L10n::string(QStringLiteral("file_transfer.error.process_unavailable")));
    if (path.isEmpty())
        return refuse(kind, QStringLiteral("file_transfer.error.no_remote_path"));
    // The path is typed into the remote shell: a control character in it would act there.
    if (!TerminalSession::isSafeToType(path))
        return fail(kind, TerminalStatusText::printable(path),
                    L10n::string(QStringLiteral("file_transfer.error.remote_path_control")));
    if (const std::optional<QString> refusal = typingRefusal())
        return fail(kind, path, *refusal);
    const std::optional<QString> tool = ZModemLocalTool::executablePath(QStringLiteral("rz"));
    if (!tool)
        return reportMissingLocalZModemTool(kind, path, QStringLiteral("rz"));
    ZModemDownloadPlan::Error error;
    const std::optional<ZModemDownloadPlan> plan = ZModemDownloadPlan::make(path, destinationFile, &error);
    if (!plan)
        return fail(kind, path, error.description);
    // A shell not identified might read a quoted name its own way: only a plain one is typed.
    const std::optional<QString> probe = downloadProbeCommand(path, promptShellSyntax());
    if (!probe)
        return fail(kind, path, L10n::string(QStringLiteral("file_transfer.error.shell_unknown")));
    resetZModemTransferState();
    m_subject = path;
    QPointer<TerminalZModemSupport> self(this);
    startProbe(kind, *probe, [self, tool = *tool, plan = *plan](const QByteArray &heldBytes) {
        if (self)
            self->startZModemDownloadTransfer(tool, plan, heldBytes);
    });
}

void TerminalZModemSupport::reportMissingLocalZModemTool(TerminalFileTransferKind kind, const QString &subject,
                                                         const QString &tool)
{
    const QString reason = notDone(kind, subject, L10n::format(QStringLiteral("file_transfer.error.local_tool_missing"), tool));
    setStatus(TerminalFileTransferStatus::failed(kind, reason));
    showLines({reason, L10n::string(QStringLiteral("file_transfer.local_install"))});
}

void TerminalZModemSupport::startProbe(TerminalFileTransferKind kind, const QString &command,
                                       std::function<void(const QByteArray &)> startLocalTransfer)
{
    // Typed like a command: where no shell reported its prompt, only once the user said so.
    if (m_session) {
        const QPointer<TerminalZModemSupport> self(this);
        const std::optional<TerminalTypingRefusal> refusal = m_session->confirmTyping(command.trimmed());
        if (!self)
            return;
        if (refusal)
            return fail(kind, m_subject, localizedDescription(*refusal));
    }
    const bool upload = kind == TerminalFileTransferKind::upload;
    m_pendingZModemProbe = std::make_unique<PendingZModemProbe>(
        kind, command.toUtf8(), upload ? uploadReadyMarker : downloadReadyMarker,
        upload ? uploadMissingMarker : downloadMissingMarker, std::move(startLocalTransfer),
        upload ? QString() : downloadUnreadableMarker);
    const QUuid id = m_pendingZModemProbe->id();
    setStatus(TerminalFileTransferStatus::checking(kind));
    // The answer must reach the probe, not pass by to the screen.
    m_host.routeOutput();
    typeProbe(id);
    QTimer::singleShot(probeTimeoutMilliseconds, this, [this, id] { handleZModemProbeTimeout(id); });
}

void TerminalZModemSupport::typeProbe(const QUuid &id)
{
    // Everything after the probe is typed is the probe's. The shell may still be writing what
    // came before (the end of a command's reports, its prompt, a title): cut inside such a
    // sequence, the rest would be lost and the screen would take all that follows as part of
    // it. So the probe waits until the output stands between two sequences.
    if (!m_pendingZModemProbe || m_pendingZModemProbe->id() != id || m_pendingZModemProbe->isTyped()
        || view()->isInsideSequence())
        return;
    // Typed like input: the probe gate lets it through without recording it as the user's.
    view()->send(m_pendingZModemProbe->takeCommand());
}

void TerminalZModemSupport::handleZModemProbeTimeout(const QUuid &id)
{
    if (!m_pendingZModemProbe || m_pendingZModemProbe->id() != id)
        return;
    const TerminalFileTransferKind kind = m_pendingZModemProbe->kind();
    m_pendingZModemProbe.reset();
    fail(kind, m_subject, L10n::string(QStringLiteral("file_transfer.error.remote_probe_timeout")));
}

void TerminalZModemSupport::handleProbeVerdict(const PendingZModemProbe::Result &result)
{
    const std::unique_ptr<PendingZModemProbe> probe = std::move(m_pendingZModemProbe);
    switch (result.verdict) {
    case PendingZModemProbe::Verdict::ready:
        // From here on the remote side's output is the tool's until the probe's last marker.
        m_toolEnd.emplace(transferDoneMarker);
        probe->startLocalTransfer(result.trailingBytes);
        return;
    case PendingZModemProbe::Verdict::unreadable: {
        const QString reason =
            notDone(probe->kind(), m_subject, L10n::string(QStringLiteral("file_transfer.error.remote_unreadable")));
        setStatus(TerminalFileTransferStatus::failed(probe->kind(), reason));
        showLines({reason});
        // The shell's prompt after the marker.
        showShellOutput(result.trailingBytes);
        return;
    }
    case PendingZModemProbe::Verdict::missing:
        break;
    }
    const bool upload = probe->kind() == TerminalFileTransferKind::upload;
    const QString reason = notDone(probe->kind(), m_subject,
                                   L10n::format(QStringLiteral("file_transfer.error.remote_tool_missing"),
                                                upload ? QStringLiteral("rz") : QStringLiteral("sz")));
    setStatus(TerminalFileTransferStatus::failed(probe->kind(), reason));
    showLines({reason, L10n::string(QStringLiteral("file_transfer.remote_install"))});
    showShellOutput(result.trailingBytes);
}

void TerminalZModemSupport::startZModemUploadTransfer(const QString &tool, const QStringList &files,
                                                      const QByteArray &heldBytes)
{
    startTransfer(TerminalFileTransferKind::upload, tool, uploadArguments(files), std::nullopt, heldBytes);
}

void TerminalZModemSupport::startZModemDownloadTransfer(const QString &tool, const ZModemDownloadPlan &plan,
                                                        const QByteArray &heldBytes)
{
    startTransfer(TerminalFileTransferKind::download, tool, downloadArguments(), plan, heldBytes);
}

void TerminalZModemSupport::startTransfer(TerminalFileTransferKind kind, const QString &tool,
                                          const QStringList &arguments, const std::optional<ZModemDownloadPlan> &plan,
                                          const QByteArray &heldBytes)
{
    const QUuid token = QUuid::createUuid();
    auto mailbox = std::make_shared<ProgressMailbox>();
    // The callbacks run on the bridge's thread and hop to this one; whatever they posted is
    // dropped with this object, and the token tells a replaced transfer's reports apart.
    ZModemBridgeProcess::Callbacks callbacks;
    callbacks.onOutput = [this, token](const QByteArray &bytes) {
        QMetaObject::invokeMethod(this, [this, token, bytes] { forwardZModemOutput(token, bytes); },
                                  Qt::QueuedConnection);
    };
    callbacks.onProgress = [this, mailbox, token, kind](const TerminalFileTransferProgress &progress) {
        const std::lock_guard lock(mailbox->mutex);
        mailbox->latest = progress;
        if (mailbox->posted)
            return;
        mailbox->posted = true;
        QMetaObject::invokeMethod(this, [this, token, kind] { applyZModemProgress(token, kind); }, Qt::QueuedConnection);
    };
    callbacks.onExit = [this, token, kind, plan](qint32 status, ZModemBridgeEndReason reason) {
        QMetaObject::invokeMethod(
            this, [this, token, kind, status, reason, plan] { handleZModemExit(token, kind, status, reason, plan); },
            Qt::QueuedConnection);
    };
    QString error;
    std::unique_ptr<ZModemBridgeProcess> bridge = ZModemBridgeProcess::launch(
        tool, arguments, plan ? std::optional(plan->temporaryDirectory()) : std::nullopt, idleTimeoutSeconds,
        std::move(callbacks), &error);
    // A chosen download's receiver writes nothing until the requested file is offered to it,
    // and then no more than the sender announced for it. What a remote `sz` sends of itself is
    // all the user's to take.
    const bool requested = plan && !plan->isForFolder();
    if (bridge && requested && !bridge->limitFileSize(0)) {
        error = systemError(errno);
        bridge.reset();
    }
    if (!bridge) {
        fail(kind, m_subject, L10n::format(QStringLiteral("file_transfer.error.launch_failed"), tool, error));
        return;
    }
    m_activeZModemTransfer = std::move(bridge);
    m_activeZModemTransferToken = token;
    m_activeDownloadPlan = plan;
    m_progressMailbox = mailbox;
    m_sessionEnd.emplace(kind);
    if (requested)
        m_offerFilter.emplace(plan->remoteBasenameText().toUtf8());
    setStatus(TerminalFileTransferStatus::transferring(kind, std::nullopt));
    routeRemote(heldBytes);
}

void TerminalZModemSupport::passRemoteBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (!m_offerFilter) {
        m_activeZModemTransfer->writeRemoteBytes(bytes);
        return;
    }
    const bool accepted = m_offerFilter->acceptedSize().has_value();
    const ZModemOfferFilter::Output output = m_offerFilter->take(bytes);
    // Ended like a cancel (what the remote side still sends is drained), with its own reason.
    if (m_offerFilter->hasFailed()) {
        m_transferFailure = L10n::string(QStringLiteral("file_transfer.error.unreadable_offer"));
        m_activeZModemTransfer->cancel(ZModemBridgeEndReason::userCancelled);
        return;
    }
    // The limit goes up before the receiver sees the requested file's offer. Should that fail,
    // the receiver is ended at its first write: the download fails, and nothing is staged.
    if (!accepted && m_offerFilter->acceptedSize())
        m_activeZModemTransfer->limitFileSize(*m_offerFilter->acceptedSize());
    m_activeZModemTransfer->writeRemoteBytes(output.toReceiver);
    // The sender learns at once that a file it offered is not wanted.
    if (!output.toSender.isEmpty() && isProcessAvailable())
        view()->sendTrusted(output.toSender);
}

void TerminalZModemSupport::forwardZModemOutput(const QUuid &token, const QByteArray &output)
{
    // Once a transfer was cancelled, stalled or replaced, only its abort sequence goes on: the
    // far side stops reading at the abort, so anything after it (or still on its way here)
    // would land in the remote shell's command line as typed input.
    const bool current = m_activeZModemTransferToken == token && m_activeZModemTransfer
                         && m_activeZModemTransfer->endReason() == ZModemBridgeEndReason::none;
    if (!current && output != ZModemBridgeProcess::abortSequence()) {
        if (m_activeZModemTransferToken == token && m_activeZModemTransfer)
            m_activeZModemTransfer->acknowledgeOutput(output.size());
        return;
    }
    QByteArray bytes = output;
    // The same holds for what the tool says after the session's last word.
    if (current && m_sessionEnd) {
        const QByteArray session = m_sessionEnd->localSessionOutput(bytes);
        if (session.size() < bytes.size())
            m_activeZModemTransfer->acknowledgeOutput(bytes.size() - session.size());
        bytes = session;
        if (bytes.isEmpty())
            return;
    }
    // Straight to the process: the input gate holds every byte back while a transfer runs.
    if (isProcessAvailable()) {
        view()->sendTrusted(bytes);
    } else if (current) {
        m_activeZModemTransfer->acknowledgeOutput(bytes.size());
    }
}

void TerminalZModemSupport::applyZModemProgress(const QUuid &token, TerminalFileTransferKind kind)
{
    if (m_activeZModemTransferToken != token || !m_progressMailbox)
        return;
    std::optional<TerminalFileTransferProgress> progress;
    {
        const std::lock_guard lock(m_progressMailbox->mutex);
        progress = std::exchange(m_progressMailbox->latest, std::nullopt);
        m_progressMailbox->posted = false;
    }
    if (progress)
        setStatus(TerminalFileTransferStatus::transferring(kind, progress));
}

void TerminalZModemSupport::handleZModemExit(const QUuid &token, TerminalFileTransferKind kind, qint32 exitStatus,
                                             ZModemBridgeEndReason reason,
                                             const std::optional<ZModemDownloadPlan> &plan)
{
    if (m_activeZModemTransferToken != token) {
        // A replaced transfer: its staging folder goes all the same.
        if (plan)
            plan->removeTemporaryDirectory();
        return;
    }
    finishZModemTransfer(kind, exitStatus, reason, plan);
}

void TerminalZModemSupport::finishZModemTransfer(TerminalFileTransferKind kind, qint32 exitStatus,
                                                 ZModemBridgeEndReason reason,
                                                 const std::optional<ZModemDownloadPlan> &plan)
{
    const std::optional<QUuid> token = std::exchange(m_activeZModemTransferToken, std::nullopt);
    const std::unique_ptr<ZModemBridgeProcess> bridge = std::move(m_activeZModemTransfer);
    m_activeDownloadPlan.reset();
    m_progressMailbox.reset();
    m_offerFilter.reset();
    const std::optional<QString> transferFailure = std::exchange(m_transferFailure, std::nullopt);
    // What the remote side said that could not be told apart yet is the shell's now; unless the
    // transfer ended before the remote side did, whose tool may then still be sending.
    if (m_sessionEnd) {
        const QByteArray pending = m_sessionEnd->takePendingRemote();
        const bool endedEarly = reason != ZModemBridgeEndReason::none || exitStatus != 0;
        if (endedEarly && !m_sessionEnd->hasRemoteEnded() && !m_holdingShellOutput) {
            // A tool ended by a signal (a receiver past its file's size) said no goodbye, and one
            // that gave up by itself (a name it refused) may leave the remote tool waiting for
            // its retries, while the shell has yet to say the remote tool ended: the remote side
            // is told to stop, as a cancel tells it.
            const bool remoteWaits = (exitStatus > 128 || m_toolEnd) && reason == ZModemBridgeEndReason::none;
            if (remoteWaits && isProcessAvailable())
                view()->sendTrusted(ZModemBridgeProcess::abortSequence());
            startDrainingRemote();
        }
        m_sessionEnd.reset();
        const std::optional<QByteArray> shell = m_remoteDrain ? drainRemote(pending) : pending;
        if (shell) {
            m_holdingShellOutput = true;
            holdShellOutput(*shell);
        }
    }
    std::optional<QString> failure;
    if (transferFailure)
        failure = notDone(kind, m_subject, *transferFailure);
    else if (reason == ZModemBridgeEndReason::userCancelled)
        failure = L10n::string(QStringLiteral("file_transfer.error.cancelled"));
    else if (reason == ZModemBridgeEndReason::timedOut)
        failure = notDone(kind, m_subject, L10n::format(QStringLiteral("file_transfer.error.stalled"), int(idleTimeoutSeconds)));
    if (failure) {
        setStatus(TerminalFileTransferStatus::failed(kind, *failure));
        showLines({*failure});
    } else if (plan && exitStatus == ZModemBridgeProcess::fileSizeExceededStatus) {
        fail(kind, m_subject, L10n::string(QStringLiteral("file_transfer.error.oversized")));
    } else if (exitStatus != 0) {
        fail(kind, m_subject, ZModemToolFailure::reason(bridge->toolMessages(), exitStatus));
    } else if (plan) {
        // A large file may have to be copied to another file system: that happens off this
        // thread, and the transfer completes when the file is in place.
        m_finishingDownloadToken = token;
        finishDownload(*token, *plan);
        return;
    } else {
        setStatus(TerminalFileTransferStatus::completed(kind));
        showLines({L10n::string(QStringLiteral("file_transfer.upload.completed"))});
    }
    if (plan)
        plan->removeTemporaryDirectory();
    releaseHeldShellOutput();
}

void TerminalZModemSupport::finishDownload(const QUuid &token, const ZModemDownloadPlan &plan)
{
    QPointer<TerminalZModemSupport> self(this);
    QThreadPool::globalInstance()->start([self, token, plan, subject = m_subject] {
        ZModemDownloadPlan::Error error;
        QString done = L10n::string(QStringLiteral("file_transfer.download.completed"));
        bool moved = false;
        if (!plan.isForFolder()) {
            moved = plan.moveIntoDestination(&error);
        } else if (const std::optional<QStringList> saved = plan.moveIntoFolder(&error)) {
            moved = true;
            done = L10n::format(QStringLiteral("file_transfer.download.saved_in"), saved->join(QStringLiteral(", ")),
                                plan.destinationFile());
        }
        plan.removeTemporaryDirectory();
        // `self` is only handed on here; it is read on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, token, moved, error, subject, done] {
                if (!self || self->m_finishingDownloadToken != token)
                    return;
                self->m_finishingDownloadToken.reset();
                const auto kind = TerminalFileTransferKind::download;
                if (moved) {
                    self->setStatus(TerminalFileTransferStatus::completed(kind));
                    self->showLines({done});
                } else {
                    self->fail(kind, subject, error.description);
                }
                self->releaseHeldShellOutput();
            },
            Qt::QueuedConnection);
    });
}

void TerminalZModemSupport::cancelFileTransfer()
{
    if (m_isAwaitingAutomaticSelection) {
        failAutomaticZModemTransfer(L10n::string(QStringLiteral("file_transfer.error.cancelled")));
        return;
    }
    if (m_pendingZModemProbe) {
        const TerminalFileTransferKind kind = m_pendingZModemProbe->kind();
        m_pendingZModemProbe.reset();
        refuse(kind, QStringLiteral("file_transfer.error.cancelled"));
        return;
    }
    if (m_activeZModemTransfer)
        m_activeZModemTransfer->cancel(ZModemBridgeEndReason::userCancelled);
}

void TerminalZModemSupport::resetZModemTransferState()
{
    stopDrainingRemote();
    releaseHeldShellOutput();
    // No longer looked for: what was held back in case it began the marker is shown.
    if (m_toolEnd) {
        const QByteArray held = m_toolEnd->takeHeld();
        m_toolEnd.reset();
        showShellOutput(held);
    }
    m_sessionEnd.reset();
    m_pendingZModemProbe.reset();
    dropAutomaticSelection();
    m_activeZModemTransferToken.reset();
    m_finishingDownloadToken.reset();
    m_progressMailbox.reset();
    if (m_activeZModemTransfer) {
        m_activeZModemTransfer->cancel(ZModemBridgeEndReason::userCancelled);
        dropActiveTransfer();
    }
}

void TerminalZModemSupport::processEnded()
{
    std::optional<TerminalFileTransferKind> kind;
    if (m_pendingZModemProbe)
        kind = m_pendingZModemProbe->kind();
    else if (m_activeZModemTransfer && m_session && m_session->fileTransferStatus())
        kind = m_session->fileTransferStatus()->kind;
    else if (m_isAwaitingAutomaticSelection)
        // The panel closes: the remote side it would have answered is gone.
        kind = m_automaticKind;
    if (!m_pendingZModemProbe && !m_activeZModemTransfer && !m_isAwaitingAutomaticSelection) {
        releaseHeldShellOutput();
        return;
    }
    const QString subject = m_subject;
    resetZModemTransferState();
    if (kind)
        fail(*kind, subject, L10n::string(QStringLiteral("file_transfer.error.process_unavailable")));
}

// ---- The input and output gates ----

std::optional<bool> TerminalZModemSupport::filterInput(const QByteArray &bytes)
{
    if (m_activeZModemTransfer) {
        // Typed and pasted input never reaches the remote side during a transfer.
        if (bytes.contains('\x03'))
            cancelFileTransfer();
        return false;
    }
    if (m_isAwaitingAutomaticSelection) {
        // The remote tool waits for the answer: what is typed meanwhile would be its garbage.
        if (bytes.contains('\x03'))
            cancelFileTransfer();
        return false;
    }
    if (m_pendingZModemProbe) {
        if (bytes.contains('\x03')) {
            const TerminalFileTransferKind kind = m_pendingZModemProbe->kind();
            m_pendingZModemProbe.reset();
            refuse(kind, QStringLiteral("file_transfer.error.cancelled"));
        }
        // Written (a Ctrl-C also stops the probe command), but not the user's typing.
        return true;
    }
    return std::nullopt;
}

bool TerminalZModemSupport::takeOutput(const QByteArray &bytes)
{
    // The shell's, as decided here: shown.
    if (m_showingShellOutput)
        return false;
    if (!m_toolEnd)
        return takeScannedOutput(bytes);
    const ZModemToolEndMarker::Split split = m_toolEnd->take(bytes);
    if (!split.after && split.before.size() == bytes.size())
        return takeScannedOutput(bytes);
    routeScanned(split.before);
    if (split.after) {
        m_toolEnd.reset();
        remoteToolEnded();
        routeScanned(*split.after);
    }
    return true;
}

void TerminalZModemSupport::routeRemote(const QByteArray &bytes)
{
    if (!bytes.isEmpty() && !takeOutput(bytes))
        showShellOutput(bytes);
}

void TerminalZModemSupport::routeScanned(const QByteArray &bytes)
{
    if (!bytes.isEmpty() && !takeScannedOutput(bytes))
        showShellOutput(bytes);
}

void TerminalZModemSupport::showShellOutput(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // Through the host's output path, so the session reads the shell's reports in it; nothing
    // here takes it again.
    const QScopedValueRollback showing(m_showingShellOutput, true);
    view()->receive(bytes);
}

void TerminalZModemSupport::remoteToolEnded()
{
    // The drain is over: what follows is the shell's.
    stopDrainingRemote();
    if (!m_activeZModemTransfer)
        return;
    if (m_sessionEnd && !m_sessionEnd->hasRemoteEnded()) {
        passRemoteBytes(m_sessionEnd->takePendingRemote());
        m_sessionEnd->endRemote();
        m_activeZModemTransfer->finishRemoteInput();
    }
    // Shown after the outcome.
    m_holdingShellOutput = true;
}

bool TerminalZModemSupport::takeScannedOutput(const QByteArray &bytes)
{
    if (m_holdingShellOutput) {
        holdShellOutput(bytes);
        return true;
    }
    if (m_remoteDrain) {
        if (const std::optional<QByteArray> shell = drainRemote(bytes))
            showShellOutput(*shell);
        return true;
    }
    // The shell's, shown at once since more of it came than could be held.
    if (m_sessionEnd && m_sessionEnd->hasRemoteEnded())
        return false;
    if (m_activeZModemTransfer) {
        // Cancelled or stalled: the remote side was told to stop, and nothing it still sends is
        // the local tool's. The shell's output waits for the outcome.
        if (m_activeZModemTransfer->endReason() != ZModemBridgeEndReason::none) {
            startDrainingRemote();
            if (const std::optional<QByteArray> shell = drainRemote(m_sessionEnd->takePendingRemote() + bytes)) {
                m_holdingShellOutput = true;
                holdShellOutput(*shell);
            }
            return true;
        }
        const ZModemSessionEnd::Split split = m_sessionEnd->takeRemote(bytes);
        passRemoteBytes(split.session);
        if (m_sessionEnd->hasRemoteEnded()) {
            // The remote tool is gone: the local one has all it will get, and the rest is the shell's.
            m_activeZModemTransfer->finishRemoteInput();
            m_holdingShellOutput = true;
            holdShellOutput(split.shell);
        }
        return true;
    }
    if (m_isAwaitingAutomaticSelection) {
        m_automaticRemoteBytes.append(bytes);
        if (m_automaticRemoteBytes.size() > maxAutomaticRemoteBytes)
            m_automaticRemoteBytes.remove(0, m_automaticRemoteBytes.size() - maxAutomaticRemoteBytes);
        // The remote tool gave up waiting (a receiver asks a few times, then stops).
        takeRemoteCancelDuringSelection();
        return true;
    }
    if (m_pendingZModemProbe) {
        if (!m_pendingZModemProbe->isTyped()) {
            // Shown, and looked at again once it is.
            QTimer::singleShot(0, this, [this, id = m_pendingZModemProbe->id()] { typeProbe(id); });
            return false;
        }
        if (const std::optional<PendingZModemProbe::Result> result = m_pendingZModemProbe->consume(bytes))
            handleProbeVerdict(*result);
        return true;
    }
    if (m_host.hasActiveSessionTunnel())
        return false;
    if (const std::optional<AutomaticZModemUploadDetector::Request> request = m_automaticZModemUploadDetector->consume(bytes)) {
        if (request->kind == TerminalFileTransferKind::upload)
            beginAutomaticZModemUpload(request->bytes);
        else
            beginAutomaticZModemDownload(request->bytes);
        return true;
    }
    return false;
}

bool TerminalZModemSupport::needsEveryChunk() const
{
    return m_holdingShellOutput || m_remoteDrain || m_sessionEnd || m_activeZModemTransfer
           || m_isAwaitingAutomaticSelection || m_pendingZModemProbe || m_toolEnd;
}

std::function<bool(const QByteArray &)> TerminalZModemSupport::passingOutputCheck() const
{
    return [detector = m_automaticZModemUploadDetector](const QByteArray &bytes) { return detector->passOver(bytes); };
}

void TerminalZModemSupport::holdShellOutput(QByteArrayView bytes)
{
    m_heldShellOutput.append(bytes);
    if (m_heldShellOutput.size() > maxHeldShellOutputBytes)
        releaseHeldShellOutput();
}

void TerminalZModemSupport::releaseHeldShellOutput()
{
    m_holdingShellOutput = false;
    showShellOutput(std::exchange(m_heldShellOutput, QByteArray()));
}

void TerminalZModemSupport::startDrainingRemote()
{
    // Already draining: what was read so far counts.
    if (!m_remoteDrain)
        m_remoteDrain.emplace();
    // A chosen transfer's shell says when its tool has ended: the drain waits for that, and
    // only a remote side silent for as long as a stalled transfer takes counts as stopped.
    m_remoteDrainQuiet.setInterval(m_toolEnd ? int(idleTimeoutSeconds * 1000) : remoteDrainQuietMilliseconds);
    m_remoteDrainQuiet.start();
}

std::optional<QByteArray> TerminalZModemSupport::drainRemote(QByteArrayView bytes)
{
    std::optional<QByteArray> shell = m_remoteDrain->take(bytes);
    if (!shell) {
        m_remoteDrainQuiet.start();
        return std::nullopt;
    }
    stopDrainingRemote();
    return shell;
}

void TerminalZModemSupport::stopDrainingRemote()
{
    m_remoteDrain.reset();
    m_remoteDrainQuiet.stop();
}

// ---- The transfer a remote `rz` or `sz` asked for ----

void TerminalZModemSupport::beginAutomaticZModemUpload(const QByteArray &heldBytes)
{
    beginAutomaticSelection(TerminalFileTransferKind::upload, heldBytes);
}

void TerminalZModemSupport::beginAutomaticZModemDownload(const QByteArray &heldBytes)
{
    beginAutomaticSelection(TerminalFileTransferKind::download, heldBytes);
}

void TerminalZModemSupport::beginAutomaticSelection(TerminalFileTransferKind kind, const QByteArray &heldBytes)
{
    m_isAwaitingAutomaticSelection = true;
    m_automaticKind = kind;
    m_automaticRemoteBytes = heldBytes;
    m_subject.clear();
    const quint64 selection = ++m_automaticSelection;
    setStatus(TerminalFileTransferStatus::checking(kind));
    // A remote tool that could not start its transfer gives up at once (a file it cannot
    // open): nothing is asked then.
    if (takeRemoteCancelDuringSelection())
        return;
    QTimer::singleShot(0, this, [this, selection] { presentAutomaticPanel(selection); });
}

bool TerminalZModemSupport::takeRemoteCancelDuringSelection()
{
    const std::optional<qsizetype> cancel = ZModemSessionEnd::findCancel(m_automaticRemoteBytes);
    if (!cancel)
        return false;
    const QByteArray shell = m_automaticRemoteBytes.sliced(*cancel);
    const TerminalFileTransferKind kind = m_automaticKind;
    dropAutomaticSelection();
    const QString reason = L10n::string(QStringLiteral("file_transfer.error.remote_cancelled"));
    setStatus(TerminalFileTransferStatus::failed(kind, reason));
    showLines({reason});
    showShellOutput(shell);
    return true;
}

void TerminalZModemSupport::presentAutomaticPanel(quint64 selection)
{
    if (!m_isAwaitingAutomaticSelection || selection != m_automaticSelection)
        return;
    const bool upload = m_automaticKind == TerminalFileTransferKind::upload;
    const QString toolName = upload ? QStringLiteral("sz") : QStringLiteral("rz");
    const std::optional<QString> tool = ZModemLocalTool::executablePath(toolName);
    if (!tool) {
        failAutomaticZModemTransfer(L10n::format(QStringLiteral("file_transfer.error.local_tool_missing"), toolName));
        return;
    }
    // Modal for the user, without an event loop of its own: the tab's output is held while it
    // shows, and the tab may end or close before it is answered.
    QFileDialog *panel =
        upload ? ZModemUploadPanel::create(view()->window()) : ZModemDownloadPanel::create(view()->window());
    m_automaticPanel = panel;
    connect(panel, &QDialog::finished, this, [this, panel, selection, tool = *tool](int result) {
        panel->deleteLater();
        const QStringList chosen = result == QDialog::Accepted ? panel->selectedFiles() : QStringList();
        // Answered after its selection ended (the process ended, a transfer was begun).
        if (!m_isAwaitingAutomaticSelection || selection != m_automaticSelection)
            return;
        m_automaticPanel.clear();
        if (chosen.isEmpty()) {
            failAutomaticZModemTransfer(L10n::string(QStringLiteral("file_transfer.error.cancelled")));
            return;
        }
        const QByteArray heldBytes = m_automaticRemoteBytes;
        const TerminalFileTransferKind kind = m_automaticKind;
        dropAutomaticSelection();
        if (kind == TerminalFileTransferKind::upload) {
            m_subject = fileNames(chosen);
            startZModemUploadTransfer(tool, chosen, heldBytes);
            return;
        }
        ZModemDownloadPlan::Error error;
        const std::optional<ZModemDownloadPlan> plan = ZModemDownloadPlan::makeForFolder(chosen.first(), &error);
        if (!plan) {
            failAutomaticZModemTransfer(error.description);
            return;
        }
        startZModemDownloadTransfer(tool, *plan, heldBytes);
    });
    panel->open();
}

void TerminalZModemSupport::failAutomaticZModemTransfer(const QString &reason)
{
    const TerminalFileTransferKind kind = m_automaticKind;
    dropAutomaticSelection();
    // The waiting remote tool gives up; nothing else is active, so the input path passes it.
    // What it still says before it ends (repeats of its request) is not shown.
    view()->send(ZModemBridgeProcess::abortSequence());
    startDrainingRemote();
    setStatus(TerminalFileTransferStatus::failed(kind, reason));
    showLines({reason});
}

void TerminalZModemSupport::dropAutomaticSelection()
{
    m_isAwaitingAutomaticSelection = false;
    m_automaticRemoteBytes.truncate(0);
    m_automaticZModemUploadDetector->reset();
    if (QFileDialog *panel = std::exchange(m_automaticPanel, nullptr))
        panel->reject();
}
