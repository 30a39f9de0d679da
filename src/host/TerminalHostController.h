#pragma once

#include "host/SSHStartupTyper.h"
#include "host/SessionTunnelTerminalHandover.h"
#include "host/TerminalPreferenceSignature.h"
#include "platform/Utf8StreamDecoder.h"
#include "session/TerminalHostControlling.h"
#include "session/TerminalSession.h"
#include "ssh/SSHConnectionOutputMonitor.h"
#include "ssh/SSHRouteHopCheck.h"
#include "tunnel/SessionTunnelBridging.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class FocusableTerminalView;
class ShellIntegrationNoticeBanner;
class TerminalZModemSupport;
class VisualEffectBackdrop;
struct SafetyDangerousCommandRule;
class QWidget;
class TerminalPreferences;

// The host of one terminal tab. It owns the tab's widgets (a container with the background,
// the margins, the terminal view and the startup cover), the child process through the
// terminal view, and the tab's per-process state: when the process may start, the startup
// cover, the ssh startup typing and the output snapshots. Everything the tab model needs to
// know (title, directory, typed input, output, state, the end) goes to the session, which
// owns the controller. Main thread only.
class TerminalHostController : public QObject, public TerminalHostControlling
{
    Q_OBJECT

public:
    // The terminal must be at least this large, and keep its size this long, to start.
    static constexpr int minimumStartWidth = 120;
    static constexpr int minimumStartHeight = 80;
    static constexpr int startDelayMilliseconds = 250;
    static constexpr int outputSnapshotThrottleMilliseconds = 250;
    static constexpr int startupLineDelayMilliseconds = 450;
    // A profile's startup lines also wait for the shell at its prompt, looked at this often.
    static constexpr int startupLinePollMilliseconds = 50;
    // A shell at its prompt that has reported nothing since the last line (its startup files
    // took the integration out) is taken as ready once its output has been quiet this long.
    static constexpr int startupLineQuietMilliseconds = 3000;
    // The startup cover.
    static constexpr int coverFirstPollMilliseconds = 120;
    static constexpr int coverPollMilliseconds = 100;
    static constexpr int coverDeadlineMilliseconds = 3000;
    static constexpr int coverQuietMilliseconds = 200;
    static constexpr int coverSettledMilliseconds = 450;
    static constexpr int coverMaximumRedraws = 3;
    static constexpr int coverFadeMilliseconds = 120;
    // The off-screen holder of a prewarmed tab.
    static constexpr int prewarmWidth = 900;
    static constexpr int prewarmHeight = 560;
    // The line being typed is kept up to this many bytes (the newest).
    static constexpr qsizetype maxPendingSafetyInputBytes = 8192;
    // How long a Return on a dangerous-looking line waits for the echo of the typed text
    // before taking it as secret input.
    static constexpr int echoWaitMilliseconds = 2000;

    explicit TerminalHostController(TerminalSession &session, QObject *parent = nullptr);
    ~TerminalHostController() override;

    // The profile with an id as it is saved now, if it is.
    using StoredSSHProfile = std::function<std::optional<SSHConnectionProfile>(const QUuid &)>;
    // Another open tab (not the one with the id given) whose running connection forwards this
    // local port, as the user finds it: its number in the tab list and its title.
    struct PortHoldingTab {
        int number = 0;
        QString title;
    };
    using PortHoldingTabs = std::function<std::optional<PortHoldingTab>(quint16 port, const QUuid &asking)>;

    // Makes a controller for each session that asks for one; tunnels are made by
    // `tunnelBridges` (without it, no tab can carry a tunnel). Each ssh launch (a reconnect
    // too) takes the tab's profile from `storedProfiles` when it is saved there, so it writes
    // and uses what the user saved since the tab opened. A forward whose port another tab
    // holds is told by `portHolders`.
    static TerminalSession::HostFactory factory(SessionTunnelBridging::Factory tunnelBridges = {},
                                                StoredSSHProfile storedProfiles = {},
                                                PortHoldingTabs portHolders = {});

