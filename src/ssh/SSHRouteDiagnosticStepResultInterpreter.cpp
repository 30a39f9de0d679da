#include "ssh/SSHRouteDiagnosticStepResultInterpreter.h"

#include "platform/L10n.h"
#include "ssh/SSHConnectionIssueClassifier.h"
#include "ssh/SSHRouteDiagnosticAnalyzer.h"

#include <QRegularExpression>

namespace SSHRouteDiagnosticStepResultInterpreter {
namespace {

using Status = SSHRouteDiagnosticResultStatus;

// glibc's getaddrinfo texts (EAI_NONAME, EAI_AGAIN, EAI_NODATA), which getent, nc and ssh
// print when a name does not resolve.
QStringList resolverFailures()
{
    return {QStringLiteral("name or service not known"), QStringLiteral("temporary failure in name resolution"),
            QStringLiteral("no address associated with hostname")};
}

SSHRouteDiagnosticStepResult result(Status status, const char *summaryKey, const std::optional<QString> &evidence)
{
    return {status, L10n::string(QLatin1String(summaryKey)), evidence};
}

bool absentOrZero(std::optional<qint32> exitStatus) { return !exitStatus || *exitStatus == 0; }

SSHRouteDiagnosticStepResult interpretLookup(std::optional<qint32> exitStatus, const QString &lowered,
                                             const QStringList &lines)
{
    if (const std::optional<QString> line = firstLine(lines, dnsFailurePatterns()))
        return result(Status::failed, "ssh.route_result.dns.failed", line);
    if (absentOrZero(exitStatus) && textContainsAny(lowered, dnsSuccessPatterns()))
        return result(Status::passed, "ssh.route_result.dns.passed", firstLine(lines, dnsSuccessPatterns()));
    return fallbackResult(QStringLiteral("ssh.route_result.dns.failed"), exitStatus, lines);
}

SSHRouteDiagnosticStepResult interpretPort(std::optional<qint32> exitStatus, const QString &lowered,
                                           const QStringList &lines)
{
    const std::optional<QString> success = firstLine(lines, tcpSuccessPatterns());
    if (success && (exitStatus == 0 || lowered.contains(QLatin1String("succeeded"))))
        return result(Status::passed, "ssh.route_result.tcp.passed", success);
    if (const std::optional<QString> line = firstLine(lines, tcpRefusedPatterns()))
        return result(Status::failed, "ssh.route_result.tcp.refused", line);
    if (const std::optional<QString> line = firstLine(lines, tcpUnreachablePatterns()))
        return result(Status::failed, "ssh.route_result.tcp.unreachable", line);
    if (const std::optional<QString> line = firstLine(lines, tcpResolutionPatterns()))
        return result(Status::failed, "ssh.route_result.tcp.unresolved", line);
    return fallbackResult(QStringLiteral("ssh.route_result.tcp.failed"), exitStatus, lines);
}

// The value of the first "<keyword> value" line of `ssh -G` output.
std::optional<std::pair<QString, QString>> optionLine(const QStringList &lines, QLatin1String keyword)
{
    for (const QString &line : lines) {
        if (line.size() > keyword.size() && line.startsWith(keyword, Qt::CaseInsensitive)
            && line.at(keyword.size()).isSpace())
            return std::pair{line, line.mid(keyword.size()).trimmed()};
    }
    return std::nullopt;
}

// note: config-alias-check. `ssh -G` prints a configuration for any name, also one that no
// Host block matches (its hostname is then the name itself), so its output alone says only
// that the file parsed. The check passes when the alias leads to the step's own host (and
// port), which shows that the generated file holds the profile's block.
SSHRouteDiagnosticStepResult interpretConfig(const SSHRouteDiagnosticPlanStep &step, std::optional<qint32> exitStatus,
                                             const QString &lowered, const QStringList &lines)
{
    if (const std::optional<QString> line = firstLine(lines, configFailurePatterns()))
        return result(Status::failed, "ssh.route_result.config.failed", line);
    if (absentOrZero(exitStatus) && textContainsAny(lowered, configSuccessPatterns())) {
        const QString expectedHost = step.host.value_or(QString());
        if (expectedHost.trimmed().isEmpty())
            return result(Status::passed, "ssh.route_result.config.passed", firstLine(lines, configSuccessPatterns()));
        if (const auto hostname = optionLine(lines, QLatin1String("hostname"))) {
            const auto &[line, value] = *hostname;
            if (SSHRouteDiagnosticAnalyzer::comparableHost(value) != SSHRouteDiagnosticAnalyzer::comparableHost(expectedHost))
                return {Status::failed, L10n::format(QStringLiteral("ssh.route_result.config.host_mismatch"), value, expectedHost),
                        line};
            if (const auto port = optionLine(lines, QLatin1String("port")); port && step.port) {
                bool ok = false;
                const qint64 resolved = port->second.toLongLong(&ok);
                if (!ok || resolved != *step.port)
                    return {Status::failed,
                            L10n::format(QStringLiteral("ssh.route_result.config.port_mismatch"), port->second, *step.port),
                            port->first};
            }
            return result(Status::passed, "ssh.route_result.config.passed", line);
        }
    }
    return fallbackResult(QStringLiteral("ssh.route_result.config.failed"), exitStatus, lines);
}

// A line as ssh says it to a person: without the "debug1: " its debug lines start with.
QString withoutDebugPrefix(const QString &line)
{
    static const QRegularExpression prefix(QStringLiteral("^debug\\d*:\\s*"), QRegularExpression::CaseInsensitiveOption);
    return QString(line).remove(prefix);
}

// The line that shows a connection was made: ssh's own word that it got in ("Authenticated to
// ..."), else the status the test command ended with, said as ssh says it to a person, never as
// one of its debug lines.
std::optional<QString> successEvidence(const QStringList &lines)
{
    QStringList said;
    for (const QString &line : lines)
        said.append(withoutDebugPrefix(line));
    QStringList markers = verboseSuccessMarkers();
    markers.removeAll(QStringLiteral("authenticated to"));
    markers.prepend(QStringLiteral("authenticated to"));
    for (const QString &marker : markers) {
        if (const std::optional<QString> line = firstLineContaining(said, withoutDebugPrefix(marker)))
            return line;
    }
    return std::nullopt;
}

SSHRouteDiagnosticStepResult interpretVerbose(std::optional<qint32> exitStatus, const QString &output,
                                              const QString &lowered, const QStringList &lines)
{
    // Through a master ssh learns the status from it and says so in its own words.
    if (exitStatus == 0 || lowered.contains(QLatin1String("debug1: exit status 0"))
        || lowered.contains(QLatin1String("received exit status from master 0"))) {
        return result(Status::passed, "ssh.route_result.verbose.passed", successEvidence(lines));
    }
    // ssh says what went wrong in lines of its own; its debug lines name every step it takes,
    // also steps that went well ("channel_setup_fwd_listener_tcpip: type 2 ..." is no failure).
    QStringList messages;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("debug"), Qt::CaseInsensitive))
            messages.append(line);
    }
    std::optional<SSHConnectionIssueKind> kind = SSHConnectionIssueClassifier::classify(messages.join(QLatin1Char('\n')));
    // Whether a key was unknown rather than changed only the debug lines tell.
    if (kind == SSHConnectionIssueKind::hostKeyVerificationFailed
        && SSHConnectionIssueClassifier::classify(output) == SSHConnectionIssueKind::hostKeyUnknown)
        kind = SSHConnectionIssueKind::hostKeyUnknown;
    if (kind) {
        std::optional<QString> evidence = firstLine(messages, verboseIssuePatterns(*kind));
        if (!evidence && !messages.isEmpty())
            evidence = messages.last();
        if (kind == SSHConnectionIssueKind::hostNameNotResolved)
            return result(Status::failed, "ssh.route_result.verbose.unresolved", evidence);
        return {Status::failed, L10n::format(QStringLiteral("ssh.route_result.verbose.failed_issue"), localizedTitle(*kind)),
                evidence};
    }
    if (const std::optional<QString> line = firstLine(lines, verboseUnreachablePatterns()))
        return result(Status::failed, "ssh.route_result.verbose.unreachable", line);
    // ssh ends with 255 for its own failures; another status is the test command's: the login
    // worked, and the account runs no commands (no shell, a forced command), as hops that
    // only forward connections often do.
    if (exitStatus && *exitStatus != 255) {
        std::optional<QString> evidence = firstLineContaining(lines, QStringLiteral("exit status"));
        if (!evidence && !lines.isEmpty())
            evidence = lines.last();
        return result(Status::needsAttention, "ssh.route_result.verbose.command_failed",
                      evidence ? std::optional(withoutDebugPrefix(*evidence)) : std::nullopt);
    }
    return fallbackResult(QStringLiteral("ssh.route_result.verbose.failed"), exitStatus, lines);
}

