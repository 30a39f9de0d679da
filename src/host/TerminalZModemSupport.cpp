#include "host/TerminalZModemSupport.h"

#include "host/TerminalHostController.h"
#include "host/TerminalStatusText.h"
#include "host/ZModemLocalTool.h"
#include "host/views/FocusableTerminalView.h"
#include "host/views/ZModemUploadPanel.h"
#include "preferences/L10n.h"
#include "session/TerminalSession.h"
#include "session/TerminalShellArgumentEscaper.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

namespace {

const QString uploadReadyMarker = QStringLiteral("__TIDEWELL_ZMODEM_UPLOAD_READY__");
const QString uploadMissingMarker = QStringLiteral("__TIDEWELL_ZMODEM_UPLOAD_MISSING__");
const QString downloadReadyMarker = QStringLiteral("__TIDEWELL_ZMODEM_DOWNLOAD_READY__");
const QString downloadMissingMarker = QStringLiteral("__TIDEWELL_ZMODEM_DOWNLOAD_MISSING__");

}  // namespace

// The tool's latest progress, handed to the main thread: a report waits here until the main
// thread takes it, and newer reports replace it meanwhile, so a tool that reports every
// kilobyte costs the main thread one update per turn at most.
struct TerminalZModemSupport::ProgressMailbox {
    std::mutex mutex;
    std::optional<TerminalFileTransferProgress> latest;
    bool posted = false;
};

QString TerminalZModemSupport::uploadProbeCommand()
{
    return QStringLiteral("if command -v rz >/dev/null 2>&1; then printf '\\n") + uploadReadyMarker
           + QStringLiteral("\\n'; rz -E; else printf '\\n") + uploadMissingMarker + QStringLiteral("\\n'; fi\n");
}

QString TerminalZModemSupport::downloadProbeCommand(const QString &remotePath)
{
    return QStringLiteral("if command -v sz >/dev/null 2>&1; then printf '\\n") + downloadReadyMarker
           + QStringLiteral("\\n'; sz -e -- ") + TerminalShellArgumentEscaper::quote(remotePath.trimmed())
           + QStringLiteral("; else printf '\\n") + downloadMissingMarker + QStringLiteral("\\n'; fi\n");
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
}

TerminalZModemSupport::~TerminalZModemSupport()
{
    dropAutomaticUploadSelection();
    // The bridge's thread ends before anything it posted here can be dropped with this object.
    dropActiveTransfer();
}

void TerminalZModemSupport::dropActiveTransfer()
{
    m_activeZModemTransfer.reset();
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
    if (m_host.hasActiveSessionTunnel())
        return refuse(kind, QStringLiteral("session_tunnel.error.file_transfer_during_tunnel"));
    if (!isProcessAvailable())
        return refuse(kind, QStringLiteral("file_transfer.error.process_unavailable"));
    if (files.isEmpty())
        return refuse(kind, QStringLiteral("file_transfer.error.no_file"));
    if (m_host.isShowingAlternateScreen())
        return refuse(kind, QStringLiteral("file_transfer.error.full_screen_program"));
    const std::optional<QString> tool = ZModemLocalTool::executablePath(QStringLiteral("sz"));
    if (!tool)
        return reportMissingLocalZModemTool(kind, QStringLiteral("sz"));
    resetZModemTransferState();
    QPointer<TerminalZModemSupport> self(this);
    startProbe(kind, uploadProbeCommand(), [self, path = *tool, files](const QByteArray &heldBytes) {
        if (self)
            self->startZModemUploadTransfer(path, files, heldBytes);
    });
}