    // TerminalHostControlling
    void requestProcessStart() override;
    bool isProcessRunning() const override;
    void prewarm(TerminalPreferences *preferences) override;
    void releasePrewarmWindow() override;
    void terminate() override;
    void restartSSHConnection() override;
    bool didSSHSessionComeUp() const override { return m_sshMonitor.isSessionUp(); }
    bool didEarlierSSHSessionComeUp() const override { return m_earlierSSHSessionCameUp; }
    void sendInput(const QByteArray &bytes) override;
    // Through the same send path (and so the same input gates) as typing, once the process
    // this controller started still runs.
    bool sendInputChecked(const QByteArray &bytes, TerminalToolError *error) override;
    bool isAwaitingSecretInput() const override;
    std::optional<QString> screenPasswordPrompt() const override;
    // While a tunnel runs it holds the terminal: input is refused and output goes to it.
    std::optional<SessionTunnelStartError> startSessionTunnel(const SessionTunnelConfiguration &configuration) override;
    void stopSessionTunnel() override;
    bool hasActiveSessionTunnel() const { return m_activeSessionTunnel != nullptr; }
    // In CR LF lines, control characters shown as blanks.
    void showStatusLine(const QString &text) override;
    bool isRunningForegroundProgram() const override;
    bool isShowingAlternateScreen() const override;
    bool confirmTypingAtUnreportedPrompt(const QString &text) override;
    TerminalToolTabSnapshot toolTabSnapshot(qint64 index, bool selected, qsizetype historyLimit) override;
    // ZMODEM transfers (TerminalHostControllerZModem.cpp).
    void beginZModemUpload(const QStringList &files) override;
    void beginZModemDownload(const QString &remotePath, const QString &destinationFile) override;
    void cancelFileTransfer() override;
    TerminalZModemSupport *zmodem() const { return m_zmodem.get(); }
    // Lets the output pass by this thread (from the pseudo-terminal's reading thread straight
    // to the view's output thread) while nothing here needs each chunk, and stops it at once
    // when something does: called before a step that must see the output it causes starts.
    void routeOutput();

    // The widget a window shows for the tab; it stays the controller's, whoever holds it.
    QWidget *container() const { return m_container; }
    FocusableTerminalView *terminalView() const { return m_terminalView; }
    // Above the terminal while the tab says why its shell integration is off.
    ShellIntegrationNoticeBanner *noticeBanner() const { return m_noticeBanner; }
    bool hasStarted() const { return m_didStart; }
    // The program a local tab was started with ("bash", "python3"); empty for an ssh tab.
    const QString &launchedProgram() const { return m_launchedProgram; }
    // Whether typed input would be echoed (no password prompt in the local terminal).
    bool isEchoEnabled() const;
    void focusTerminal();

    // Shows or hides the tab; true when it just became visible (shown again, or in another window).
    bool setActive(bool active);
    void layoutTerminalViews();
    // Applies the settings; the look is redone only when it changed since the last time.
    void applyPreferences(TerminalPreferences *preferences);
    void refreshTerminalDisplay();

    // Texts of the terminal.
    QString visibleScreenText() const;
    // The end of the tab's text (history and screen), at most the characters the session
    // keeps for search, as of the last snapshot; captured now when there is none.
    QString historyText();
    // The same text read from the terminal now, without touching the cache.
    QString bufferText() const;
    int contentRevision() const override { return m_contentRevision; }

    // The startup cover, for the host view and tests.
    bool isStartupCoverShown() const;
    int startupRedrawCount() const { return m_startupRedrawCount; }

    // Whether a screen text shows a prompt drawn twice: its last line repeats an earlier one,
    // or two of its first lines look like prompts.
    static bool hasDuplicatedPrompt(const QString &screenText);
    // Whether the text before the cursor asks for a password, pass phrase, passcode or PIN.
    static bool isPasswordPromptLine(const QString &line);
    // The paragraph an ssh tab shows for a failure its connection's output revealed.
    // The hop is the one given, else the one the output names; `advice`, when given, takes the
    // place of the issue's general suggestion.
    static QString sshDiagnosticMessage(SSHConnectionIssueKind kind, const SSHConnectionProfile &profile,
                                        const QString &output,
                                        const std::optional<SSHRouteDiagnosticContext> &hop = std::nullopt,
                                        const QString &advice = {});
    // Automatic ssh reconnects scheduled in the current series.
    int sshReconnectAttemptCount() const { return m_sshReconnectAttemptCount; }
    bool isSSHReconnectPending() const { return m_sshReconnectTimer.isActive(); }
    // The profile's startup commands (or an ssh tab's session setup) are still to come.
    bool isTypingStartupText() const { return !m_startupLines.isEmpty() || (m_sshTyper && m_sshTyper->isActive()); }

signals:
    // The launch step ran (the process started, or failed to).
    void processLaunched();

private:
    void buildViews();
    void installHooks();
    bool isStartGateOpen() const;
    void scheduleDelayedStart();
    void startProcess();
    void startLocalShell(const TerminalLaunchConfiguration::LocalShell &local);
    void startSSH(const SSHConnectionProfile &profile);
    void typeStartupLines(const QStringList &lines);
    void typeNextStartupLine();
    bool isReadyForStartupLine() const;
    void dropStartupLines();
    void applyScrollbackAndImageCache();