// The hop's own answer to the request to open the probed port: what follows the line that
// says ssh got in to the hop (LogLevel VERBOSE prints it, nothing else before the answer). The
// last such line: a hop reached through others is got in to after them.
std::optional<QStringList> relayAnswer(const QStringList &lines)
{
    for (qsizetype index = lines.size() - 1; index >= 0; --index) {
        if (lines.at(index).startsWith(QLatin1String("authenticated to "), Qt::CaseInsensitive))
            return lines.mid(index + 1);
    }
    return std::nullopt;
}

// ssh never got in to the hop the probe runs from, so nothing was probed: the evidence says why.
SSHRouteDiagnosticStepResult relayNotReached(std::optional<qint32> exitStatus, const QStringList &lines)
{
    const std::optional<SSHConnectionIssueKind> issue = SSHConnectionIssueClassifier::classify(lines.join(QLatin1Char('\n')));
    std::optional<QString> evidence = issue ? firstLine(lines, verboseIssuePatterns(*issue)) : std::nullopt;
    if (!evidence && !lines.isEmpty())
        evidence = lines.last();
    if (!issue && !exitStatus)
        return fallbackResult(QString(), exitStatus, lines);
    return result(Status::unknown, "ssh.route_result.relay.not_reached", evidence);
}

// note: relayed-probe (see the plan): "channel 0: open failed: connect failed: <reason>" is the
// hop's answer when it could not open the port; a name it could not resolve is glibc's text.
SSHRouteDiagnosticStepResult interpretRelayed(SSHRouteDiagnosticProbeKind kind, std::optional<qint32> exitStatus,
                                              const QStringList &lines)
{
    // ssh ending well got in, whatever it printed.
    const std::optional<QStringList> answer = exitStatus == 0 ? relayAnswer(lines).value_or(lines) : relayAnswer(lines);
    if (!answer)
        return relayNotReached(exitStatus, lines);
    const std::optional<QString> refusal = firstLineContaining(*answer, QStringLiteral("open failed"));
    // What the opened port said first (an SSH server's banner), else that ssh got in.
    const std::optional<QString> said = !answer->isEmpty() ? std::optional(answer->first())
                                        : lines.isEmpty()  ? std::nullopt
                                                           : std::optional(lines.last());
    const bool opened = !refusal && (exitStatus == 0 || (!exitStatus && !answer->isEmpty()));
    const QString refusalText = refusal.value_or(QString()).toLower();
    if (kind == SSHRouteDiagnosticProbeKind::dnsLookup) {
        if (refusal && textContainsAny(refusalText, resolverFailures()))
            return result(Status::failed, "ssh.route_result.dns.failed", refusal);
        // The hop went on to connect to the address: the name resolved there.
        if (refusal && refusalText.contains(QLatin1String("connect failed")))
            return result(Status::passed, "ssh.route_result.dns.passed", refusal);
        if (opened)
            return result(Status::passed, "ssh.route_result.dns.passed", said);
        return fallbackResult(QString(), std::nullopt, *answer);
    }
    if (refusal) {
        if (textContainsAny(refusalText, tcpRefusedPatterns()))
            return result(Status::failed, "ssh.route_result.tcp.refused", refusal);
        if (textContainsAny(refusalText, tcpUnreachablePatterns()))
            return result(Status::failed, "ssh.route_result.tcp.unreachable", refusal);
        if (textContainsAny(refusalText, resolverFailures()))
            return result(Status::failed, "ssh.route_result.tcp.unresolved", refusal);
        return result(Status::failed, "ssh.route_result.tcp.failed", refusal);
    }
    if (opened)
        return result(Status::passed, "ssh.route_result.tcp.passed", said);
    return fallbackResult(QStringLiteral("ssh.route_result.tcp.failed"), exitStatus, *answer);
}

}  // namespace

