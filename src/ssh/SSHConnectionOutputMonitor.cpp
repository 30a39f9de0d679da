#include "ssh/SSHConnectionOutputMonitor.h"

#include "ssh/SSHConnectionIssueClassifier.h"
#include "ssh/SSHDisconnectReasonClassifier.h"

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
    if (m_reported.contains(*found))
        return std::nullopt;
    m_reported.append(*found);
    return found;
}

SSHDisconnectReasonKind SSHConnectionOutputMonitor::disconnectReason(std::optional<qint32> exitStatus) const
{
    return SSHDisconnectReasonClassifier::classify(m_issue, exitStatus, m_recentOutput);
}
