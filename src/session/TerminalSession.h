#pragma once

#include "intelligence/RunbookTab.h"
#include "records/TerminalCommandBlock.h"
#include "records/TerminalExecutionContext.h"
#include "records/TerminalLaunchConfiguration.h"
#include "session/TerminalFileTransferStatus.h"
#include "session/TerminalHostControlling.h"
#include "session/TerminalOutputSummaryRefresh.h"
#include "session/TerminalOutputTail.h"
#include "session/TerminalSessionOutputStream.h"
#include "session/TerminalTypedLineReader.h"
#include "session/TerminalTypingRefusal.h"
#include "shortcuts/TerminalShortcut.h"
#include "ssh/ShellQuoting.h"
#include "tunnel/SessionTunnelStartFailure.h"
#include "tunnel/SessionTunnelStatus.h"
#include "tunnel/SessionTunnelTab.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class TerminalPreferences;
class TerminalShortcutRecorder;
struct TerminalAttentionEventKind;

// The model of one terminal tab: what it runs, what the tab list shows of it, the command
// blocks that typed input and shell-integration reports produce, where its commands run,
// and the command that waits to run in a remembered context. It owns the tab's host
// controller, which it creates on first use. Main thread only.
//
// The host drives it: `receiveOutput` with every chunk of the child's output (reports are
// applied where they stand in the stream, so each block gets exactly the output between
// its start and its end), or the output read by its `outputStream` on the thread that
// parses the output, applied here in order with `applyOutput`; `trackInput` with every chunk of input that passed the input
// gates, `updateOutput` from its throttled snapshots, and `finishActiveCommandBlock` with
// `processExit` when the child ends.
class TerminalSession : public SessionTunnelTab, public RunbookTab
{
    Q_OBJECT

public:
    // The process state the host writes: running, or exited with an optional status.
    struct State {
        bool exited = false;
        std::optional<qint32> exitStatus;
        static State running() { return {}; }
        static State exitedWith(std::optional<qint32> status) { return {true, status}; }
        bool operator==(const State &) const = default;
    };

    using HostFactory = std::function<std::unique_ptr<TerminalHostControlling>(TerminalSession &)>;
    using CompletionHandler = std::function<void(TerminalSession &, const TerminalCommandBlock &)>;

    static constexpr qsizetype maxCommandBlocks = 200;
    static constexpr qsizetype maxCommandOutputTailCharacters = 12000;
    // The output summary reads the end of a command's output, this many characters at most.
    static constexpr qsizetype maxOutputSummaryScanCharacters = 65536;
    static constexpr qsizetype maxHistorySearchCharacters = 240000;
    static constexpr qsizetype maxCommandCharacters = 4000;

    explicit TerminalSession(int sequence, TerminalLaunchConfiguration launchConfiguration = {},
                             HostFactory hostFactory = {}, QObject *parent = nullptr);
    ~TerminalSession() override;

    QUuid id() const { return m_id; }
    int sequence() const { return m_sequence; }
    QDateTime createdAt() const { return m_createdAt; }
    const TerminalLaunchConfiguration &launchConfiguration() const { return m_launchConfiguration; }
    // An ssh tab takes its profile as saved since the tab opened (same id), for its next launch.
    void updateSSHProfile(const SSHConnectionProfile &profile);

    // Published state. The host writes the title, directory and state as the terminal
    // reports them.
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    std::optional<QString> currentDirectory() const { return m_currentDirectory; }
    void setCurrentDirectory(const std::optional<QString> &directory);
    std::optional<QString> shellName() const { return m_shellName; }
    // Why the tab's shell reports nothing (its shell integration is off for this login or
    // this host), for the tab to say beside its terminal; none while no reason is known.
    std::optional<QString> shellIntegrationNotice() const { return m_shellIntegrationNotice; }
    void setShellIntegrationNotice(const std::optional<QString> &notice);
    State state() const { return m_state; }
    void setState(const State &state);
    const QList<TerminalCommandBlock> &commandBlocks() const { return m_commandBlocks; }
    QString historySearchSnapshot() const { return m_historySearchSnapshot; }
    bool hasUnreadAttention() const { return m_hasUnreadAttention; }
    const TerminalExecutionContext &executionContext() const override { return m_executionContext; }
    // The tab's current or last ZMODEM transfer; absent until its first step. Written only by
    // the host; every write notifies, so each progress report redraws its observers.
    const std::optional<TerminalFileTransferStatus> &fileTransferStatus() const { return m_fileTransferStatus; }
    void setFileTransferStatus(const std::optional<TerminalFileTransferStatus> &status);

