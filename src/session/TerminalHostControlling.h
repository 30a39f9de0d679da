#pragma once

#include "session/TerminalToolError.h"
#include "session/TerminalToolTabSnapshot.h"
#include "tunnel/SessionTunnelConfiguration.h"
#include "tunnel/SessionTunnelStartError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class TerminalPreferences;

// What a tab's session asks of its terminal host: the controller that owns the terminal
// view and the child process. The session creates it on first use and owns it.
class TerminalHostControlling
{
public:
    virtual ~TerminalHostControlling() = default;

    // Marks the start of the tab's process as wanted; it starts once, when the view allows.
    virtual void requestProcessStart() = 0;
    // The process was started and still runs.
    virtual bool isProcessRunning() const = 0;
    // Starts the shell in an off-screen window so it is ready before the tab is shown.
    virtual void prewarm(TerminalPreferences *preferences) = 0;
    virtual void releasePrewarmWindow() = 0;
    // Tears the tab's process and its transfers down without waiting.
    virtual void terminate() = 0;
    // Starts an ended ssh connection again.
    virtual void restartSSHConnection() = 0;
    // Whether the remote session of the tab's last ssh connection came up; a connection that
    // never did failed before anything could be interrupted.
    virtual bool didSSHSessionComeUp() const { return true; }
    // Whether a connection of the tab before the last one came up: a last connection that
    // never did then failed to bring back a session that was open.
    virtual bool didEarlierSSHSessionComeUp() const { return false; }
    // Writes bytes to the child through the view's send path, as typed input: the input
    // gates apply, and bytes that pass reach the session's trackInput before this returns.
    virtual void sendInput(const QByteArray &bytes) = 0;
    // The same for automation: sends only while the process it started still runs; false
    // (and why) otherwise, with nothing sent.
    virtual bool sendInputChecked(const QByteArray &bytes, TerminalToolError *error) = 0;
    // The terminal shows a password prompt: the local terminal is in line mode with echo off,
    // or it relays raw input (ssh) and the cursor's line asks for a password.
    virtual bool isAwaitingSecretInput() const = 0;
    // When that prompt is read from the screen (a relay such as ssh keeps the local terminal
    // raw), the text left of the cursor on its row; nothing when the local terminal itself
    // reads a hidden line, or no prompt shows.
    virtual std::optional<QString> screenPasswordPrompt() const { return std::nullopt; }
    // Shows a line of the application's own in the terminal; nothing is sent to the process.
    virtual void showStatusLine(const QString &text) = 0;
    // Starts a session tunnel through the tab's running process, or says why not. A host
    // without the tunnel machinery has no process to carry one.
    virtual std::optional<SessionTunnelStartError> startSessionTunnel(const SessionTunnelConfiguration &)
    {
        return SessionTunnelStartError::processUnavailable;
    }
    // Asks the running tunnel, if any, to stop.
    virtual void stopSessionTunnel() {}
    // A program other than the tab's own process has the terminal (a command the shell runs).
    virtual bool isRunningForegroundProgram() const = 0;
    // A full-screen program shows the alternate screen.
    virtual bool isShowingAlternateScreen() const = 0;
    // Asks the user whether to type `text` for them although no shell reported that it waits
    // at its prompt (a program may be reading the input); true to type it. Cancel is the
    // default answer. A host that cannot ask answers no.
    virtual bool confirmTypingAtUnreportedPrompt(const QString &) { return false; }

    // Automation. The tab as the tool state publishes it (`index` from 1, the history cut to
    // its newest `historyLimit` characters).
    virtual TerminalToolTabSnapshot toolTabSnapshot(qint64 index, bool selected, qsizetype historyLimit) = 0;
    // Raised each time the terminal's text is captured anew: a change of it means the
    // published screen and history may have changed.
    virtual int contentRevision() const = 0;
    // ZMODEM transfers through the tab's terminal: the local files sent to the remote side, or
    // the remote file received into the destination file. Every step and refusal is published
    // as the session's file-transfer status.
    virtual void beginZModemUpload(const QStringList &files) = 0;
    virtual void beginZModemDownload(const QString &remotePath, const QString &destinationFile) = 0;
    // Cancels whatever transfer step is under way.
    virtual void cancelFileTransfer() = 0;
};
