// Construction, the start gate, prewarming, tear-down and the process's end.
#include "host/TerminalHostController.h"

#include "host/TerminalZModemSupport.h"
#include "host/views/FocusableTerminalView.h"
#include "host/views/ShellIntegrationNoticeBanner.h"
#include "platform/L10n.h"
#include "preferences/views/VisualEffectBackdrop.h"

#include <QEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

namespace {

// Lays the container's views out whenever the container changes size or moves to a window.
class ContainerWatcher : public QObject
{
public:
    ContainerWatcher(TerminalHostController *controller, QObject *parent)
        : QObject(parent)
        , m_controller(controller)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
            m_controller->layoutTerminalViews();
        return QObject::eventFilter(watched, event);
    }

private:
    TerminalHostController *m_controller;
};

}  // namespace

TerminalHostController::TerminalHostController(TerminalSession &session, QObject *parent)
    : QObject(parent)
    , m_session(&session)
{
    m_uptime.start();
    m_startTimer.setSingleShot(true);
    m_startTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        if (!m_pendingStart || !isStartGateOpen())
            return;
        if (m_terminalView->size() == m_startSize)
            startProcess();
        else
            scheduleDelayedStart();
    });
    m_snapshotTimer.setSingleShot(true);
    m_snapshotTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_snapshotTimer, &QTimer::timeout, this, [this] {
        if (!m_isTerminating)
            takeOutputSnapshot();
    });
    m_coverPollTimer.setSingleShot(true);
    m_coverPollTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_coverPollTimer, &QTimer::timeout, this, &TerminalHostController::pollStartupCover);
    m_startupLineTimer.setSingleShot(true);
    connect(&m_startupLineTimer, &QTimer::timeout, this, &TerminalHostController::typeNextStartupLine);
    m_sshReconnectTimer.setSingleShot(true);
    connect(&m_sshReconnectTimer, &QTimer::timeout, this,
            [this] { attemptSSHReconnect(m_pendingSSHReconnectAttempt); });

    buildViews();
    m_zmodem = std::make_unique<TerminalZModemSupport>(*this, &session);
    installHooks();
    layoutTerminalViews();
}

TerminalHostController::~TerminalHostController()
{
    // The session is going away with us: nothing may report to it any more.
    m_session.clear();
    if (m_activeSessionTunnel)
        m_activeSessionTunnel->terminate(std::nullopt);
    if (m_terminalView) {
        m_terminalView->onProcessTerminated = nullptr;
        m_terminalView->onReceivedProcessData = nullptr;
        m_terminalView->setOutputReader({});
        m_terminalView->onSendToProcess = nullptr;
    }
    m_zmodem.reset();
    removeShellNonceFile();
    delete m_container.data();
}

TerminalSession::HostFactory TerminalHostController::factory(SessionTunnelBridging::Factory tunnelBridges,
                                                            StoredSSHProfile storedProfiles, PortHoldingTabs portHolders)
{
    return [tunnelBridges, storedProfiles,
            portHolders](TerminalSession &session) -> std::unique_ptr<TerminalHostControlling> {
        auto controller = std::make_unique<TerminalHostController>(session);
        controller->m_sessionTunnelBridges = tunnelBridges;
        controller->m_storedSSHProfiles = storedProfiles;
        controller->m_portHolders = portHolders;
        return controller;
    };
}