    // The host controller, made on first use; null when the session has no host factory.
    TerminalHostControlling *controller();
    bool didCreateController() const { return m_controller != nullptr; }
    void startProcessIfNeeded();
    // Local tabs only.
    void prewarm(TerminalPreferences *preferences);
    void releasePrewarmWindow();
    // False without creating the controller when there is none yet.
    bool isProcessRunning() const;
    void terminate();
    bool canReconnectSSH() const;
    void reconnectSSH();
    // An ssh tab's last connection came up (true without a host yet).
    bool didSSHSessionComeUp() const;
    // A connection of the tab before the last one came up.
    bool didEarlierSSHSessionComeUp() const;

    // The tab's session tunnel as its host last reported it: none without one, or after a
    // normal end; a failed status with its message after an error end.
    std::optional<SessionTunnelStatus> sessionTunnelStatus() const override { return m_sessionTunnelStatus; }
    void setSessionTunnelStatus(const std::optional<SessionTunnelStatus> &status) override;
    // The tab runs (or is about to), no tunnel holds its terminal and no file transfer is under way.
    bool canStartSessionTunnel() const;
    // Starts a tunnel on the tab: the process is asked to start when it has not, the
    // configuration is validated and the host starts the tunnel. Nothing, or why not (a tunnel
    // already holding the terminal, a file transfer, no process, the configuration, or the
    // host's refusal).
    std::optional<SessionTunnelStartFailure> startSessionTunnel(const SessionTunnelConfiguration &configuration);
    // Asks the running tunnel, if any, to stop.
    void stopSessionTunnel() override;

    TerminalEnvironmentKind environmentKind() const override { return m_launchConfiguration.environmentKind(); }
    SSHSafetyConfirmationPolicy sshSafetyPolicy() const { return m_launchConfiguration.safetyPolicy(); }

    // Attention. The reporter is held weakly; it must implement TerminalAttentionReporting.
    void setAttentionReporter(QObject *reporter) { m_attentionReporter = reporter; }
    void setCommandCompletionHandler(CompletionHandler handler) { m_commandCompletionHandler = std::move(handler); }
    void reportBell();
    void reportProcessExit(std::optional<qint32> exitStatus);
    void markUnreadAttention();
    void clearUnreadAttention();

    // Launch. A fresh shell-integration nonce for the launch about to start: the host hands
    // it to the startup files, and from now on only reports carrying it count.
    QByteArray prepareLaunch();
    QByteArray shellIntegrationNonce() const { return m_nonce; }
    // The shell reported where it is, as it does at each prompt, since it last changed hands
    // (a new launch, a command that switches user or host).
    bool hasReportedContext() const { return m_latestReportedContext.has_value(); }
    void clearStartupCommandsFinished() { m_didFinishStartupCommands = false; }
    // The host calls this once the launch's startup commands have run (their prompt was
    // reported), or at once when there are none.
    void markStartupCommandsFinished();

    // Command tracking.
    // Input that passed the host's gates. `echoEnabled` is false while the local terminal is
    // canonical with echo off (a password prompt); such input never becomes a command.
    void trackInput(QByteArrayView bytes, bool echoEnabled);
    void receiveOutput(QByteArrayView bytes);
    // The reader of the current launch's output, for the thread that parses it: it may
    // outlive the session. Its pieces come back here, in stream order.
    std::shared_ptr<TerminalSessionOutputStream> outputStream() const { return m_outputStream; }
    void applyOutput(const QList<TerminalSessionOutputStream::Piece> &pieces);
    // Context reports received; a shell with integration reports one each time it returns
    // to its prompt.
    int contextReportCount() const { return m_contextReportCount; }
    // From the host's throttled snapshot: the tab's whole terminal text, kept for search,
    // and the running block's output published. While a full-screen program shows the
    // alternate screen, the text is that screen: what the program drew.
    void updateOutput(const QString &historyText);
    void beginShellIntegrationCommand(const QString &command);
    void finishActiveCommandBlock(std::optional<qint32> exitCode, TerminalCommandCompletionSource source);
    void updateShellName(const std::optional<QString> &name);
    void applyReportedContext(const TerminalShellReportedContext &context);
    void refreshExecutionContext();

