#include "ssh/SSHRouteDiagnosticAnalyzer.h"

#include "platform/L10n.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/SSHRouteProbeGuideBuilder.h"
#include "ssh/ShellQuoting.h"

#include <QHash>
#include <QRegularExpression>

namespace SSHRouteDiagnosticAnalyzer {
namespace {

const QString endpointWithPort = QStringLiteral(R"(connect to host\s+([^\s]+)\s+port\s+([0-9]+))");
const QString endpointWithoutPort = QStringLiteral(R"(Could not resolve hostname\s+([^:\s]+))");
// note: stdio-forward. Behind a jump host the failing connection is made by the jump host,
// and ssh prints no "connect to host" line for it; its verbose output names the endpoint the
// jump host was asked to reach ("debug1: channel_connect_stdio_fwd: 10.0.0.5:22" or
// "[fe80::1]:22"), followed by "channel 0: open failed: connect failed: ...".
const QString stdioForwardEndpoint = QStringLiteral(R"(channel_connect_stdio_fwd:\s+\[?([^\s\]]+?)\]?:([0-9]+)\s*$)");

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n': case u'\r': case u'\v': case u'\f': case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

bool matchesHost(const RouteStep &step, const QString &host)
{
    if (comparableHost(step.host) == host)
        return true;
    for (const QString &alias : step.aliases) {
        if (comparableHost(alias) == host)
            return true;
    }
    return comparableHost(step.displayName) == host;
}

// A host and a port that reads as a decimal number without overflow.
std::optional<Endpoint> endpointWithPortIn(const QString &pattern, const QString &line)
{
    const std::optional<QStringList> texts = captureGroups(pattern, line);
    if (!texts || texts->size() < 3 || texts->at(2).isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 port = texts->at(2).toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return Endpoint{texts->at(1), port, line};
}

}  // namespace

QStringList splitLines(const QString &output)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype index = 0; index < output.size(); ++index) {
        if (isLineBreak(output.at(index))) {
            lines.append(output.mid(start, index - start));
            start = index + 1;
        }
    }
    lines.append(output.mid(start));
    return lines;
}

QList<RouteStep> routeSteps(const SSHConnectionProfile &profile)
{
    QList<RouteStep> steps;
    for (const SSHRouteProbeGuideBuilder::RouteStep &hop : SSHRouteProbeGuideBuilder::routeSteps(profile))
        steps.append({hop.kind, hop.displayName, hop.host, hop.port, {hop.alias}});
    return steps;
}

std::optional<QStringList> captureGroups(const QString &pattern, const QString &text)
{
    // The same few patterns are tried on every line of an output: each is compiled once per
    // thread.
    thread_local QHash<QString, QRegularExpression> compiled;
    auto found = compiled.constFind(pattern);
    if (found == compiled.constEnd()) {
        if (compiled.size() >= 16)
            compiled.clear();
        QRegularExpression made(pattern, QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption);
        made.optimize();
        found = compiled.insert(pattern, made);
    }
    const QRegularExpression &expression = *found;
    if (!expression.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QStringList texts;
    for (int group = 0; group <= match.lastCapturedIndex(); ++group) {
        if (match.capturedStart(group) >= 0)
            texts.append(match.captured(group));
    }
    return texts;
}

std::optional<Endpoint> failingEndpoint(const QString &output)
{
    const QStringList lines = splitLines(output);
    for (qsizetype index = lines.size() - 1; index >= 0; --index) {
        const QString line = lines.at(index).trimmed();
        if (line.isEmpty())
            continue;
        if (const std::optional<Endpoint> endpoint = endpointWithPortIn(endpointWithPort, line))
            return endpoint;
        if (const std::optional<QStringList> texts = captureGroups(endpointWithoutPort, line); texts && texts->size() >= 2)
            return Endpoint{texts->at(1), std::nullopt, line};
        if (const std::optional<Endpoint> endpoint = endpointWithPortIn(stdioForwardEndpoint, line))
            return endpoint;
    }
    return std::nullopt;
}

std::optional<QString> lastNonEmptyLine(const QString &output)
{
    const QStringList lines = splitLines(output);
    for (qsizetype index = lines.size() - 1; index >= 0; --index) {
        const QString line = lines.at(index).trimmed();
        if (!line.isEmpty())
            return line;
    }
    return std::nullopt;
}

std::optional<QString> evidenceLine(const QString &output)
{
    for (const QString &line : splitLines(output)) {
        if (!line.contains(QLatin1String("remote host identification has changed"), Qt::CaseInsensitive))
            continue;
        qsizetype start = 0;
        qsizetype end = line.size();
        const auto frame = [](QChar c) { return c == u'@' || c.isSpace(); };
        while (start < end && frame(line.at(start)))
            ++start;
        while (end > start && frame(line.at(end - 1)))
            --end;
        return line.mid(start, end - start);
    }
    return lastNonEmptyLine(output);
}

QString comparableHost(const QString &text)
{
    const auto trimmed = [](QChar c) {
        return c == u'[' || c == u']' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'.';
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && trimmed(text.at(start)))
        ++start;
    while (end > start && trimmed(text.at(end - 1)))
        --end;
    return text.mid(start, end - start).toLower();
}

namespace {

// The value of the first option line with `keyword` (ssh takes the first), unquoted.
std::optional<QString> firstOptionValue(const QStringList &options, QLatin1String keyword)
{
    for (const QString &option : options) {
        if (SSHConfigMaterializer::optionKeyword(option) == keyword)
            return SSHConfigMaterializer::unquoted(SSHConfigMaterializer::optionValue(option).value_or(QString()));
    }
    return std::nullopt;
}

// A target's host key that ssh has no record of: the fingerprints recorded for the target in
// the known-hosts file its options name, beside the one the server offers now, and how the key
// gets accepted under those options: ssh asks only where neither strict checking nor batch mode
// is on, else the key is recorded by hand.
QString unknownHostKeySuggestion(const SSHConnectionProfile &profile)
{
    const QStringList &options = profile.extraOptions;
    // UserKnownHostsFile may list several files; ssh records new keys in the first.
    const QString listed = firstOptionValue(options, QLatin1String("userknownhostsfile")).value_or(QString());
    const QString first = listed.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0, QStringLiteral("~/.ssh/known_hosts"));
    const QString file = singleQuotedShellWord(SSHConfigMaterializer::expandedTilde(first));
    const QString host = profile.host.startsWith(QLatin1Char('[')) && profile.host.endsWith(QLatin1Char(']'))
                             ? profile.host.mid(1, profile.host.size() - 2)
                             : profile.host;
    const QString target = profile.port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(profile.port);
    const QString scan = QStringLiteral("ssh-keyscan -p %1 ").arg(profile.port) + singleQuotedShellWord(host);
    const QString compare = QStringLiteral("ssh-keygen -l -F ") + singleQuotedShellWord(target) + QStringLiteral(" -f ")
                            + file + QStringLiteral("; ") + scan + QStringLiteral(" | ssh-keygen -l -f -");
    const auto isYes = [](const std::optional<QString> &value) {
        return value && value->compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    };
    QString neverAsks;
    if (isYes(firstOptionValue(options, QLatin1String("stricthostkeychecking"))))
        neverAsks = QStringLiteral("StrictHostKeyChecking yes");
    else if (isYes(firstOptionValue(options, QLatin1String("batchmode"))))
        neverAsks = QStringLiteral("BatchMode yes");
    if (neverAsks.isEmpty())
        return L10n::format(QStringLiteral("ssh.diagnostic.hostKeyUnknown.suggestion_asks"), compare);
    return L10n::format(QStringLiteral("ssh.diagnostic.hostKeyUnknown.suggestion_never_asks"), neverAsks, compare,
                        file, scan + QStringLiteral(" >> ") + file);
}

}  // namespace