void TerminalHostController::buildViews()
{
    m_container = new QWidget;
    m_container->setAttribute(Qt::WA_DeleteOnClose, false);
    m_container->installEventFilter(new ContainerWatcher(this, m_container));
    const auto makeChild = [this] {
        auto *view = new QWidget(m_container);
        view->setAutoFillBackground(true);
        return view;
    };
    m_glassView = new VisualEffectBackdrop(m_container);
    m_tintView = makeChild();
    m_leadingMarginView = makeChild();
    m_trailingMarginView = makeChild();
    m_terminalView = new FocusableTerminalView(m_container);
    m_noticeBanner = new ShellIntegrationNoticeBanner(m_session, m_container);
    connect(m_noticeBanner, &ShellIntegrationNoticeBanner::wantedChanged, this, &TerminalHostController::layoutTerminalViews);
    m_startupCoverView = makeChild();
    m_startupCoverView->hide();
    // Clicks on the cover reach the terminal below it.
    m_startupCoverView->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TerminalHostController::installHooks()
{
    QPointer<TerminalHostController> self(this);
    FocusableTerminalView *view = m_terminalView;
    view->onNeedsFocus = [self] {
        if (self)
            self->focusTerminal();
    };
    view->onReadyForProcessStart = [self] {
        if (self)
            self->scheduleDelayedStart();
    };
    view->onTerminalResized = [self] {
        if (self && !self->m_didRunStartupPromptRedraw)
            self->m_startupLastOutput = self->now();
    };
    view->onProcessInputSent = [self] {
        if (self)
            self->m_didReceiveProcessInput = true;
    };
    view->onTerminalBell = [self] {
        if (self && self->m_session)
            self->m_session->reportBell();
    };
    view->onTerminalTitle = [self](const QString &title) {
        if (self && self->m_session)
            self->m_session->setTitle(title);
    };
    view->onCurrentDirectory = [self](const std::optional<QString> &directory) {
        if (self && self->m_session)
            self->m_session->setCurrentDirectory(directory);
    };
    view->onAlternateScreen = [self](bool active) {
        if (self)
            self->m_fullScreenProgram = active ? self->foregroundProgram() : std::nullopt;
    };
    view->promptShellSyntax = [self] {
        return self && self->m_session ? self->m_session->promptShellSyntax() : ShellSyntax::unknown;
    };
    // A local shell that reads its command line again has outlived the program whose picture
    // command is answered only now: the answer would be typed into the command line. (Through
    // ssh the remote shell's line cannot be seen: answers go out.)
    view->graphicsAnswersWanted = [self] {
        return !self || !self->m_session || self->m_session->launchConfiguration().isSsh() || !self->isShellAtPrompt();
    };
    view->confirmTypingForUser = [self](const QString &text) {
        return self && self->m_session && self->m_session->confirmTypingAtUnreportedPrompt(text);
    };
    view->onSendToProcess = [self](const QByteArray &bytes, bool echoEnabled) {
        return !self || self->sendHook(bytes, echoEnabled);
    };
    view->onReceivedProcessData = [self](const QByteArray &bytes) { return self && self->receiveHook(bytes); };
    // Output that passes by this thread is still looked at for a remote `rz` asking for files.
    view->setOutputPassingCheck(m_zmodem->passingOutputCheck());
    // The session reads the shell's reports where they stand in the stream, so each command
    // gets exactly the output between its start and its end: beside the engine, on the thread
    // that parses the output, and applied here in order.
    if (m_session) {
        view->setOutputReader([stream = m_session->outputStream(),
                               session = m_session](QByteArrayView bytes) -> std::function<void()> {
            QList<TerminalSessionOutputStream::Piece> pieces = stream->read(bytes);
            if (pieces.isEmpty())
                return {};
            return [session, pieces = std::move(pieces)] {
                if (session)
                    session->applyOutput(pieces);
            };
        });
    }
    view->onProcessOutputCommitted = [self] {
        if (self)
            self->outputCommitted();
    };
    view->onProcessTerminated = [self](std::optional<int> status) {
        if (self)
            self->processTerminated(status);
    };
    // A tunnel pauses its local reads while much of its own input waits for the terminal.
    connect(&view->pseudoTerminal(), &terminal::PseudoTerminal::bytesWritten, this, [this](qint64 count) {
        if (m_activeSessionTunnel)
            m_activeSessionTunnel->terminalAccepted(count);
    });
}

bool TerminalHostController::isStartGateOpen() const
{
    // A hidden holder that is shown without reaching the screen (a prewarmed tab) counts as a
    // window too: the view is visible there.
    return m_terminalView->isVisible() && m_terminalView->width() >= minimumStartWidth
           && m_terminalView->height() >= minimumStartHeight;
}

void TerminalHostController::requestProcessStart()
{
    m_pendingStart = true;
    if (isStartGateOpen())
        scheduleDelayedStart();
    else
        m_startTimer.stop();
}

void TerminalHostController::scheduleDelayedStart()
{
    m_startTimer.stop();
    if (!m_pendingStart || m_didStart || !isStartGateOpen())
        return;
    // The size must hold for a moment, so the shell starts at the size it will keep.
    m_startSize = m_terminalView->size();
    m_startTimer.start(startDelayMilliseconds);
}

bool TerminalHostController::isProcessRunning() const { return m_didStart && m_terminalView->isProcessRunning(); }

bool TerminalHostController::isEchoEnabled() const { return m_terminalView->isEchoEnabled(); }

void TerminalHostController::focusTerminal()
{
    if (m_terminalView->window() && m_terminalView->isVisible())
        m_terminalView->setFocus(Qt::OtherFocusReason);
}

void TerminalHostController::prewarm(TerminalPreferences *preferences)
{
    if (m_didStart || m_prewarmHolder)
        return;
    m_wasPrewarmed = true;
    // A tool window: Qt closes every open menu when an ordinary window is shown, and the holder
    // is shown while the user works (a second after a tab opens), so a menu they had just
    // opened would vanish under their click.
    m_prewarmHolder = std::make_unique<QWidget>(nullptr, Qt::Tool);
    m_prewarmHolder->setAttribute(Qt::WA_DontShowOnScreen);
    // A hidden helper: closing the last real window still quits.
    m_prewarmHolder->setAttribute(Qt::WA_QuitOnClose, false);
    m_prewarmHolder->resize(prewarmWidth, prewarmHeight);
    m_container->setParent(m_prewarmHolder.get());
    m_container->setGeometry(0, 0, prewarmWidth, prewarmHeight);
    m_container->show();
    m_prewarmHolder->show();
    if (preferences)
        applyPreferences(preferences);
    layoutTerminalViews();
    requestProcessStart();
}

void TerminalHostController::releasePrewarmWindow()
{
    if (!m_prewarmHolder)
        return;
    if (m_container && m_container->parentWidget() == m_prewarmHolder.get()) {
        m_container->hide();
        m_container->setParent(nullptr);
    }
    m_prewarmHolder.reset();
}

void TerminalHostController::terminate()
{
    m_isTerminating = true;
    m_snapshotTimer.stop();
    m_startupLineTimer.stop();
    m_startupLines.clear();
    m_sshReconnectTimer.stop();
    if (m_sshHopCheck)
        m_sshHopCheck->cancel();
    if (m_sshTyper)
        m_sshTyper->cancel();
    dropSessionTunnel();
    m_zmodem->resetZModemTransferState();
    releasePrewarmWindow();
    m_terminalView->terminate();
}

void TerminalHostController::sendInput(const QByteArray &bytes)
{
    // Text the app types for a feature is not the user's typing: a tunnel's terminal takes none.
    if (m_activeSessionTunnel)
        return;
    m_terminalView->send(bytes);
}

bool TerminalHostController::sendInputChecked(const QByteArray &bytes, TerminalToolError *error)
{
    if (!m_didStart || !m_terminalView->isProcessRunning()) {
        if (error)
            *error = {TerminalToolError::Kind::processUnavailable, {}};
        return false;
    }
    if (m_activeSessionTunnel) {
        if (error)
            *error = {TerminalToolError::Kind::sessionTunnelActive, {}};
        return false;
    }
    // Through the same gates as typing: the user may be asked about the input, and may say no.
    QPointer<TerminalHostController> self(this);
    m_lastInputPassedGates = false;
    m_terminalView->send(bytes);
    if (!self) {
        if (error)
            *error = {TerminalToolError::Kind::processUnavailable, {}};
        return false;
    }
    if (!m_lastInputPassedGates) {
        if (error)
            *error = {TerminalToolError::Kind::inputDeclined, {}};
        return false;
    }
    return true;
}

bool TerminalHostController::sendHook(const QByteArray &bytes, bool echoEnabled)
{
    // A tunnel holds the terminal: what the user types waits for the shell.
    if (m_activeSessionTunnel) {
        holdSessionTunnelInput(bytes);
        return false;
    }
    // A ZMODEM transfer holds typed input back; a probe's own command is not the user's.
    if (const std::optional<bool> zmodemDecision = m_zmodem->filterInput(bytes))
        return *zmodemDecision;
    // What is typed at a password prompt is never looked at.
    const bool echoed = echoEnabled && !isAwaitingSecretInput();
    if (!m_typingStartupLine) {
        QPointer<TerminalHostController> self(this);
        // A question may be open for a while: nothing here may be assumed once it returns.
        if (!confirmRiskyInput(bytes, echoed) || !self)
            return false;
    }
    m_lastInputPassedGates = true;
    // Keys that would reach the ssh launcher before the login shell runs wait for the shell;
    // so do keys typed while an ssh tab waits for its connection (to be made again).
    const bool sshWaiting = m_session && m_session->launchConfiguration().isSsh() && !isProcessRunning();
    if (sshWaiting || (m_sshTyper && m_sshTyper->holdUserInput(bytes))) {
        if (sshWaiting)
            m_keysBeforeSSH += bytes;
        if (m_session)
            m_session->recordInput(bytes, echoEnabled);
        return false;
    }
    if (echoed)
        noteUnfinishedSafetyLine(bytes, safetyLineEnds());
    noteSafetyInput(bytes, echoed);
    if (m_session) {
        m_session->recordInput(bytes, echoEnabled);
        // Until ssh puts the terminal into raw mode for the session, what is typed answers ssh
        // itself (a host-key "yes", a passphrase): there is no remote shell yet to run it.
        m_session->trackInput(bytes, echoEnabled && !isSSHClientReading());
    }
    return true;
}

bool TerminalHostController::isSSHClientReading() const
{
    if (!m_session || !m_session->launchConfiguration().isSsh() || !isProcessRunning())
        return false;
    const auto modes = m_terminalView->pseudoTerminal().terminalModes();
    return modes && modes->canonical;
}

bool TerminalHostController::isAwaitingSecretInput() const
{
    if (!isProcessRunning())
        return false;
    const auto modes = m_terminalView->pseudoTerminal().terminalModes();
    if (!modes)
        return false;
    if (modes->canonical || modes->echo)
        return modes->canonical && !modes->echo;
    return screenPasswordPrompt().has_value();
}

std::optional<QString> TerminalHostController::screenPasswordPrompt() const
{
    if (!isProcessRunning())
        return std::nullopt;
    const auto modes = m_terminalView->pseudoTerminal().terminalModes();
    if (!modes || modes->canonical || modes->echo)
        return std::nullopt;
    // Raw without echo: a local shell's own line editor, whose line may end in any text
    // (read -s -p 'Password: ' as it is typed) ...
    if (!isRunningForegroundProgram() && !(m_session && m_session->launchConfiguration().isSsh()))
        return std::nullopt;
    // ... or a relay (ssh) whose far end shows its prompt on the cursor's line. Left and right
    // margins keep the text beside them on every row: a prompt written there once would start
    // every line after it.
    const terminal::TerminalScreen &screen = m_terminalView->emulator().screen();
    if (screen.leftRightMarginMode() && (screen.leftMargin() > 0 || screen.rightMargin() < screen.size().columns - 1))
        return std::nullopt;
    const QString line = QString::fromStdString(screen.rowText(screen.cursor().row)).left(screen.cursor().column);
    if (!isPasswordPromptLine(line))
        return std::nullopt;
    return line;
}

bool TerminalHostController::isPasswordPromptLine(const QString &line)
{
    static const QRegularExpression prompt(QStringLiteral("(password|passphrase|passcode|\\bpin\\b)[^:\\n]{0,80}:\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::UseUnicodePropertiesOption);
    return prompt.match(line).hasMatch();
}

bool TerminalHostController::outputNeedsHost() const
{
    // SSH tabs are read for the typer and the connection diagnostics.
    return m_activeSessionTunnel || !m_didRunStartupPromptRedraw || !m_startupLines.isEmpty()
           || (m_session && m_session->launchConfiguration().sshProfile()) || !m_zmodem || m_zmodem->needsEveryChunk();
}

void TerminalHostController::routeOutput() { m_terminalView->setOutputPassing(!outputNeedsHost()); }

bool TerminalHostController::receiveHook(const QByteArray &bytes)
{
    // A tunnel's frames are its own: not shown, and not read by anything else.
    if (m_activeSessionTunnel) {
        m_sessionTunnelHandover.outputHandedOver(bytes);
        m_activeSessionTunnel->receive(bytes);
        // Too much waits in the tunnel (slow local connections): the terminal is not read
        // until it asks again, so the remote end is held back rather than memory growing.
        if (!m_activeSessionTunnel->wantsOutput())
            m_terminalView->setOutputHeldByOwner(true);
        routeOutput();
        return true;
    }
    if (m_sshTyper && m_sshTyper->wantsOutput())
        m_sshTyper->noteOutput(bytes);
    if (!m_didRunStartupPromptRedraw)
        m_startupLastOutput = now();
    if (!m_startupLines.isEmpty())
        m_lastOutputAt = now();
    collectSSHDiagnostics(bytes);
    // What ZMODEM takes is not shown, and the session's reader (beside the engine) never sees it.
    // (It may ask the user, and the tab may close meanwhile.)
    const QPointer<TerminalHostController> self(this);
    const bool taken = m_zmodem->takeOutput(bytes);
    // Once nothing here needs the output any more, what follows passes by.
    if (self)
        routeOutput();
    return taken;
}

void TerminalHostController::processTerminated(std::optional<int> status)
{
    if (m_terminalView->isProcessRunning()) {
        if (m_session)
            m_session->setState(TerminalSession::State::running());
        return;
    }
    // The ssh startup text not typed yet is dropped too; whatever waits for it to finish
    // must not wait for ever.
    const bool sshStartupUnfinished = m_sshTyper && m_sshTyper->isActive();
    m_zmodem->processEnded();
    if (relaunchSSHWithoutLauncher(status))
        return;
    removeShellNonceFile();
    dropStartupLines();
    if (m_sshTyper)
        m_sshTyper->cancel();
    if (!m_session)
        return;
    if (sshStartupUnfinished)
        m_session->markStartupCommandsFinished();
    if (!m_session)
        return;
    m_snapshotTimer.stop();
    m_cachedHistoryText = bufferText();
    ++m_contentRevision;
    m_session->updateOutput(*m_cachedHistoryText);
    m_session->finishActiveCommandBlock(status, TerminalCommandCompletionSource::processExit);
    // The tunnel ends with the process; its end arrives as the bridge's own.
    if (m_activeSessionTunnel)
        m_activeSessionTunnel->terminate(L10n::string(QStringLiteral("session_tunnel.error.process_terminated")));
    showHeldSSHDiagnostic();
    if (checkSSHRouteHops(status))
        return;
    finishProcessEnd(status);
}

void TerminalHostController::finishProcessEnd(std::optional<int> status)
{
    if (scheduleAutomaticSSHReconnect(status))
        return;
    m_session->setState(TerminalSession::State::exitedWith(status));
    m_session->reportProcessExit(status);
}
