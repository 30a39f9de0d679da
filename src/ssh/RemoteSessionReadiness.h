#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Decides when an ssh session is up, so the startup text (announcement, bootstrap, startup
// commands) can be typed: ssh has put the local terminal into raw mode, the output has been
// quiet for a moment, and the line on screen is not a password, passphrase or host-key
// question. The host feeds it the output and the terminal mode with its own clock readings
// (milliseconds); nothing here reads a clock or starts a timer.
//
// Once the remote shell reports its prompts (the bootstrap's "end=" reports with the launch's
// nonce), it also tells when a typed line has run: its echo came back and the shell reported
// its prompt after it. A startup command that reads its input (a question, a `read`) thus
// keeps the next one from being typed into it, however slow the remote side is. Lines typed
// before the shell reports prompts are queued behind the bootstrap, so the first line after
// the bootstrap waits until the shell has run all of it and waits at its prompt.
class RemoteSessionReadiness
{
public:
    static constexpr qint64 quietMilliseconds = 200;
    // A typed line whose echo was never recognised (a long line the remote line editor
    // wrapped) counts as run once a prompt report came after it and the output was quiet
    // this long.
    static constexpr qint64 unrecognisedEchoQuietMilliseconds = 2000;
    // A session whose screen never shows a prompt-like line counts as at its prompt once the
    // output was quiet this long: longer than a login whose startup files take their time on
    // a busy host.
    static constexpr qint64 promptFallbackQuietMilliseconds = 30000;
    // A prompt report or a shell probe answer whose prompt never shows as one (a prompt that
    // ends in none of the usual marks) counts as drawn once the output was quiet this long.
    static constexpr qint64 promptDrawQuietMilliseconds = 5000;
    // A bootstrap that never brings prompt reports (a shell it does not hook, or one that
    // announced nothing) counts as run once the output was quiet this long after it.
    static constexpr qint64 bootstrapFallbackQuietMilliseconds = 10000;

    // The local terminal's mode as last seen (raw: canonical input off), and when.
    void noteLocalTerminalMode(bool raw, qint64 nowMs);
    void noteOutput(QByteArrayView bytes, qint64 nowMs);

    bool isUp(qint64 nowMs) const { return millisecondsUntilUp(nowMs) == 0; }
    // How long to wait before asking again; nothing while the terminal is not raw or a
    // question is showing (new output or a mode change has to come first).
    std::optional<qint64> millisecondsUntilUp(qint64 nowMs) const;
    // True when the unfinished last line asks for a password, a passphrase, a code or a yes/no.
    bool showsQuestion() const;
    // Whether the remote shell waits at its prompt, so the first line can be typed: the screen
    // ends in an unfinished line that is no question and ends as prompts do ("$ ", "# ", "% ",
    // "> " and the like; not "Loading profile... " that a startup file prints before it goes
    // on), or it has been quiet for the fallback time. A line typed while the shell still
    // reads its startup files would be echoed by the remote terminal ahead of the prompt, and
    // then again by the shell's line editor once it reads it.
    bool isAtPrompt(qint64 nowMs) const;
    // Whether the shell has drawn its prompt since it last reported one (or answered the
    // shell probe). The report comes from the prompt hooks, before the user's own hooks run
    // and before the line editor takes the terminal; a line typed in between would be echoed
    // by the remote terminal, and then once more by the line editor after its prompt. The
    // line editor has the terminal by the time it draws the prompt.
    bool isPromptDrawn(qint64 nowMs) const;
    // Whether an unfinished line ends as a prompt does.
    static bool looksLikePrompt(QByteArrayView line);

    // Only reports carrying this nonce count.
    void setReportNonce(const QByteArray &nonce) { m_nonce = nonce; }
    bool hasSeenPromptReport() const { return m_promptReports > 0; }
    // A line was just typed; `text` is its last line as the remote shell echoes it. A line
    // typed with the echo off has no echo to wait for: the next prompt report says it ran.
    void noteTyped(const QByteArray &text, qint64 nowMs, bool echoed = true);
    // Whether the line noted last has run: its echo, then a prompt report.
    bool hasTypedLineRun(qint64 nowMs) const;
    // The bootstrap (which hooks the prompt reports in) was just typed.
    void noteBootstrapTyped(qint64 nowMs);
    // Whether the shell has run the whole bootstrap and waits at its prompt: a prompt report
    // after a context report (each prompt reports its end, then the context; the bootstrap's
    // last line reports the context alone). A shell announced as one the bootstrap does not
    // hook (anything but bash and zsh) counts at once; true when no bootstrap was typed.
    bool hasBootstrapRun(qint64 nowMs) const;

    // The shell probe (RemoteShellIntegration) was just typed.
    void noteShellProbeTyped(qint64 nowMs);
    // The shell path the probe printed, once it did.
    const std::optional<QByteArray> &probedShell() const { return m_probedShell; }
    // No answer, and the output has been quiet for the reader's fallback time since the probe
    // was typed.
    bool hasShellProbeFailed(qint64 nowMs) const;

    // The silent-input reader line (RemoteShellIntegration) was just typed.
    void noteSilentInputTyped(qint64 nowMs);
    // Its marker came: the remote terminal's echo is off and the reader takes what follows.
    bool isSilentInputReady() const { return m_silentInputReady; }
    // No marker, and the output has been quiet for the bootstrap's fallback time since the
    // line was typed: the shell did not run it (a shell it is not written for).
    bool hasSilentInputFailed(qint64 nowMs) const;

private:
    void endString();
    void awaitPrompt();
    void endLine();
    void noteEcho();
    void applyControlSequence(char final);

    bool m_raw = false;
    qint64 m_quietSince = 0;
    QByteArray m_currentLine;  // the text after the last line end, escape sequences removed
    qsizetype m_column = 0;    // where the next character goes in it
    QByteArray m_parameters;   // of the control sequence being read
    int m_escapeState = 0;
    QByteArray m_string;  // the start of the escape string being read
    QByteArray m_nonce;
    int m_promptReports = 0;
    bool m_contextSinceEnd = false;
    bool m_promptAfterContext = false;
    // A prompt report or probe answer came, and no prompt was drawn after it yet; whether any
    // text was written after it.
    bool m_awaitingPrompt = false;
    bool m_textSinceAwaiting = false;
    std::optional<bool> m_announcedShellIsHooked;
    std::optional<qint64> m_bootstrapTypedAt;
    std::optional<qint64> m_shellProbeTypedAt;
    std::optional<QByteArray> m_probedShell;
    std::optional<qint64> m_silentInputTypedAt;
    bool m_silentInputReady = false;
    // The line typed last: its echo, and the prompt reports counted when it was typed and
    // when its echo came back.
    QByteArray m_typedEcho;
    qint64 m_typedAt = 0;
    int m_promptReportsWhenTyped = 0;
    std::optional<int> m_promptReportsAtEcho;
};