    // Whether the block is a command the user typed whose start the shell then reported (the
    // typed line and the report agree). Only such commands teach the app anything (learned
    // commands, quick paths): a report alone may come from a program that forged it.
    bool wasTypedAndReported(const TerminalCommandBlock &block) const
    {
        return m_typedAndReportedBlockID == block.id;
    }
    // The current directory is the one the shell reported right after such a command ended.
    bool currentDirectoryFollowsTypedCommand() const { return m_directoryFollowsTypedCommand; }
    static QString normalizedCommandText(const QString &text);
    static std::optional<QString> normalizedShellName(const std::optional<QString> &text);
    static bool isContextSwitchCommand(const QString &command);

    // Context actions. The command waits until the startup commands ran and the shell has
    // reported where it is, then the shell is brought into the context (a user switch, or a
    // directory change) and the command is typed. A pending command expires when the tab
    // gets a keystroke, or when the shell reports another place right after the directory
    // change ran. Refuses (returns false) a command, directory or user holding control or
    // invisible format characters, which the shell's line editor would act on.
    bool runCommandInContext(const QString &command, const TerminalExecutionContext &context);
    // Whether runCommandInContext takes the command and the context's directory and user.
    static bool canRunCommandInContext(const QString &command, const TerminalExecutionContext &context);
    bool hasPendingContextAction() const { return m_pendingContextAction.has_value(); }
    void runPendingContextAction();
    static QString contextCommandLine(const QString &command, const TerminalExecutionContext &context);

    // Shortcut recording and playback. While a shortcut plays, input is not recorded; a
    // recording and a playback never run at once in one tab.
    bool isRecordingShortcut() const { return m_recorder != nullptr; }
    std::optional<QDateTime> activeRecordingStartedAt() const { return m_activeRecordingStartedAt; }
    bool isPlayingShortcut() const { return m_playback != nullptr; }
    // The protected texts shortcuts typed in this tab (line endings left out): a program may
    // have shown them, and text handed out masks them.
    const QStringList &typedProtectedTexts() const { return m_typedProtectedTexts; }
    void startShortcutRecording();
    // Input that passed the host's gates, with the terminal's echo state at that moment.
    void recordInput(QByteArrayView bytes, bool echoEnabled);
    // Ends the recording; the shortcut (titled with the time when no title is given), or
    // nothing when nothing was typed.
    std::optional<TerminalShortcut> finishShortcutRecording(const std::optional<QString> &title = {});
    // Types the shortcut's steps with their pauses; false when the tab cannot play now (not
    // running, nothing to play, recording or already playing). A protected step is typed
    // only while this tab shows a password prompt that is the whole answer to the step before
    // it (its first output, ending with the prompt's blank, then quiet), and runs where the
    // shortcut was recorded (same target and user); otherwise the playback stops and says why.
    // What it types is never taken for a command line.
    bool playShortcut(const TerminalShortcut &shortcut);
    // Plays the shortcut once the tab has reached the context (see runCommandInContext);
    // false for a directory or user that cannot be typed.
    bool playShortcutInContext(const TerminalShortcut &shortcut, const TerminalExecutionContext &context);
    // How long a protected step waits for the password prompt to appear.
    static constexpr int passwordPromptWaitMilliseconds = 10000;
    // How long the program's answer to the step before a protected step must stay as it is to
    // count as whole: an answer that came and is not a password prompt gets no password, whatever
    // the program writes later (a log a program follows may get a line that looks like one).
    static constexpr int passwordPromptAnswerSettleMilliseconds = 1000;
    // How long the output stays quiet after a password prompt before the password is typed:
    // the program turns its echo off around the prompt, and through ssh that cannot be seen.
    static constexpr int passwordPromptQuietMilliseconds = 300;

