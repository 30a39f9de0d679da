#pragma once

#include "ssh/RemoteSessionReadiness.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

// Starts an ssh tab's remote session and types the profile's startup commands.
//
// With the launcher on ssh's command line (RemoteShellIntegration) it waits until the launcher
// says it reads, writes the setup text once, and learns which login shell it starts. Keys the
// user sends to the remote side meanwhile are held and sent once the shell starts, so nothing
// of the user's is read as setup text, unless the host shows something of its own first (keys
// then answer it). When the session came up but the launcher never said it reads (the host ran
// a program of its own: a forced command, a menu) and the user did not answer that program, it
// says so, for the host to connect again without the launcher.
//
// With the integration the startup commands are typed at the prompts the shell reports, each
// after the one before it has ended, and never into a line the user is typing; keys typed
// before the shell started leave them out. Without it (a plain session, or a shell the files
// are not written for) they are typed once the session is up and quiet, one after another as
// the session settles again, and not at all when the user typed first; never while the screen
// asks for a password, a passphrase or a host-key answer.
//
// A shell started with the integration that stays quiet without a prompt report is taken for
// one a startup file started in its place that does not report: it says so.
class SSHStartupTyper : public QObject
{
    Q_OBJECT

public:
    // The local terminal's mode: raw (canonical input off), and whether it echoes.
    struct TerminalMode {
        bool raw = false;
        bool echo = true;
    };
    // The mode now; none while no process runs.
    using ModeProbe = std::function<std::optional<TerminalMode>()>;
    // Writes the bytes to the process as trusted input of our own.
    using Sender = std::function<void(const QByteArray &)>;

    enum class MissingReport { launcher, prompt };

    static constexpr int pollMilliseconds = 50;
    static constexpr int pieceSpacingMilliseconds = 450;
    // The remote side wrote something of its own in place of the launcher's marker, then
    // nothing more for this long: a program of the host's answers instead of the launcher.
    // Longer than a login shell's own startup files (read before the launcher runs) may pause.
    static constexpr qint64 launcherAnswerQuietMilliseconds = 3000;
    // The session came up and nothing at all came for this long. The login shell reads its
    // startup files before it runs the launcher, silently, and on a busy host they can take
    // many seconds (version managers' set-ups); a refusal is remembered for the profile, so
    // silence alone must last well beyond that.
    static constexpr qint64 launcherSilenceMilliseconds = 30000;
    // The launcher read the setup text and said nothing for this long: the session goes on
    // without the integration, with the keys held back for it sent.
    static constexpr qint64 shellReportMilliseconds = 10000;
    // The launcher started a shell with the integration and the session has been quiet this
    // long without a prompt report: a shell that does not report runs in its place. Longer
    // than users' startup files take (version managers' set-ups run for seconds).
    static constexpr qint64 promptReportSilenceMilliseconds = 15000;

    SSHStartupTyper(ModeProbe mode, Sender sender, QObject *parent = nullptr);

    // Forgets any earlier run. With `setupText`, ssh runs the launcher, which gets that text
    // and reports with `reportNonce`; without, the session is ssh's plain one.
    void start(const QStringList &startupCommands, const QByteArray &setupText = {}, const QByteArray &reportNonce = {});
    // Every chunk of the process's output while the typer runs.
    void noteOutput(QByteArrayView bytes);
    // Input the user (or the app for them) sends to the process. True when it is held, to be
    // sent once the login shell starts; the caller then does not send it. Before the session is
    // up the keys are ssh's while it asks something (a password, a host key) or when they would
    // stop it (Ctrl-C); else they are held too.
    bool holdUserInput(const QByteArray &bytes);
    // Keys typed before ssh started (while the tab waited to reconnect): held for the shell
    // like those typed before it starts. False when the caller sends them now (a plain
    // session), then they count as typed first.
    bool holdTypedAhead(const QByteArray &bytes);
    // Stops without typing the rest (the process ended, the tab closes); no signal.
    void cancel();
    // Starting the session or typing the startup commands.
    bool isActive() const { return m_phase != Phase::idle && m_phase != Phase::watch; }
    // It reads the output: also once the commands are done, until a shell started with the
    // integration reported its first prompt or went quiet without.
    bool wantsOutput() const { return m_phase != Phase::idle; }
    // Still waiting for the launcher to say it reads, and the user typed nothing into what
    // the host showed meanwhile.
    bool isWaitingForLauncher() const { return m_phase == Phase::launcher && !m_userAnsweredHost; }
    // ssh was seen to put the terminal into raw mode: its session had started.
    bool hasSeenRawTerminal() const { return m_readiness.rawSince().has_value(); }

signals:
    // The remote session came up: from here on the output is the remote side's, not ssh's.
    void sessionUp();
    // The launcher starts the login shell at `shellPath`, with the integration or without.
    void shellStarting(bool integrated, const QString &shellPath);
    // What should have reported did not: the launcher, after it read the setup text, or a
    // shell it started with the integration (a startup file started one that does not report
    // in its place). The session goes on without the integration.
    void reportsMissing(SSHStartupTyper::MissingReport missing);
    // The session came up and something else than the launcher answered.
    void launcherRefused();
    // Keys were typed before the login shell started: the startup commands are not typed.
    void commandsLeftOut();
    // Every startup command has been typed (or left out).
    void finished();

private:
    enum class Phase { idle, launcher, shell, commands, watch };

    void check();
    void checkLauncher(qint64 at);
    void checkShell(qint64 at);
    void checkCommands(qint64 at);
    void checkWatch(qint64 at);
    void releaseHeldInput();
    void finishCommands();
    void emitSessionUp();
    void noteLine(QByteArrayView keys);
    void typeCommand(qint64 at);
    std::optional<TerminalMode> mode() const { return m_mode ? m_mode() : std::nullopt; }
    bool isRaw() const { return mode().value_or(TerminalMode()).raw; }
    qint64 now() const { return m_clock.elapsed(); }

    ModeProbe m_mode;
    Sender m_sender;
    RemoteSessionReadiness m_readiness;
    QElapsedTimer m_clock;
    QTimer m_timer;
    Phase m_phase = Phase::idle;
    QByteArray m_setupText;
    qint64 m_setupSentAt = 0;
    QByteArray m_heldInput;
    QStringList m_commands;
    bool m_integrated = false;
    int m_promptReportsWhenTyped = 0;
    std::optional<qint64> m_lastTypedAt;
    bool m_sessionUpEmitted = false;
    // Keys reached the remote side; the line they started is not ended yet.
    bool m_userTyped = false;
    bool m_userLineOpen = false;
    // Keys went to something the host showed before the launcher said it reads.
    bool m_userAnsweredHost = false;
    bool m_commandsFinished = false;
};
