#include "ssh/SSHProfilePreflightAnalyzer.h"

#include "ssh/SSHConfigMaterializer.h"
#include "ssh/ShellQuoting.h"

#include <QFile>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace {

// What stat() says about the file a path names, following links as ssh does when it opens a key.
std::optional<struct stat> fileStatus(const QString &expandedPath)
{
    struct stat status {};
    if (stat(QFile::encodeName(expandedPath).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

// "<path> -> chmod 600 '<path>'". The command names the path with its tilde expanded: inside
// single quotes a shell would not expand "~", and the pasted command would miss the file.
QString permissionHint(const QString &path)
{
    return path + QStringLiteral(" -> chmod 600 ") + singleQuotedShellWord(SSHConfigMaterializer::expandedTilde(path));
}

void appendIdentityFileIssues(QList<SSHProfilePreflightIssue> &issues, const QStringList &identityFiles,
                              const QString &prefix, SSHProfilePreflightIssueKind unavailable,
                              SSHProfilePreflightIssueKind tooOpen)
{
    for (const QString &path : SSHConnectionProfile::normalizedIdentityFiles(identityFiles)) {
        // Tokens such as %h or %u are only known to ssh when it connects.
        if (path.contains(QLatin1Char('%')))
            continue;
        const std::optional<struct stat> status = fileStatus(SSHConfigMaterializer::expandedTilde(path));
        if (!status || S_ISDIR(status->st_mode))
            issues.append({unavailable, prefix + path});
        else if (SSHProfilePreflightAnalyzer::permissionsTooOpen(path))
            issues.append({tooOpen, prefix + permissionHint(path)});
    }
}

}  // namespace

namespace SSHProfilePreflightAnalyzer {

QString listenerKey(const SSHPortForward &forward)
{
    const QString side = forward.kind == SSHPortForwardKind::remote ? QStringLiteral("remote") : QStringLiteral("local");
    const QString host = forward.bindHost.trimmed();
    return side + QLatin1Char(' ') + (host.isEmpty() ? QStringLiteral("*") : host) + QLatin1Char(':')
        + QString::number(std::clamp<qint64>(forward.bindPort, 1, 65535));
}

QList<SSHProfilePreflightIssue> duplicateListenerIssues(const QList<SSHPortForward> &forwards)
{
    QList<SSHProfilePreflightIssue> issues;
    QSet<QString> seen;
    QSet<QString> reported;
    for (const SSHPortForward &forward : forwards) {
        const QString key = listenerKey(forward);
        if (!seen.contains(key)) {
            seen.insert(key);
        } else if (!reported.contains(key)) {
            reported.insert(key);
            issues.append({SSHProfilePreflightIssueKind::duplicatePortForwardListener, key});
        }
    }
    return issues;
}

bool permissionsTooOpen(const QString &path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('%')))
        return false;
    const std::optional<struct stat> status = fileStatus(SSHConfigMaterializer::expandedTilde(path.trimmed()));
    // ssh refuses only its own user's keys that the group or others may use.
    return status && status->st_uid == getuid() && (status->st_mode & 077) != 0;
}

QList<SSHProfilePreflightIssue> identityFileIssues(const SSHConnectionProfile &profile)
{
    QList<SSHProfilePreflightIssue> issues;
    appendIdentityFileIssues(issues, profile.identityFiles, QString(), SSHProfilePreflightIssueKind::identityFileUnavailable,
                             SSHProfilePreflightIssueKind::identityFilePermissionsTooOpen);
    for (const SSHJumpHost &hop : profile.jumpHosts) {
        appendIdentityFileIssues(issues, hop.identityFiles, hop.routeLabel() + QStringLiteral(": "),
                                 SSHProfilePreflightIssueKind::jumpIdentityFileUnavailable,
                                 SSHProfilePreflightIssueKind::jumpIdentityFilePermissionsTooOpen);
    }
    return issues;
}

QList<SSHProfilePreflightIssue> issues(const SSHConnectionProfile &profile)
{
    return duplicateListenerIssues(profile.portForwards) + identityFileIssues(profile);
}

}  // namespace SSHProfilePreflightAnalyzer