    // Typing on the user's behalf. Text may be typed when it holds no C0 or C1 control
    // character, DEL, line or paragraph separator or invisible format character.
    static bool isSafeToType(const QString &text);
    // Why the text must not be typed into this tab now; nothing when it may be: the text is
    // unsafe, a reported command still runs (or, where the shell reports each prompt, a line
    // was submitted since its last one), a program holds the terminal, or the alternate screen
    // shows.
    std::optional<TerminalTypingRefusal> typingRefusal(const QString &text) const;
    // The shell reported its prompt (its integration's end or context report) and nothing was
    // submitted or reported started since: what is typed now goes to its line editor. Screen
    // text never tells this: a program may print anything that looks like a prompt.
    bool isAtReportedPrompt() const { return m_lastReportWasPrompt && !m_lineSubmittedSincePrompt; }
    // The shell's line editor asked for pastes to come framed (mode 2004) at the prompt it
    // reported: bash (5.1 on, where the setting is on), zsh and fish hold a framed paste until
    // Return. A frame that other output asked for (a file shown with `cat`, a prompt without
    // such an editor) holds nothing back.
    bool lineEditorFramesPastes() const;
    // The command the shell reported starting, while it runs on the alternate screen that it
    // switched to itself after it started: a full-screen program the tab knows is in front.
    std::optional<QUuid> fullScreenCommand() const;
    // Asks the user before `text` is typed for them where no shell reported its prompt (see
    // isAtReportedPrompt); true at once where one did. The one question every path that types
    // for the user goes through; it may run the event loop.
    bool confirmTypingAtUnreportedPrompt(const QString &text);
    // typingRefusal, then confirmTypingAtUnreportedPrompt (a "no" is `declined`), then
    // typingRefusal again, as the tab may have changed while the question was open. The
    // session may be gone when it returns.
    std::optional<TerminalTypingRefusal> confirmTyping(const QString &text);
    // confirmTyping, then types the text (no line end) at the tab, starting its process if
    // needed.
    std::optional<TerminalTypingRefusal> typeForUser(const QString &text);
    // The syntax of the shell that reads what is typed at this tab's prompt: that of the shell
    // that reported (its integration names the shell it runs in), else a shell not identified.
    ShellSyntax promptShellSyntax() const;

    // Titles.
    QString tabTitle() const override;
    // The title for a window that shows the tab: masked, as the task bar, window switchers,
    // screen sharing and any program that reads window names show it.
    QString windowTitle() const;
    std::optional<QString> tabSubtitle() const override;
    QString stateText() const;
    QString directoryDisplayName() const;
    QString defaultTitle() const;
    // The first "user@host" in a text that starts it or follows a blank, ":" or "/".
    static std::optional<QString> userAtHost(const QString &text);
    // Whether a "user@host" names the current user on this computer.
    static bool isLocalUserAtHost(const QString &text);

signals:
    void currentDirectoryChanged();
    void shellNameChanged();
    void shellIntegrationNoticeChanged();
    void stateChanged();
    void commandBlocksChanged();
    void historySearchSnapshotChanged();
    void hasUnreadAttentionChanged();
    void fileTransferStatusChanged();
    void shortcutRecordingChanged();
    void isPlayingShortcutChanged();
    // A playback stopped before its end; the message says why, for the user.
    void shortcutPlaybackFailed(const QString &message);
    // A command waiting for its context was dropped untyped (a key press came first, the
    // directory could not be reached, the tab ended); the message says why, for the user.
    void contextCommandFailed(const QString &message);

private:
    // A shortcut being typed: the next step, the protected bytes already resolved, and the
    // timer of the pause before the next step (or of the wait for a password prompt).
    struct ShortcutPlayback {
        TerminalShortcut shortcut;
        qsizetype nextStep = 0;
        QHash<QString, QByteArray> protectedBytes;
        std::optional<QElapsedTimer> promptWait;
        QTimer timer;
        // The line the steps typed since the last line end (a recording may hold it key by
        // key), and what its echo shows, blanks aside: nothing for a password or a line edited
        // with keys whose effect cannot be told.
        TerminalTypedLineReader typedLine;
        QString stepEcho;
        // The visible characters of the output's line so far, where the echo is looked for.
        QString outputLine;
        // The output since the last step was typed: whether the line it was typed on has ended
        // (the output line that shows its echo), then the program's answer (its end) and how
        // long ago the last of it came.
        bool stepLineEnded = false;
        QString answer;
        // More of the answer came than is kept: it is no prompt.
        bool answerCut = false;
        QElapsedTimer sinceAnswer;
    };

