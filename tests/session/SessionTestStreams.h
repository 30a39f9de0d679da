#pragma once

#include "session/TerminalSession.h"

#include <QByteArray>
#include <QString>

// Byte streams a shell with integration would write, for the session tests.
namespace SessionTestStreams {

inline QByteArray hex(const QString &text) { return text.toUtf8().toHex(); }

inline QByteArray report(const TerminalSession &session, const QByteArray &payload)
{
    return "\x1b]777;Tidewell;" + session.shellIntegrationNonce() + ";" + payload + "\a";
}

inline QByteArray started(const TerminalSession &session, const QString &command)
{
    return report(session, "start=" + hex(command));
}

inline QByteArray finished(const TerminalSession &session, int status)
{
    return report(session, "end=" + QByteArray::number(status));
}

inline QByteArray context(const TerminalSession &session, const QString &directory, const QString &user = "dev")
{
    return report(session, "context=" + hex(directory) + "," + hex(user) + ",501," + hex("box") + "," + hex("/bin/zsh"));
}

// Types a line and Return the way a user does at a prompt: each key's echo comes back.
inline void typeLine(TerminalSession &session, const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    session.trackInput(bytes, true);
    session.receiveOutput(bytes);
    session.trackInput("\r", true);
    session.receiveOutput("\r\n");
}

}  // namespace SessionTestStreams