const QStringList &dnsFailurePatterns()
{
    static const QStringList table = QStringList{QStringLiteral("no such host"), QStringLiteral("not found"),
                                                 QStringLiteral("can't find"), QStringLiteral("nxdomain"),
                                                 QStringLiteral("nodename nor servname"), QStringLiteral("servfail")}
                                     + resolverFailures();
    return table;
}

const QStringList &dnsSuccessPatterns()
{
    // getent ahosts prints one "<address> STREAM|DGRAM|RAW <name>" line per address.
    static const QStringList table{QStringLiteral("name:"), QStringLiteral("has address"),
                                   QStringLiteral("canonical name"), QStringLiteral("address:"),
                                   QStringLiteral(" stream "), QStringLiteral(" dgram")};
    return table;
}

const QStringList &tcpSuccessPatterns()
{
    static const QStringList table{QStringLiteral("succeeded"), QStringLiteral("open")};
    return table;
}

const QStringList &tcpRefusedPatterns()
{
    static const QStringList table{QStringLiteral("connection refused")};
    return table;
}

const QStringList &tcpUnreachablePatterns()
{
    static const QStringList table{QStringLiteral("timed out"), QStringLiteral("timeout"),
                                   QStringLiteral("no route to host"), QStringLiteral("network is unreachable"),
                                   QStringLiteral("host is down")};
    return table;
}