    struct PendingContextAction {
        QString command;
        // Set for a shortcut to play instead of a command.
        std::optional<TerminalShortcut> shortcut;
        TerminalExecutionContext context;
        bool didRequestDirectory = false;
        // The directory change typed for it, and whether the shell has finished running it.
        QString directoryCommand;
        bool directoryChangeRan = false;
        // Where no shell reports its prompt the user is asked once, from the event loop (the
        // action may become ready while output is being applied); yes lets every line through.
        bool typingConfirmed = false;
        bool questionScheduled = false;
        quint64 serial = 0;
    };

    // Why a waiting context action is dropped before it ran.
    enum class ContextActionDrop { inputFirst, directoryNotReached, tabEnded, declined };
    void dropPendingContextAction(ContextActionDrop reason);
    void askForPendingContextAction(quint64 serial);
    bool canStartShortcutPlayback(const TerminalShortcut &shortcut);
    bool startShortcutPlayback(const TerminalShortcut &shortcut);

    void setShellName(const std::optional<QString> &name);
    void changeCurrentDirectory(const std::optional<QString> &directory, bool followsTypedCommand);
    void setExecutionContext(const TerminalExecutionContext &context);
    void takeTypedStep(const TerminalTypedLineReader::Step &step);
    void interruptActiveCommand();
    bool takeLateStartReport(const QString &command);
    void submitTypedLine(const QByteArray &line, bool reliable);
    void beginCommandBlock(const QString &command, bool fromShellIntegration);
    std::optional<qsizetype> activeCommandBlockIndex() const;
    // The running block was opened by typed keys and no start report has named it yet.
    bool activeBlockWasOnlyTyped() const;
    void consumeOutput(const TerminalSessionOutputStream::Piece &piece);
    // The piece's main-screen text from `from` to `to` is the running block's output.
    void appendActiveOutput(const TerminalSessionOutputStream::Piece &piece, qsizetype from, qsizetype to);
    void applyReport(const TerminalShellIntegrationEvent &report);
    // The blocks changed: announced at once, or at the end of the batch being applied (one
    // pass of output or of typed input may hold hundreds of commands, and every listener would
    // otherwise go through the whole list for each).
    void commandBlocksDidChange();
    void beginBlockChangeBatch() { ++m_blockChangeBatchDepth; }
    void endBlockChangeBatch();
    // Publishes the running block's output: its summary follows from a pool thread, except for
    // the final publication before the block ends, which has it at once.
    enum class Publication { snapshot, final };
    bool publishActiveOutput(Publication publication);
    void applyOutputSummary(const QUuid &blockID, const std::optional<TerminalOutputSummary> &summary);
    void resetActiveOutput();
    void followScreen(bool alternate);
    QString activeOutputTail(qsizetype count) const;
    void sendOwnInput(const QString &text);
    void reportAttention(const TerminalAttentionEventKind &event);
    bool isRelayingToRemoteHost() const;
    void noteSubmittedLines(const QList<quint64> &serials);
    void noteEchoedLines(const QList<TerminalTypedLineReader::Step> &lines);
    void protectHiddenLines(const QList<TerminalTypedLineReader::Step> &lines);
    void playNextShortcutStep();
    void runShortcutStep();
    void stopShortcutPlayback(const QString &failure = {});
    bool isShortcutContextMatching(const TerminalShortcut &shortcut) const;
    void noteShortcutStepTyped(QByteArrayView bytes);
    void noteShortcutAnswer(QStringView text);
    void rememberTypedProtectedText(const QByteArray &bytes);
    // Where the answer to the step before a protected step stands.
    enum class PromptAnswer {
        // A password prompt and nothing else, quiet, where the tab reads without echo.
        prompt,
        // Nothing yet, or what may still become such a prompt.
        pending,
        // Something else: the program did not ask for a password.
        other,
    };
    PromptAnswer passwordPromptAnswer(const TerminalHostControlling &host) const;

    const QUuid m_id;
    const int m_sequence;
    const QDateTime m_createdAt;
    TerminalLaunchConfiguration m_launchConfiguration;
    HostFactory m_hostFactory;

