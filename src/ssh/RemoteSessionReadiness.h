#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// What an ssh tab's output says about the remote session, read as it comes, for the host that
// starts the session. It is fed the output and the local terminal's mode with the host's own
// clock readings (milliseconds); nothing here reads a clock or starts a timer.
//
// It tells when the session is up (ssh has put the local terminal into raw mode, the output
// has been quiet for a moment, and the line on screen is no password, passphrase or host-key
// question), and what the launcher on ssh's command line said (RemoteShellIntegration): that
// it reads, and which login shell it starts, with the integration or plainly. Once the shell
// reports its prompts (its "end=" reports carrying the launch's nonce) it counts them, and
// tells when the prompt after the last one is out: a line typed before the shell's line
// editor has the terminal would be echoed twice, once by the remote terminal and once by the
// line editor.
class RemoteSessionReadiness
{
public:
    static constexpr qint64 quietMilliseconds = 200;
    // A prompt report with nothing written after it (an empty prompt) counts as drawn once
    // the output has been quiet this long: longer than the prompt hooks of the user's (a
    // version-control status, a version manager's hook) may take before the prompt is drawn;
    // keys sent before it would be echoed twice.
    static constexpr qint64 promptDrawQuietMilliseconds = 10000;

    // The local terminal's mode as last seen (raw: canonical input off), and when.
    void noteLocalTerminalMode(bool raw, qint64 nowMs);
    void noteOutput(QByteArrayView bytes, qint64 nowMs);

    bool isUp(qint64 nowMs) const { return millisecondsUntilUp(nowMs) == 0; }
    // How long to wait before asking again; nothing while the terminal is not raw or a
    // question is showing (new output or a mode change has to come first).
    std::optional<qint64> millisecondsUntilUp(qint64 nowMs) const;
    // True when the unfinished last line asks for a password, a passphrase, a code or a yes/no.
    bool showsQuestion() const;
    // Whether the last line written is unfinished and holds text (a question waits there).
    bool hasUnfinishedLine() const { return !m_currentLine.trimmed().isEmpty(); }
    // When text other than the launcher's own strings last came while the terminal was raw:
    // the remote side wrote something (a forced command's menu, an error).
    std::optional<qint64> lastRawTextAt() const { return m_lastRawTextAt; }
    // When output last came.
    qint64 quietSince() const { return m_quietSince; }
    // When the terminal was first seen raw: ssh's session had started.
    std::optional<qint64> rawSince() const { return m_rawSince; }

    // The launcher reads.
    bool hasLauncherMarker() const { return m_launcherMarker; }
    struct LaunchedShell {
        bool integrated = false;
        QByteArray path;
    };
    // What the launcher said it starts, once it did.
    const std::optional<LaunchedShell> &launchedShell() const { return m_launchedShell; }

    // Only prompt reports carrying this nonce count.
    void setReportNonce(const QByteArray &nonce) { m_nonce = nonce; }
    int promptReports() const { return m_promptReports; }
    // Whether anything came after the last prompt report (or it was quiet long enough): the
    // line editor draws its prompt once it has the terminal.
    bool isPromptDrawn(qint64 nowMs) const;

private:
    void endString(qint64 nowMs);
    void noteText(qint64 nowMs);
    void applyControlSequence(char final);

    bool m_raw = false;
    std::optional<qint64> m_rawSince;
    qint64 m_quietSince = 0;
    QByteArray m_currentLine;  // the text after the last line end, escape sequences removed
    qsizetype m_column = 0;    // where the next character goes in it
    QByteArray m_parameters;   // of the control sequence being read
    int m_escapeState = 0;
    QByteArray m_string;  // the start of the escape string being read
    std::optional<qint64> m_lastRawTextAt;
    bool m_launcherMarker = false;
    std::optional<LaunchedShell> m_launchedShell;
    QByteArray m_nonce;
    int m_promptReports = 0;
    // Something was written since the last prompt report.
    bool m_outputSincePrompt = true;
};