const QStringList &tcpResolutionPatterns()
{
    // netcat-openbsd: "nc: getaddrinfo for host "h" port 22: Name or service not known".
    static const QStringList table = resolverFailures() + QStringList{QStringLiteral("getaddrinfo")};
    return table;
}

const QStringList &configFailurePatterns()
{
    static const QStringList table{QStringLiteral("bad configuration option"), QStringLiteral("terminating"),
                                   QStringLiteral("parse error"), QStringLiteral("configuration file"),
                                   QStringLiteral("can't open user config file")};
    return table;
}

const QStringList &configSuccessPatterns()
{
    static const QStringList table{QStringLiteral("hostname "), QStringLiteral("user "), QStringLiteral("port ")};
    return table;
}

const QStringList &verboseSuccessMarkers()
{
    static const QStringList table{QStringLiteral("debug1: exit status 0"),
                                   QStringLiteral("received exit status from master 0"),
                                   QStringLiteral("authenticated to"), QStringLiteral("entering interactive session")};
    return table;
}

const QStringList &verboseIssuePatterns(SSHConnectionIssueKind kind)
{
    static const QStringList permissionDenied{QStringLiteral("permission denied")};
    static const QStringList hostKey{QStringLiteral("host key verification failed"),
                                     QStringLiteral("remote host identification has changed")};
    static const QStringList timedOut{QStringLiteral("connection timed out"), QStringLiteral("operation timed out")};
    static const QStringList refused{QStringLiteral("connection refused")};
    static const QStringList tooMany{QStringLiteral("too many authentication failures")};
    static const QStringList forward{QStringLiteral("cannot listen to port"), QStringLiteral("port forwarding failed"),
                                     QStringLiteral("channel_setup_fwd_listener"),
                                     QStringLiteral("administratively prohibited")};
    static const QStringList unresolved = verboseResolutionPatterns();
    static const QStringList unknownHostKey{QStringLiteral("host key is known for"),
                                            QStringLiteral("host key verification failed")};
    switch (kind) {
    case SSHConnectionIssueKind::hostNameNotResolved: return unresolved;
    case SSHConnectionIssueKind::hostKeyUnknown: return unknownHostKey;
    case SSHConnectionIssueKind::permissionDenied: return permissionDenied;
    case SSHConnectionIssueKind::hostKeyVerificationFailed: return hostKey;
    case SSHConnectionIssueKind::connectionTimedOut: return timedOut;
    case SSHConnectionIssueKind::connectionRefused: return refused;
    case SSHConnectionIssueKind::tooManyAuthenticationFailures: return tooMany;
    case SSHConnectionIssueKind::portForwardFailure: return forward;
    }
    return permissionDenied;
}