void TerminalZModemSupport::beginZModemDownload(const QString &remotePath, const QString &destinationFile)
{
    const auto kind = TerminalFileTransferKind::download;
    if (m_host.hasActiveSessionTunnel())
        return refuse(kind, QStringLiteral("session_tunnel.error.file_transfer_during_tunnel"));
    if (!isProcessAvailable())
        return refuse(kind, QStringLiteral("file_transfer.error.process_unavailable"));
    const QString path = remotePath.trimmed();
    if (path.isEmpty())
        return refuse(kind, QStringLiteral("file_transfer.error.no_remote_path"));
    // The path is typed into the remote shell: a control character in it would act there.
    if (!TerminalSession::isSafeToType(path))
        return refuse(kind, QStringLiteral("file_transfer.error.remote_path_control"));
    if (m_host.isShowingAlternateScreen())
        return refuse(kind, QStringLiteral("file_transfer.error.full_screen_program"));
    const std::optional<QString> tool = ZModemLocalTool::executablePath(QStringLiteral("rz"));
    if (!tool)
        return reportMissingLocalZModemTool(kind, QStringLiteral("rz"));
    ZModemDownloadPlan::Error error;
    const std::optional<ZModemDownloadPlan> plan = ZModemDownloadPlan::make(path, destinationFile, &error);
    if (!plan)
        return setStatus(TerminalFileTransferStatus::failed(kind, error.description));
    resetZModemTransferState();
    QPointer<TerminalZModemSupport> self(this);
    startProbe(kind, downloadProbeCommand(path), [self, tool = *tool, plan = *plan](const QByteArray &heldBytes) {
        if (self)
            self->startZModemDownloadTransfer(tool, plan, heldBytes);
    });
}

void TerminalZModemSupport::reportMissingLocalZModemTool(TerminalFileTransferKind kind, const QString &tool)
{
    const QString reason = L10n::format(QStringLiteral("file_transfer.error.local_tool_missing"), tool);
    setStatus(TerminalFileTransferStatus::failed(kind, reason));
    showLines({reason, L10n::string(QStringLiteral("file_transfer.local_install"))});
}

void TerminalZModemSupport::startProbe(TerminalFileTransferKind kind, const QString &command,
                                       std::function<void(const QByteArray &)> startLocalTransfer)
{
    const bool upload = kind == TerminalFileTransferKind::upload;
    m_pendingZModemProbe = std::make_unique<PendingZModemProbe>(
        kind, upload ? uploadReadyMarker : downloadReadyMarker, upload ? uploadMissingMarker : downloadMissingMarker,
        std::move(startLocalTransfer));
    const QUuid id = m_pendingZModemProbe->id();
    setStatus(TerminalFileTransferStatus::checking(kind));
    // Typed like input: the probe gate lets it through without recording it as the user's.
    view()->send(command.toUtf8());
    QTimer::singleShot(probeTimeoutMilliseconds, this, [this, id] { handleZModemProbeTimeout(id); });
}

void TerminalZModemSupport::handleZModemProbeTimeout(const QUuid &id)
{
    if (!m_pendingZModemProbe || m_pendingZModemProbe->id() != id)
        return;
    const TerminalFileTransferKind kind = m_pendingZModemProbe->kind();
    m_pendingZModemProbe.reset();
    refuse(kind, QStringLiteral("file_transfer.error.remote_probe_timeout"));
}

void TerminalZModemSupport::handleProbeVerdict(const PendingZModemProbe::Result &result)
{
    const std::unique_ptr<PendingZModemProbe> probe = std::move(m_pendingZModemProbe);
    if (result.ready) {
        probe->startLocalTransfer(result.trailingBytes);
        return;
    }
    const bool upload = probe->kind() == TerminalFileTransferKind::upload;
    const QString reason = L10n::format(QStringLiteral("file_transfer.error.remote_tool_missing"),
                                        upload ? QStringLiteral("rz") : QStringLiteral("sz"));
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
    if (!bridge) {
        setStatus(TerminalFileTransferStatus::failed(
            kind, L10n::format(QStringLiteral("file_transfer.error.launch_failed"), tool, error)));
        return;
    }
    m_activeZModemTransfer = std::move(bridge);
    m_activeZModemTransferToken = token;
    m_activeDownloadPlan = plan;
    m_progressMailbox = mailbox;
    setStatus(TerminalFileTransferStatus::transferring(kind, std::nullopt));
    if (!heldBytes.isEmpty())
        m_activeZModemTransfer->writeRemoteBytes(heldBytes);
}

