#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Decides when an ssh session is up, so the startup text (announcement, bootstrap, startup
// commands) can be typed: ssh has put the local terminal into raw mode, the output has been
// quiet for a moment, and the line on screen is not a password, passphrase or host-key
// question. The host feeds it the output and the terminal mode with its own clock readings
// (milliseconds); nothing here reads a clock or starts a timer.
class RemoteSessionReadiness
{
public:
    static constexpr qint64 quietMilliseconds = 200;

    // The local terminal's mode as last seen (raw: canonical input off), and when.
    void noteLocalTerminalMode(bool raw, qint64 nowMs);
    void noteOutput(QByteArrayView bytes, qint64 nowMs);

    bool isUp(qint64 nowMs) const { return millisecondsUntilUp(nowMs) == 0; }
    // How long to wait before asking again; nothing while the terminal is not raw or a
    // question is showing (new output or a mode change has to come first).
    std::optional<qint64> millisecondsUntilUp(qint64 nowMs) const;
    // True when the unfinished last line asks for a password, a passphrase, a code or a yes/no.
    bool showsQuestion() const;

private:
    bool m_raw = false;
    qint64 m_quietSince = 0;
    QByteArray m_currentLine;  // the text after the last line end, escape sequences removed
    int m_escapeState = 0;
};
