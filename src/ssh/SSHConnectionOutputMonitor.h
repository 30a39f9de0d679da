#pragma once

#include "ssh/SSHConnectionIssueKind.h"
#include "ssh/SSHDisconnectReasonKind.h"

#include <QList>
#include <QString>

#include <optional>

// What one ssh connection of a tab has printed, read for failures. Until the session is up
// the output is ssh's own (prompts, warnings, errors) and sets the connection issue; after
// that it is the remote shell's, and a "Permission denied" from a command the user ran must
// not stop reconnects, so it only feeds the tail that explains how the connection ended.
class SSHConnectionOutputMonitor
{
public:
    // The most recent output kept for classification, in characters.
    static constexpr qsizetype recentOutputLimit = 8000;

    // Adds output. While the session is not up, returns the issue the output shows when it
    // is one not reported yet for this connection. A changed host key is held back until
    // ssh's warning about it is complete (it ends with "Host key verification failed."): the
    // banner comes first, the known-hosts file and line of the old key only later. A refused
    // login is held back until ssh ends: until then ssh may still ask again (a password typed
    // wrong once) or try its next method, and let the user in.
    std::optional<SSHConnectionIssueKind> append(const QString &output);
    // The issue held back, once: for when the session comes up or ssh ends before the end of
    // the warning came.
    std::optional<SSHConnectionIssueKind> takeHeldIssue();
    // The remote session runs: later output no longer sets the issue, and a refused login
    // that ssh got past was no failure of this connection.
    void markSessionUp();
    bool isSessionUp() const { return m_sessionUp; }

    // The issue a check of the route found at one of its hops, which the output did not show
    // (a jump host's ssh whose messages did not reach the tab).
    void noteRouteIssue(SSHConnectionIssueKind kind);
    // The issue ssh's own output showed, if any.
    std::optional<SSHConnectionIssueKind> issue() const { return m_issue; }
    // The last output of the connection, whoever printed it.
    QString recentOutput() const { return m_recentOutput; }
    // Why the connection ended, from the exit status, the issue and the tail of the output; a
    // network failure before the session came up is a connection that was never made.
    SSHDisconnectReasonKind disconnectReason(std::optional<qint32> exitStatus) const;

    // Forgets everything, for the next connection attempt.
    void reset() { *this = SSHConnectionOutputMonitor(); }

private:
    static void appendBounded(QString &buffer, const QString &output);
    bool isUnfinishedHostKeyWarning(SSHConnectionIssueKind kind) const;
    static bool isRefusedLogin(SSHConnectionIssueKind kind);

    QString m_setupOutput;
    QString m_recentOutput;
    std::optional<SSHConnectionIssueKind> m_issue;
    QList<SSHConnectionIssueKind> m_reported;
    bool m_sessionUp = false;
};