void TerminalZModemSupport::forwardZModemOutput(const QUuid &token, const QByteArray &bytes)
{
    // Once a transfer was cancelled, stalled or replaced, only its abort sequence goes on: the
    // far side stops reading at the abort, so anything after it (or still on its way here)
    // would land in the remote shell's command line as typed input.
    const bool current = m_activeZModemTransferToken == token && m_activeZModemTransfer
                         && m_activeZModemTransfer->endReason() == ZModemBridgeEndReason::none;
    if (!current && bytes != ZModemBridgeProcess::abortSequence()) {
        if (m_activeZModemTransferToken == token && m_activeZModemTransfer)
            m_activeZModemTransfer->acknowledgeOutput(bytes.size());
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
    m_activeZModemTransfer.reset();
    m_activeDownloadPlan.reset();
    m_progressMailbox.reset();
    std::optional<QString> failure;
    if (reason == ZModemBridgeEndReason::userCancelled)
        failure = L10n::string(QStringLiteral("file_transfer.error.cancelled"));
    else if (reason == ZModemBridgeEndReason::timedOut)
        failure = L10n::format(QStringLiteral("file_transfer.error.stalled"), int(idleTimeoutSeconds));
    if (failure) {
        setStatus(TerminalFileTransferStatus::failed(kind, *failure));
        showLines({*failure});
    } else if (exitStatus != 0) {
        setStatus(TerminalFileTransferStatus::failed(
            kind, L10n::format(QStringLiteral("file_transfer.error.local_exit"), exitStatus)));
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
}

void TerminalZModemSupport::finishDownload(const QUuid &token, const ZModemDownloadPlan &plan)
{
    QPointer<TerminalZModemSupport> self(this);
    QThreadPool::globalInstance()->start([self, token, plan] {
        ZModemDownloadPlan::Error error;
        const bool moved = plan.moveIntoDestination(&error);
        plan.removeTemporaryDirectory();
        // `self` is only handed on here; it is read on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, token, moved, error] {
                if (!self || self->m_finishingDownloadToken != token)
                    return;
                self->m_finishingDownloadToken.reset();
                const auto kind = TerminalFileTransferKind::download;
                if (!moved) {
                    self->setStatus(TerminalFileTransferStatus::failed(kind, error.description));
                    return;
                }
                self->setStatus(TerminalFileTransferStatus::completed(kind));
                self->showLines({L10n::string(QStringLiteral("file_transfer.download.completed"))});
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
    if (!m_pendingZModemProbe && !m_activeZModemTransfer && !m_isAwaitingAutomaticUploadSelection)
        return;
    resetZModemTransferState();
    if (kind)
        refuse(*kind, QStringLiteral("file_transfer.error.process_unavailable"));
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
    if (m_activeZModemTransfer) {
        m_activeZModemTransfer->writeRemoteBytes(bytes);
        return true;
    }
    if (m_isAwaitingAutomaticUploadSelection) {
        m_automaticUploadRemoteBytes.append(bytes);
        if (m_automaticUploadRemoteBytes.size() > maxAutomaticUploadRemoteBytes)
            m_automaticUploadRemoteBytes.remove(0, m_automaticUploadRemoteBytes.size() - maxAutomaticUploadRemoteBytes);
        return true;
    }
    if (m_pendingZModemProbe) {
        if (const std::optional<PendingZModemProbe::Result> result = m_pendingZModemProbe->consume(bytes))
            handleProbeVerdict(*result);
        return true;
    }
    if (m_host.hasActiveSessionTunnel())
        return false;
    if (const std::optional<QByteArray> held = m_automaticZModemUploadDetector.consume(bytes)) {
        beginAutomaticZModemUpload(*held);
        return true;
    }
    return false;
}

// ---- The upload a remote `rz` asked for ----

void TerminalZModemSupport::beginAutomaticZModemUpload(const QByteArray &heldBytes)
{
    m_isAwaitingAutomaticUploadSelection = true;
    m_automaticUploadRemoteBytes = heldBytes;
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
        startZModemUploadTransfer(tool, files, heldBytes);
    });
    panel->open();
}

void TerminalZModemSupport::failAutomaticZModemUpload(const QString &reason)
{
    dropAutomaticUploadSelection();
    // The waiting remote `rz` gives up; nothing else is active, so the input path passes it.
    view()->send(ZModemBridgeProcess::abortSequence());
    setStatus(TerminalFileTransferStatus::failed(TerminalFileTransferKind::upload, reason));
    showLines({reason});
}

void TerminalZModemSupport::dropAutomaticUploadSelection()
{
    m_isAwaitingAutomaticUploadSelection = false;
    m_automaticUploadRemoteBytes.truncate(0);
    m_automaticZModemUploadDetector.reset();
    if (QFileDialog *panel = std::exchange(m_automaticUploadPanel, nullptr))
        panel->reject();
}
