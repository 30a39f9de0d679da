/*
 * Turns the end of an ssh connection into one reason by trying the exit status, then the issue,
 * then phrases in the output. The first test that fits wins, so the order of the tests is part of
 * the result. notConnected is never returned here.
 */
#include "ssh/SSHDisconnectReasonClassifier.h"

#include "ssh/SSHConnectionIssueClassifier.h"

namespace SSHDisconnectReasonClassifier {

SSHDisconnectReasonKind classify(std::optional<SSHConnectionIssueKind> issue, std::optional<qint32> exitStatus,
                                 const QString &output)
{
    // Written in lower case because the output is lowered before the comparison.
    static const QStringList networkPhrases{
        QStringLiteral("broken pipe"),           QStringLiteral("connection reset by peer"),
        QStringLiteral("operation timed out"),   QStringLiteral("connection timed out"),
        QStringLiteral("network is unreachable"), QStringLiteral("no route to host"),
        QStringLiteral("connection refused"),
    };
    // "connection to " (with its blank) also catches ssh's closing "Connection to db1 closed.".
    static const QStringList remoteClosePhrases{
        QStringLiteral("connection closed by remote host"), QStringLiteral("closed by remote host"),
        QStringLiteral("kex_exchange_identification: connection closed"), QStringLiteral("connection to "),
        QStringLiteral("received disconnect"),
    };
    // An empty status does not equal 0, so an unknown one goes on to the later tests.
    if (exitStatus == 0)
        return SSHDisconnectReasonKind::cleanExit;
    if (issue && isAuthenticationOrSecurityFailure(*issue))
        return SSHDisconnectReasonKind::authenticationOrSecurityStopped;
    const QString lowered = output.toLower();
    // An issue left over from the test above counts as a network failure whatever the output says.
    // Network phrases go before closing ones: output with both "Broken pipe" and "Connection to
    // db1 closed." is networkInterrupted.
    if (textContainsAny(lowered, networkPhrases) || issue)
        return SSHDisconnectReasonKind::networkInterrupted;
    if (textContainsAny(lowered, remoteClosePhrases))
        return SSHDisconnectReasonKind::remoteClosedConnection;
    return SSHDisconnectReasonKind::unknownFailure;
}

}  // namespace SSHDisconnectReasonClassifier
