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
namespace {

// ssh stops at a host key it has no record of when nobody can accept it: strict checking
// says "No ED25519 host key is known for ...", a question without a terminal to ask on shows
// in verbose output as "read_passphrase: can't open /dev/tty", and a user who answered no
// saw "The authenticity of host ... can't be established". A changed key always comes with
// the identification warning, which decides.
bool isUnknownHostKey(const QString &lowered)
{
    return !lowered.contains(QLatin1String("remote host identification has changed"))
           && textContainsAny(lowered, {QStringLiteral("host key is known for"), QStringLiteral("can't open /dev/tty"),
                                        QStringLiteral("authenticity of host")});
}

}  // namespace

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
        // glibc's resolver texts come with ssh's own line, also from a jump host's side.
        {{QStringLiteral("could not resolve hostname"), QStringLiteral("name or service not known"),
          QStringLiteral("temporary failure in name resolution"), QStringLiteral("no address associated with hostname"),
          QStringLiteral("nodename nor servname provided")},
         SSHConnectionIssueKind::hostNameNotResolved},
        {{QStringLiteral("cannot listen to port"), QStringLiteral("port forwarding failed"),
          QStringLiteral("channel_setup_fwd_listener"), QStringLiteral("administratively prohibited")},
         SSHConnectionIssueKind::portForwardFailure},
    };
    const QString lowered = output.toLower();
    for (const Rule &rule : rules) {
        if (!textContainsAny(lowered, rule.phrases))
            continue;
        if (rule.kind == SSHConnectionIssueKind::hostKeyVerificationFailed && isUnknownHostKey(lowered))
            return SSHConnectionIssueKind::hostKeyUnknown;
        return rule.kind;
    }
    return std::nullopt;
}

}  // namespace SSHConnectionIssueClassifier
