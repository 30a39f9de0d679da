/*
 * Turns an issue kind into its stable text name and into the translated texts shown for it. The
 * three localized functions go through lookup(), which builds the key from rawValue(), so the
 * names returned there are part of the translation keys and must change together with them.
 */
#include "ssh/SSHConnectionIssueKind.h"

#include "platform/L10n.h"

namespace {

QString lookup(SSHConnectionIssueKind kind, const char *suffix)
{
    // For hostKeyUnknown and ".title" this gives "ssh.diagnostic.hostKeyUnknown.title".
    const QString key = QStringLiteral("ssh.diagnostic.") + rawValue(kind) + QLatin1String(suffix);
    return L10n::string(key);
}

}  // namespace

QString rawValue(SSHConnectionIssueKind kind)
{
    switch (kind) {
    case SSHConnectionIssueKind::permissionDenied: return QStringLiteral("permissionDenied");
    case SSHConnectionIssueKind::hostKeyVerificationFailed: return QStringLiteral("hostKeyVerificationFailed");
    case SSHConnectionIssueKind::connectionTimedOut: return QStringLiteral("connectionTimedOut");
    case SSHConnectionIssueKind::connectionRefused: return QStringLiteral("connectionRefused");
    case SSHConnectionIssueKind::tooManyAuthenticationFailures: return QStringLiteral("tooManyAuthenticationFailures");
    case SSHConnectionIssueKind::portForwardFailure: return QStringLiteral("portForwardFailure");
    case SSHConnectionIssueKind::hostNameNotResolved: return QStringLiteral("hostNameNotResolved");
    case SSHConnectionIssueKind::hostKeyUnknown: return QStringLiteral("hostKeyUnknown");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the switch has no
    // default, so a compiler can warn about a kind left out.
    return {};
}

bool isAuthenticationOrSecurityFailure(SSHConnectionIssueKind kind)
{
    // A kind not named here counts as false, so a new login or host key failure has to be added by
    // hand.
    return kind == SSHConnectionIssueKind::permissionDenied || kind == SSHConnectionIssueKind::hostKeyVerificationFailed
        || kind == SSHConnectionIssueKind::hostKeyUnknown || kind == SSHConnectionIssueKind::tooManyAuthenticationFailures;
}

QString localizedTitle(SSHConnectionIssueKind kind) { return lookup(kind, ".title"); }
QString localizedSummary(SSHConnectionIssueKind kind) { return lookup(kind, ".summary"); }
QString localizedSuggestion(SSHConnectionIssueKind kind) { return lookup(kind, ".suggestion"); }

template <>
QList<SSHConnectionIssueKind> allCases<SSHConnectionIssueKind>()
{
    // Written by hand: a new enumerator does not appear here by itself.
    return {SSHConnectionIssueKind::permissionDenied,   SSHConnectionIssueKind::hostKeyVerificationFailed,
            SSHConnectionIssueKind::connectionTimedOut, SSHConnectionIssueKind::connectionRefused,
            SSHConnectionIssueKind::tooManyAuthenticationFailures, SSHConnectionIssueKind::portForwardFailure,
            SSHConnectionIssueKind::hostNameNotResolved, SSHConnectionIssueKind::hostKeyUnknown};
}
