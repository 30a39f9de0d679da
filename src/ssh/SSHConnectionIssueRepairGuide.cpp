#include "ssh/SSHConnectionIssueRepairGuide.h"

#include "platform/LineBreaks.h"
#include "ssh/ShellQuoting.h"

namespace {

QString trimmedDots(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char('.'))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char('.'))
        --end;
    return text.mid(start, end - start);
}

// The file and line ssh names for the conflicting key ("Offending ECDSA key in
// /home/a/.ssh/known_hosts:12", or "Offending key for IP in ..."). ssh prints "Add correct
// host key in <file> to get rid of this message." first; that line names no key and must
// not be taken for the location, so only a line that starts with "Offending" counts.
std::optional<QString> offendingLocation(const QString &output)
{
    for (const QString &rawLine : LineBreaks::split(output, Qt::SkipEmptyParts)) {
        const QString line = rawLine.trimmed();
        if (!line.startsWith(QLatin1String("offending "), Qt::CaseInsensitive))
            continue;
        const qsizetype at = line.indexOf(QLatin1String(" in "), 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        const QString location = trimmedDots(line.mid(at + 4).trimmed());
        if (!location.isEmpty())
            return location;
    }
    return std::nullopt;
}

bool isAllDigits(const QString &text)
{
    for (const QChar character : text) {
        if (!character.isDigit())
            return false;
    }
    return true;
}

// The known-hosts file of a location: the text before a trailing ":<line>" (or a bare ":").
QString knownHostsFile(const QString &location)
{
    const QString trimmed = location.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || !isAllDigits(trimmed.mid(colon + 1)))
        return trimmed;
    return trimmed.left(colon).trimmed();
}

}  // namespace

namespace SSHConnectionIssueRepairGuide {

std::optional<SSHConnectionHostKeyRepairGuide> hostKeyRepairGuide(const SSHConnectionProfile &profile,
                                                                  const QString &output)
{
    const SSHConnectionProfile cleaned = profile.normalized();
    if (cleaned.host.isEmpty())
        return std::nullopt;
    QString host = cleaned.host.trimmed();
    const qsizetype closing = host.indexOf(QLatin1Char(']'));
    if (host.startsWith(QLatin1Char('[')) && closing > 0)
        host = host.mid(1, closing - 1);

    SSHConnectionHostKeyRepairGuide guide;
    guide.knownHostsTarget =
        cleaned.port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(cleaned.port);
    guide.offendingLocation = offendingLocation(output);
    const QString file = guide.offendingLocation ? knownHostsFile(*guide.offendingLocation) : QString();
    guide.removalCommand = file.isEmpty()
        ? QStringLiteral("ssh-keygen -R ") + singleQuotedShellWord(guide.knownHostsTarget)
        : QStringLiteral("ssh-keygen -f ") + singleQuotedShellWord(file) + QStringLiteral(" -R ")
            + singleQuotedShellWord(guide.knownHostsTarget);
    return guide;
}

std::optional<QString> message(SSHConnectionIssueKind issue, const SSHConnectionProfile &profile,
                               const QString &output)
{
    if (issue != SSHConnectionIssueKind::hostKeyVerificationFailed)
        return std::nullopt;
    const std::optional<SSHConnectionHostKeyRepairGuide> guide = hostKeyRepairGuide(profile, output);
    if (!guide)
        return std::nullopt;
    return guide->localizedMessage();
}

}  // namespace SSHConnectionIssueRepairGuide