    bool sendHook(const QByteArray &bytes, bool echoEnabled);
    // An ssh tab whose ssh still reads the terminal line by line: its own questions, before
    // the remote session is up.
    bool isSSHClientReading() const;
    bool receiveHook(const QByteArray &bytes);
    // Whether receiveHook must see every chunk of output.
    bool outputNeedsHost() const;
    void outputCommitted();
    void processTerminated(std::optional<int> status);

    // Input confirmations. True lets the bytes of one send through.
    bool confirmRiskyInput(const QByteArray &bytes, bool echoEnabled);
    // Names the lines of the paste that rules flag (and the tab's environment): one answer
    // covers all that the paste runs.
    bool confirmMultilinePaste(const QString &text, const QList<std::pair<QString, SafetyDangerousCommandRule>> &dangerous);
    bool confirmDangerousCommand(const QString &line, const SafetyDangerousCommandRule &rule);
    // Where questions make sense: an ssh tab, or a shell (the tab's own, a nested one, one
    // behind su, sudo or ssh) editing its command line; never a full-screen program.
    bool isSafetyQuestionPlace() const;
    // The program in front, as far as the tab can tell: a local tab's foreground process group
    // when it is no shell, an ssh tab's running command; none at a shell's prompt.
    std::optional<QString> foregroundProgram() const;
    // The alternate screen shows a program that switched to it and is still in front, reading
    // keys: a full-screen program. A screen that earlier output switched proves nothing.
    bool isFullScreenProgramInFront() const;
    // A paste framed for its reader (mode 2004) waits for Return there: a full-screen program
    // in front, or a shell's line editor that asked for the frame at the prompt it reported.
    bool isPasteFrameRead() const;
    // The bytes that end the line being read: CR and LF, and where the reader is in line mode
    // (or cannot be seen, through ssh) the characters that end a read there, Ctrl-D among them.
    QByteArray safetyLineEnds() const;
    // The line being typed before a send, read from the screen where keys edited it out of the
    // bytes' sight.
    QString safetyLineSoFar() const;
    // The ways the command a Return in `bytes` submits may read: the line as typed, or where
    // keys moved it out of the bytes' sight, as the screen shows it (after the prompt it was
    // typed at, or every reading where that prompt is not found); each also joined to the lines
    // before it that the shell may still be reading as the same command. Empty without a Return.
    QStringList submittedSafetyReadings(const QByteArray &bytes, QByteArrayView lineEnds) const;
    // Waits a moment for the typed text to show on the line being edited; false when it did
    // not (or the tab went away meanwhile).
    bool waitForEcho(const QString &text);
    // The logical line holding the cursor, from its first cell; none on the alternate screen.
    std::optional<QString> screenLineBeingEdited() const;
    // Its readings (see TypedLineReadings::fromScreen).
    QStringList screenReadingsOfLine() const;
    void noteSafetyInput(const QByteArray &bytes, bool echoEnabled);
    // A Return let through: the line it submitted is kept while the shell may read the next
    // line as more of the same command.
    void noteUnfinishedSafetyLine(const QByteArray &bytes, QByteArrayView lineEnds);

    // The bridge ended: drops it, and publishes the end (none, or failed with the message).
    // Where the shell took the terminal back, what it wrote since is shown and what the user
    // typed meanwhile goes to it; else the user is told that it was not sent.
    void finishSessionTunnel(const SessionTunnelConfiguration &configuration, const std::optional<QString> &errorMessage);
    // Typing while the tunnel holds the terminal waits for the shell (up to a bound, past
    // which the mask says it was not kept).
    void holdSessionTunnelInput(const QByteArray &bytes);
    // The status the bridge published, with what the tab adds about held typing.
    void publishSessionTunnelStatus(SessionTunnelStatus status);
    // The tab goes: the tunnel is ended at once and forgotten.
    void dropSessionTunnel();

