#include "host/TerminalZModemSupport.h"

#include "host/TerminalHostController.h"
#include "host/TerminalStatusText.h"
#include "host/ZModemLocalTool.h"
#include "host/ZModemToolFailure.h"
#include "host/views/FocusableTerminalView.h"
#include "host/views/ZModemUploadPanel.h"
#include "platform/L10n.h"
#include "platform/SystemError.h"
#include "session/TerminalSession.h"
#include "session/TerminalShellArgumentEscaper.h"
#include "session/TerminalTypingRefusal.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

namespace {

const QString uploadReadyMarker = QStringLiteral("__TIDEWELL_ZMODEM_UPLOAD_READY__");
const QString uploadMissingMarker = QStringLiteral("__TIDEWELL_ZMODEM_UPLOAD_MISSING__");
const QString downloadReadyMarker = QStringLiteral("__TIDEWELL_ZMODEM_DOWNLOAD_READY__");
const QString downloadMissingMarker = QStringLiteral("__TIDEWELL_ZMODEM_DOWNLOAD_MISSING__");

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
// the line break before a marker.
QString TerminalZModemSupport::uploadProbeCommand(ShellSyntax syntax)
{
    return *posixScriptLine(QStringLiteral("if command -v rz >/dev/null 2>&1; then echo; echo ") + uploadReadyMarker
                                + QStringLiteral("; rz -E; else echo; echo ") + uploadMissingMarker
                                + QStringLiteral("; fi"),
                            syntax)
           + QLatin1Char('\n');
}

std::optional<QString> TerminalZModemSupport::downloadProbeCommand(const QString &remotePath, ShellSyntax syntax)
{
    const QString path = remotePath.trimmed();
    const std::optional<QString> line = posixScriptLine(
        QStringLiteral("if command -v sz >/dev/null 2>&1; then echo; echo ") + downloadReadyMarker
            + QStringLiteral("; sz -e -- ") + (isPlainShellName(path) ? path : TerminalShellArgumentEscaper::quote(path))
            + QStringLiteral("; else echo; echo ") + downloadMissingMarker + QStringLiteral("; fi"),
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

QStringList TerminalZModemSupport::downloadArguments() { return {QStringLiteral("-vv"), QStringLiteral("-E")}; }

TerminalZModemSupport::TerminalZModemSupport(TerminalHostController &host, TerminalSession *session)
    : m_host(host)
    , m_session(session)
{
    // Output of the tool is paced by what the pseudo-terminal has taken (see the bridge).
    connect(&view()->pseudoTerminal(), &terminal::PseudoTerminal::bytesWritten, this, [this](qint64 count) {
        if (m_activeZModemTransfer)
            m_activeZModemTransfer->acknowledgeOutput(count);
    });
    // Quiet this long, the remote side has stopped: what comes next is shown again.
    m_remoteDrainQuiet.setSingleShot(true);
    m_remoteDrainQuiet.setInterval(remoteDrainQuietMilliseconds);
    connect(&m_remoteDrainQuiet, &QTimer::timeout, this, [this] {
        const std::optional<QByteArray> prompt = m_remoteDrain ? m_remoteDrain->promptAtEnd() : std::nullopt;
        stopDrainingRemote();
        if (prompt && m_holdingShellOutput)
            holdShellOutput(*prompt);
        else if (prompt)
            view()->receive(*prompt);
        m_host.routeOutput();
    });
}

TerminalZModemSupport::~TerminalZModemSupport()
{
    // Held output has nowhere to go any more.
    m_holdingShellOutput = false;
    dropAutomaticUploadSelection();
    // The bridge's thread ends before anything it posted here can be dropped with this object.
    dropActiveTransfer();
}

QFileDialog *TerminalZModemSupport::automaticUploadPanel() const
{
    return m_automaticUploadPanel;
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
    // Through ssh a shell not identified gets the form every shell reads alike; a local shell
    // the tab names but that form is not written for (a REPL, another language's shell) might
    // read it as something else.
    if (m_session && !m_session->launchConfiguration().isSsh() && promptShellSyntax() == ShellSyntax::unknown)
        return L10n::format(QStringLiteral("file_transfer.error.shell_unsupported"),
                            m_session->shellName().value_or(QString()));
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
    const bool upload = kind == TerminalFileTransferKind::upload;
    m_pendingZModemProbe = std::make_unique<PendingZModemProbe>(
        kind, command.toUtf8(), upload ? uploadReadyMarker : downloadReadyMarker,
        upload ? uploadMissingMarker : downloadMissingMarker, std::move(startLocalTransfer));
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
    // The shell's prompt as it stands, to know it again when the transfer ends early.
    const terminal::TerminalScreen &screen = view()->emulator().screen();
    m_shellPrompt =
        QString::fromStdString(screen.rowText(screen.cursor().row)).left(screen.cursor().column).toUtf8();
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
    if (result.ready) {
        probe->startLocalTransfer(result.trailingBytes);
        return;
    }
    const bool upload = probe->kind() == TerminalFileTransferKind::upload;
    const QString reason = notDone(probe->kind(), m_subject,
                                   L10n::format(QStringLiteral("file_transfer.error.remote_tool_missing"),
                                                upload ? QStringLiteral("rz") : QStringLiteral("sz")));
    setStatus(TerminalFileTransferStatus::failed(probe->kind(), reason));
    showLines({reason, L10n::string(QStringLiteral("file_transfer.remote_install"))});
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
    // A download's receiver writes nothing until the requested file is offered to it, and then
    // no more than the sender announced for it.
    if (bridge && plan && !bridge->limitFileSize(0)) {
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
    if (plan)
        m_offerFilter.emplace(plan->remoteBasenameText().toUtf8());
    setStatus(TerminalFileTransferStatus::transferring(kind, std::nullopt));
    passRemoteBytes(heldBytes);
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
            // A tool ended by a signal (a receiver past its file's size) said no goodbye: the
            // remote side is told to stop, as a cancel tells it.
            if (reason == ZModemBridgeEndReason::none && exitStatus > 128 && isProcessAvailable())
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
        const bool moved = plan.moveIntoDestination(&error);
        plan.removeTemporaryDirectory();
        // `self` is only handed on here; it is read on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, token, moved, error, subject] {
                if (!self || self->m_finishingDownloadToken != token)
                    return;
                self->m_finishingDownloadToken.reset();
                const auto kind = TerminalFileTransferKind::download;
                if (moved) {
                    self->setStatus(TerminalFileTransferStatus::completed(kind));
                    self->showLines({L10n::string(QStringLiteral("file_transfer.download.completed"))});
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
    if (m_isAwaitingAutomaticUploadSelection) {
        failAutomaticZModemUpload(L10n::string(QStringLiteral("file_transfer.error.cancelled")));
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
    m_sessionEnd.reset();
    m_pendingZModemProbe.reset();
    dropAutomaticUploadSelection();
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
    else if (m_isAwaitingAutomaticUploadSelection)
        // The panel closes: the remote side it would have answered is gone.
        kind = TerminalFileTransferKind::upload;
    if (!m_pendingZModemProbe && !m_activeZModemTransfer && !m_isAwaitingAutomaticUploadSelection) {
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
    if (m_holdingShellOutput) {
        holdShellOutput(bytes);
        return true;
    }
    if (m_remoteDrain) {
        if (const std::optional<QByteArray> shell = drainRemote(bytes); shell && !shell->isEmpty())
            view()->receive(*shell);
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
    if (m_isAwaitingAutomaticUploadSelection) {
        m_automaticUploadRemoteBytes.append(bytes);
        if (m_automaticUploadRemoteBytes.size() > maxAutomaticUploadRemoteBytes)
            m_automaticUploadRemoteBytes.remove(0, m_automaticUploadRemoteBytes.size() - maxAutomaticUploadRemoteBytes);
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
    if (const std::optional<QByteArray> held = m_automaticZModemUploadDetector->consume(bytes)) {
        beginAutomaticZModemUpload(*held);
        return true;
    }
    return false;
}

bool TerminalZModemSupport::needsEveryChunk() const
{
    return m_holdingShellOutput || m_remoteDrain || m_sessionEnd || m_activeZModemTransfer
           || m_isAwaitingAutomaticUploadSelection || m_pendingZModemProbe;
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
    // Shown the ordinary way, so the session reads the shell's reports in it too.
    if (const QByteArray held = std::exchange(m_heldShellOutput, QByteArray()); !held.isEmpty())
        view()->receive(held);
}

void TerminalZModemSupport::startDrainingRemote()
{
    // Already draining: what was read so far counts.
    if (!m_remoteDrain)
        m_remoteDrain.emplace(m_shellPrompt);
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

// ---- The upload a remote `rz` asked for ----

void TerminalZModemSupport::beginAutomaticZModemUpload(const QByteArray &heldBytes)
{
    m_isAwaitingAutomaticUploadSelection = true;
    m_automaticUploadRemoteBytes = heldBytes;
    // The line on the screen is the user's `rz`, not a prompt.
    m_shellPrompt.clear();
    m_subject.clear();
    const quint64 selection = ++m_automaticUploadSelection;
    setStatus(TerminalFileTransferStatus::checking(TerminalFileTransferKind::upload));
    QTimer::singleShot(0, this, [this, selection] { presentAutomaticUploadPanel(selection); });
}

void TerminalZModemSupport::presentAutomaticUploadPanel(quint64 selection)
{
    if (!m_isAwaitingAutomaticUploadSelection || selection != m_automaticUploadSelection)
        return;
    const std::optional<QString> tool = ZModemLocalTool::executablePath(QStringLiteral("sz"));
    if (!tool) {
        failAutomaticZModemUpload(L10n::format(QStringLiteral("file_transfer.error.local_tool_missing"),
                                               QStringLiteral("sz")));
        return;
    }
    // Modal for the user, without an event loop of its own: the tab's output is held while it
    // shows, and the tab may end or close before it is answered.
    QFileDialog *panel = ZModemUploadPanel::create(view()->window());
    m_automaticUploadPanel = panel;
    connect(panel, &QDialog::finished, this, [this, panel, selection, tool = *tool](int result) {
        panel->deleteLater();
        const QStringList files = result == QDialog::Accepted ? panel->selectedFiles() : QStringList();
        // Answered after its selection ended (the process ended, a transfer was begun).
        if (!m_isAwaitingAutomaticUploadSelection || selection != m_automaticUploadSelection)
            return;
        m_automaticUploadPanel.clear();
        if (files.isEmpty()) {
            failAutomaticZModemUpload(L10n::string(QStringLiteral("file_transfer.error.cancelled")));
            return;
        }
        const QByteArray heldBytes = m_automaticUploadRemoteBytes;
        dropAutomaticUploadSelection();
        m_subject = fileNames(files);
        startZModemUploadTransfer(tool, files, heldBytes);
    });
    panel->open();
}

void TerminalZModemSupport::failAutomaticZModemUpload(const QString &reason)
{
    dropAutomaticUploadSelection();
    // The waiting remote `rz` gives up; nothing else is active, so the input path passes it.
    // What it still says before it ends (repeats of its request) is not shown.
    view()->send(ZModemBridgeProcess::abortSequence());
    startDrainingRemote();
    setStatus(TerminalFileTransferStatus::failed(TerminalFileTransferKind::upload, reason));
    showLines({reason});
}

void TerminalZModemSupport::dropAutomaticUploadSelection()
{
    m_isAwaitingAutomaticUploadSelection = false;
    m_automaticUploadRemoteBytes.truncate(0);
    m_automaticZModemUploadDetector->reset();
    if (QFileDialog *panel = std::exchange(m_automaticUploadPanel, nullptr))
        panel->reject();
}