QString suggestion(const SSHConnectionProfile &profile, const std::optional<SSHRouteDiagnosticContext> &hop,
                   SSHConnectionIssueKind issue)
{
    const bool behindJump = hop
                            && ((hop->kind.hop == SSHRouteDiagnosticStepKind::Hop::jump && hop->kind.jumpNumber > 1)
                                || (hop->kind.hop == SSHRouteDiagnosticStepKind::Hop::target && !profile.jumpHosts.isEmpty()));
    if (behindJump && issue == SSHConnectionIssueKind::hostNameNotResolved)
        return L10n::text("ssh.diagnostic_recommendation.dnsFailure.action_behind_jump");
    if (behindJump && (issue == SSHConnectionIssueKind::connectionRefused || issue == SSHConnectionIssueKind::connectionTimedOut))
        return L10n::text("ssh.diagnostic_recommendation.tcpFailure.action_behind_jump");
    // A jump host's block carries no options of the profile's: only the target's ssh is
    // known to ask or not.
    const bool atTarget = !hop || hop->kind.hop == SSHRouteDiagnosticStepKind::Hop::target;
    if (issue == SSHConnectionIssueKind::hostKeyUnknown && atTarget && !profile.host.trimmed().isEmpty())
        return unknownHostKeySuggestion(profile.normalized());
    return localizedSuggestion(issue);
}

std::optional<SSHRouteDiagnosticContext> analyze(const SSHConnectionProfile &profile, const QString &output)
{
    const SSHConnectionProfile clean = profile.normalized();
    if (clean.host.isEmpty())
        return std::nullopt;
    const QList<RouteStep> steps = routeSteps(clean);
    const QString routeSummary = clean.routeSummary();
    const std::optional<QString> evidence = evidenceLine(output);

    if (const std::optional<Endpoint> endpoint = failingEndpoint(output)) {
        const QString host = comparableHost(endpoint->host);
        for (const RouteStep &step : steps) {
            if (!matchesHost(step, host))
                continue;
            // The same host may serve as a jump host and the target on other ports.
            if (endpoint->port && *endpoint->port != step.port)
                continue;
            return SSHRouteDiagnosticContext{step.kind, step.displayName, step.host, step.port, endpoint->line,
                                             routeSummary};
        }
    }
    if (clean.jumpHosts.isEmpty()) {
        const RouteStep &target = steps.last();
        return SSHRouteDiagnosticContext{target.kind, target.displayName, target.host, target.port, evidence, routeSummary};
    }
    return SSHRouteDiagnosticContext{SSHRouteDiagnosticStepKind::unknown(), QString(), std::nullopt, std::nullopt,
                                     evidence, routeSummary};
}

}  // namespace SSHRouteDiagnosticAnalyzer