    // SSH diagnostics and reconnects.
    void resetSSHDiagnostics();
    void collectSSHDiagnostics(const QByteArray &bytes);
    // The diagnosis of an issue ssh showed, to print after the output now being shown; behind
    // jump hosts, once the failing hop is known.
    void prepareSSHDiagnostic(const SSHConnectionProfile &profile, SSHConnectionIssueKind kind);
    // The diagnosis of this tab's connection; a forward's port that another tab holds is told.
    QString sshDiagnostic(SSHConnectionIssueKind kind, const SSHConnectionProfile &profile,
                          const std::optional<SSHRouteDiagnosticContext> &hop = std::nullopt) const;
    void showPendingSSHDiagnostic();
    // Shows the diagnosis of an issue whose warning had not ended when the session came up or
    // ssh ended.
    void showHeldSSHDiagnostic();
    bool scheduleAutomaticSSHReconnect(std::optional<int> status);
    // The end of the process, told to the session unless a reconnect is scheduled.
    void finishProcessEnd(std::optional<int> status);
    // An ssh through jump hosts that failed before its session came up, without saying where:
    // checks the hops, then diagnoses and ends. False when there is nothing to check.
    bool checkSSHRouteHops(std::optional<int> status);
    void finishSSHRouteHopCheck(const std::optional<SSHRouteHopCheck::Finding> &finding);
    // The issue found with no hop named, as it is.
    void showHoplessSSHDiagnostic();
    // A diagnosis of `kind` unless the tab shows one of that issue since a connection last came
    // up: an attempt that fails the same way does not print it again.
    void showSSHDiagnostic(std::optional<SSHConnectionIssueKind> kind, const QString &message);
    void attemptSSHReconnect(int attempt);
    // The host answered with a program of its own in place of the launcher on ssh's command
    // line: the connection is ended and made again without it.
    void refuseSSHLauncher();
    // The ssh connection ended in place of the launcher (or was ended for that): remembers the
    // profile, says so once and connects again without the launcher. False when it ended for
    // any other reason.
    bool relaunchSSHWithoutLauncher(std::optional<int> status);
    // Moves back to the start of the scheduled attempt's line and clears it, rows it wrapped to
    // included.
    void eraseScheduledSSHLine();
    // Lines of our own in CR LF, each stripped of control characters; after a line break of
    // its own unless `leadingBreak` is false.
    void showStatusText(const QString &text, bool leadingBreak = true);

    void scheduleOutputSnapshot();
    void takeOutputSnapshot();

    void armStartupCover();
    void pollStartupCover();
    void finishStartupCover();
    void fadeOutStartupCover();
    bool isShellAtPrompt() const;
    qint64 now() const { return m_uptime.elapsed(); }

    QPointer<TerminalSession> m_session;
    QPointer<TerminalPreferences> m_preferences;
    QElapsedTimer m_uptime;

    // The views; the container is deleted with the controller wherever it is placed.
    QPointer<QWidget> m_container;
    VisualEffectBackdrop *m_glassView = nullptr;
    QWidget *m_tintView = nullptr;
    QWidget *m_leadingMarginView = nullptr;
    QWidget *m_trailingMarginView = nullptr;
    FocusableTerminalView *m_terminalView = nullptr;
    ShellIntegrationNoticeBanner *m_noticeBanner = nullptr;
    QWidget *m_startupCoverView = nullptr;

    bool m_didStart = false;
    bool m_pendingStart = false;
    QTimer m_startTimer;
    QSize m_startSize;
    std::unique_ptr<QWidget> m_prewarmHolder;
    bool m_wasPrewarmed = false;
    bool m_didAttachToLiveWindow = false;
    QPointer<QWidget> m_lastActiveWindow;
    std::optional<TerminalPreferenceSignature> m_lastAppliedPreferences;
    bool m_isTerminating = false;
    // The program a local tab started (its file name); the shell that runs later may be
    // another, which only its report names.
    QString m_launchedProgram;
    // The local shell edits its command line itself (bash, zsh, fish): at its prompt the
    // terminal is out of line mode, which tells when the shell waits for a command.
    bool m_shellEditsItsLine = false;
    // Its integration reports each prompt (not turned off in the launch environment).
    bool m_shellReportsPrompts = false;
    // The file that hands the shell its nonce: its startup file removes it, and so do we once
    // the shell has ended, should it never have come to read it.
    std::optional<QString> m_shellNonceFile;
    void removeShellNonceFile();

