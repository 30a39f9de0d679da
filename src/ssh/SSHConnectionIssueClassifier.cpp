#include "ssh/SSHConnectionIssueClassifier.h"

bool textContainsAny(const QString &text, const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        if (text.contains(candidate))
            return true;
    }
    return false;
}

namespace SSHConnectionIssueClassifier {

std::optional<SSHConnectionIssueKind> classify(const QString &output)
{
    struct Rule {
        QStringList phrases;
        SSHConnectionIssueKind kind;
    };
    static const QList<Rule> rules{
        {{QStringLiteral("too many authentication failures")}, SSHConnectionIssueKind::tooManyAuthenticationFailures},
        {{QStringLiteral("permission denied")}, SSHConnectionIssueKind::permissionDenied},
        {{QStringLiteral("host key verification failed"), QStringLiteral("remote host identification has changed")},
         SSHConnectionIssueKind::hostKeyVerificationFailed},
        {{QStringLiteral("connection timed out"), QStringLiteral("operation timed out")},
         SSHConnectionIssueKind::connectionTimedOut},
        {{QStringLiteral("connection refused")}, SSHConnectionIssueKind::connectionRefused},
        {{QStringLiteral("cannot listen to port"), QStringLiteral("port forwarding failed"),
          QStringLiteral("channel_setup_fwd_listener"), QStringLiteral("administratively prohibited")},
         SSHConnectionIssueKind::portForwardFailure},
    };
    const QString lowered = output.toLower();
    for (const Rule &rule : rules) {
        if (textContainsAny(lowered, rule.phrases))
            return rule.kind;
    }
    return std::nullopt;
}

}  // namespace SSHConnectionIssueClassifier