    QString m_title;
    std::optional<QString> m_currentDirectory;
    std::optional<QString> m_shellName;
    std::optional<QString> m_shellIntegrationNotice;
    State m_state;
    QList<TerminalCommandBlock> m_commandBlocks;
    QString m_historySearchSnapshot;
    bool m_hasUnreadAttention = false;
    std::optional<SessionTunnelStatus> m_sessionTunnelStatus;
    TerminalExecutionContext m_executionContext;
    std::optional<TerminalFileTransferStatus> m_fileTransferStatus;

    std::unique_ptr<TerminalHostControlling> m_controller;
    QPointer<QObject> m_attentionReporter;
    CompletionHandler m_commandCompletionHandler;

    // Shell integration of the current launch.
    QByteArray m_nonce;
    int m_contextReportCount = 0;
    const std::shared_ptr<TerminalSessionOutputStream> m_outputStream =
        std::make_shared<TerminalSessionOutputStream>();
    TerminalTypedLineReader m_typedLine;
    std::optional<TerminalShellReportedContext> m_latestReportedContext;

    // The running block and its output so far, counted from the stream.
    std::optional<QUuid> m_activeCommandBlockID;
    TerminalOutputTail m_activeOutput;
    bool m_activeOutputChanged = false;
    // A typed command's output starts after the line its echo stands on.
    bool m_outputStartsAfterLineFeed = false;
    // note: drawn-screen. Whether the output stream stands on the alternate screen, and the
    // last text seen there while it does.
    bool m_outputOnAlternateScreen = false;
    QString m_drawnScreen;
    int m_blockChangeBatchDepth = 0;
    bool m_blocksChangedInBatch = false;
    TerminalOutputSummaryRefresh m_outputSummaryRefresh;

    // A Ctrl-C acts at once, but the shell may have reported the interrupted command's start
    // before the key was typed, and that report is read only after it. Until the shell's next
    // end report or typed line, such a start report belongs to the interrupt: to the block it
    // ended (its id), or to no block when none was running yet.
    struct InterruptAwaitingReports {
        std::optional<QUuid> blockID;
    };
    std::optional<InterruptAwaitingReports> m_interruptAwaitingReports;

    bool m_didFinishStartupCommands = false;
    // The running or last finished block that was typed and reported; whether it has just
    // ended, so the next context report tells where it left the shell.
    std::optional<QUuid> m_typedAndReportedBlockID;
    bool m_typedCommandJustEnded = false;
    bool m_directoryFollowsTypedCommand = false;
    std::optional<PendingContextAction> m_pendingContextAction;
    quint64 m_contextActionSerial = 0;
    bool m_typingOwnInput = false;
    // A shortcut's protected step is being typed: it is no command line, whatever comes back.
    bool m_typingProtectedInput = false;
    QStringList m_typedProtectedTexts;

    // Shortcut recording: the recorder, and for lines typed into a remote session the
    // recorded steps [first, end) of each line whose echo is still awaited.
    std::unique_ptr<TerminalShortcutRecorder> m_recorder;
    std::optional<QDateTime> m_activeRecordingStartedAt;
    qsizetype m_recordedLineStart = 0;
    // A line was submitted and the shell has not reported a prompt since.
    bool m_lineSubmittedSincePrompt = false;
    // The launch's last report was a prompt's (end or context), not a command's start, and
    // how many prompt reports it sent.
    bool m_lastReportWasPrompt = false;
    int m_promptReports = 0;
    // The shell reports each prompt (an end report came, or a prompt report after the first):
    // not only where its startup files left it.
    bool reportsEachPrompt() const { return m_endReportSeen || m_promptReports > 1; }
    // The paste frame as the output left it, how often it was asked for in all, and how often
    // by the last prompt report.
    bool m_pasteFrameOn = false;
    quint64 m_pasteFrameRequests = 0;
    quint64 m_pasteFrameRequestsAtPrompt = 0;
    // The reported command that switched to the alternate screen, while that screen shows, and
    // how often the output asked for that screen so far.
    std::optional<QUuid> m_fullScreenCommandID;
    quint64 m_alternateScreenRequests = 0;
    // The launched shell has sent an end report: before the first one, its startup files run
    // and the first prompt's report ends no command.
    bool m_endReportSeen = false;
    QHash<quint64, std::pair<qsizetype, qsizetype>> m_recordedLinesAwaitingEcho;
    std::unique_ptr<ShortcutPlayback> m_playback;
};