    // Startup lines of a local profile, typed one by one, each once the shell has run the
    // one before and is back at its prompt.
    QStringList m_startupLines;
    QTimer m_startupLineTimer;
    qint64 m_startupLineTypedAt = 0;
    int m_contextReportsAtStartupLine = 0;
    qint64 m_lastOutputAt = 0;
    std::unique_ptr<SSHStartupTyper> m_sshTyper;
    // Keys typed while an ssh tab had no connection, for the next one.
    QByteArray m_keysBeforeSSH;

    // The line being typed, for the dangerous-command check: its bytes, whether keys the
    // bytes cannot follow edited it, and the screen cell (absolute line, column) it began at.
    QByteArray m_pendingSafetyInputBytes;
    bool m_pendingSafetyInputEdited = false;
    std::optional<std::pair<quint64, int>> m_safetyLineStart;
    // The text before that cell on its row when typing began: the prompt, to know the line by
    // wherever the line editor draws it again (after Ctrl+L, below a completion listing).
    QString m_safetyPrompt;
    // The command so far of lines let through that the shell reads on from (a trailing
    // backslash, an open quote), and the prompt reports by then: a report since ends it.
    std::optional<QString> m_unfinishedSafetyLine;
    int m_unfinishedSafetyReports = 0;
    // Who switched to the alternate screen (foregroundProgram() then), while it shows.
    std::optional<QString> m_fullScreenProgram;
    // A profile's startup line is being typed: ours, never questioned.
    bool m_typingStartupLine = false;
    // The last input handed to the send path got through the confirmations.
    bool m_lastInputPassedGates = false;

    // The session tunnel holding the terminal, and the identity its callbacks must carry.
    SessionTunnelBridging::Factory m_sessionTunnelBridges;
    StoredSSHProfile m_storedSSHProfiles;
    PortHoldingTabs m_portHolders;
    std::shared_ptr<SessionTunnelBridging> m_activeSessionTunnel;
    std::optional<QUuid> m_activeSessionTunnelID;
    // Its output and the typing that waits for the shell meanwhile; a paste of it is being
    // sent on to the shell (and is asked about as the paste it was).
    SessionTunnelTerminalHandover m_sessionTunnelHandover;
    bool m_sendingHeldPaste = false;

    // The ssh connection's output, read for failures, and the automatic reconnects.
    SSHConnectionOutputMonitor m_sshMonitor;
    bool m_earlierSSHSessionCameUp = false;
    Utf8StreamDecoder m_sshDecoder;
    std::optional<QString> m_pendingSSHDiagnosticMessage;
    // The issue whose diagnosis is pending, and the one shown since a connection last came up:
    // an attempt that fails the same way does not print it again.
    std::optional<SSHConnectionIssueKind> m_pendingSSHDiagnosticKind;
    std::optional<SSHConnectionIssueKind> m_shownSSHDiagnosticKind;
    // The line telling of the scheduled attempt is the last one written, without its line end:
    // the attempt, when it starts, writes its line in its place.
    bool m_sshScheduledLineOpen = false;
    // An issue ssh reported behind a jump host without naming the hop: shown once it is known.
    std::optional<SSHConnectionIssueKind> m_sshIssueAwaitingHop;
    std::unique_ptr<SSHRouteHopCheck> m_sshHopCheck;
    std::optional<int> m_sshHopCheckStatus;
    int m_sshReconnectAttemptCount = 0;
    // When the current connection's session came up.
    std::optional<qint64> m_sshSessionUpAt;
    // The connection was ended because its host ran a program in the launcher's place.
    bool m_sshLauncherRefused = false;
    // The tab says that its host gets no integration.
    bool m_sshIntegrationOffShown = false;
    QTimer m_sshReconnectTimer;
    int m_pendingSSHReconnectAttempt = 0;

    // The startup cover.
    QTimer m_coverPollTimer;
    qint64 m_startupHardDeadline = 0;
    qint64 m_startupLastOutput = 0;
    qint64 m_startupFirstContent = 0;
    // When the shell was first seen waiting at its prompt in this stretch (0: not at it), and
    // the session's context reports when the shell was launched.
    qint64 m_startupAtPromptSince = 0;
    int m_contextReportsAtLaunch = 0;
    int m_startupRedrawCount = 0;
    bool m_didRunStartupPromptRedraw = true;
    bool m_didReceiveProcessInput = false;

    std::unique_ptr<TerminalZModemSupport> m_zmodem;

    // Output snapshots.
    QTimer m_snapshotTimer;
    std::optional<qint64> m_lastOutputSnapshot;
    std::optional<QString> m_cachedHistoryText;
    int m_contentRevision = 0;
};
