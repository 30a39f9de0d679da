#include "ssh/SSHConnectionOutputMonitor.h"

#include "ssh/SSHConnectionIssueClassifier.h"
#include "ssh/SSHDisconnectReasonClassifier.h"

#include <QRegularExpression>

void SSHConnectionOutputMonitor::appendBounded(QString &buffer, const QString &output)
{
    buffer += output;
    if (buffer.size() > recentOutputLimit)
        buffer.remove(0, buffer.size() - recentOutputLimit);
}

std::optional<SSHConnectionIssueKind> SSHConnectionOutputMonitor::append(const QString &output)
{
    appendBounded(m_recentOutput, output);
    if (m_sessionUp)
        return std::nullopt;
    appendBounded(m_setupOutput, output);
    const std::optional<SSHConnectionIssueKind> found = SSHConnectionIssueClassifier::classify(m_setupOutput);
    if (!found)
        return std::nullopt;
    m_issue = found;
    if (m_reported.contains(*found) || isUnfinishedHostKeyWarning(*found) || isRefusedLogin(*found))
        return std::nullopt;
    m_reported.append(*found);
    return found;
}

bool SSHConnectionOutputMonitor::isRefusedLogin(SSHConnectionIssueKind kind)
{
    return kind == SSHConnectionIssueKind::permissionDenied || kind == SSHConnectionIssueKind::tooManyAuthenticationFailures;
}

void SSHConnectionOutputMonitor::markSessionUp()
{
    m_sessionUp = true;
    if (m_issue && isRefusedLogin(*m_issue))
        m_issue.reset();
}

bool SSHConnectionOutputMonitor::isUnfinishedHostKeyWarning(SSHConnectionIssueKind kind) const
{
    if (kind != SSHConnectionIssueKind::hostKeyVerificationFailed)
        return false;
    const QString lowered = m_setupOutput.toLower();
    return lowered.contains(QLatin1String("remote host identification has changed"))
           && !lowered.contains(QLatin1String("host key verification failed"));
}

void SSHConnectionOutputMonitor::noteRouteIssue(SSHConnectionIssueKind kind)
{
    m_issue = kind;
    if (!m_reported.contains(kind))
        m_reported.append(kind);
}

std::optional<SSHConnectionIssueKind> SSHConnectionOutputMonitor::takeHeldIssue()
{
    if (!m_issue || m_reported.contains(*m_issue))
        return std::nullopt;
    m_reported.append(*m_issue);
    return m_issue;
}

SSHDisconnectReasonKind SSHConnectionOutputMonitor::disconnectReason(std::optional<qint32> exitStatus) const
{
    SSHDisconnectReasonKind reason = SSHDisconnectReasonClassifier::classify(m_issue, exitStatus, m_recentOutput);
    // A tab whose connection is shared runs a client of the profile's master, which ends with
    // "Shared connection to … closed." however the session ended. Without an exit status passed
    // on (255) it was the master that went, and with it the connection (keep-alives unanswered,
    // the path cut): the server did not end this session.
    static const QRegularExpression sharedConnectionEnd(QStringLiteral("Shared connection to \\S+ closed\\.\\s*$"));
    if (reason == SSHDisconnectReasonKind::remoteClosedConnection && exitStatus == 255
        && sharedConnectionEnd.match(m_recentOutput).hasMatch())
        reason = SSHDisconnectReasonKind::networkInterrupted;
    // Before the session was up nothing was interrupted; and a connection closed during the
    // greeting or the key exchange (what ssh sees when a jump host's ssh gave up) ended no
    // session either: the connection was never made.
    static const QRegularExpression closedBeforeLogin(
        QStringLiteral("kex_exchange_identification|Connection closed by \\S+ port \\d+"));
    const bool neverMade = reason == SSHDisconnectReasonKind::networkInterrupted
                           || (reason == SSHDisconnectReasonKind::remoteClosedConnection
                               && closedBeforeLogin.match(m_recentOutput).hasMatch());
    return neverMade && !m_sessionUp ? SSHDisconnectReasonKind::notConnected : reason;
}