const QStringList &verboseResolutionPatterns()
{
    static const QStringList table = QStringList{QStringLiteral("could not resolve hostname")} + resolverFailures();
    return table;
}

const QStringList &verboseUnreachablePatterns()
{
    static const QStringList table{QStringLiteral("no route to host"), QStringLiteral("network is unreachable")};
    return table;
}

QStringList lines(const QString &output)
{
    QStringList kept;
    for (const QString &line : SSHRouteDiagnosticAnalyzer::splitLines(output)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept;
}

std::optional<QString> firstLine(const QStringList &lines, const QStringList &fragments)
{
    for (const QString &line : lines) {
        if (textContainsAny(line.toLower(), fragments))
            return line;
    }
    return std::nullopt;
}

std::optional<QString> firstLineContaining(const QStringList &lines, const QString &fragment)
{
    for (const QString &line : lines) {
        if (line.toLower().contains(fragment))
            return line;
    }
    return std::nullopt;
}

SSHRouteDiagnosticStepResult fallbackResult(const QString &failureKey, std::optional<qint32> exitStatus,
                                            const QStringList &lines)
{
    const std::optional<QString> evidence = lines.isEmpty() ? std::nullopt : std::optional<QString>(lines.first());
    if (!exitStatus)
        return {Status::unknown, L10n::string(QStringLiteral("ssh.route_result.unknown")), evidence};
    if (*exitStatus == 0)
        return {Status::needsAttention, L10n::string(QStringLiteral("ssh.route_result.passed_without_signal")), evidence};
    return {Status::failed, L10n::string(failureKey), evidence};
}

SSHRouteDiagnosticStepResult interpret(const SSHRouteDiagnosticPlanStep &step, std::optional<qint32> exitStatus,
                                       const QString &output)
{
    const QString lowered = output.toLower();
    const QStringList outputLines = lines(output);
    if (step.probedFrom
        && (step.kind == SSHRouteDiagnosticProbeKind::dnsLookup || step.kind == SSHRouteDiagnosticProbeKind::tcpPort))
        return interpretRelayed(step.kind, exitStatus, outputLines);
    switch (step.kind) {
    case SSHRouteDiagnosticProbeKind::dnsLookup: return interpretLookup(exitStatus, lowered, outputLines);
    case SSHRouteDiagnosticProbeKind::tcpPort: return interpretPort(exitStatus, lowered, outputLines);
    case SSHRouteDiagnosticProbeKind::generatedConfig: return interpretConfig(step, exitStatus, lowered, outputLines);
    case SSHRouteDiagnosticProbeKind::verboseRoute: return interpretVerbose(exitStatus, output, lowered, outputLines);
    }
    return fallbackResult(QString(), exitStatus, outputLines);
}

}  // namespace SSHRouteDiagnosticStepResultInterpreter
