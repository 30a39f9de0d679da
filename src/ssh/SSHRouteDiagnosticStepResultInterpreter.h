#pragma once

#include "ssh/SSHConnectionIssueKind.h"
#include "ssh/SSHRouteDiagnosticPlanStep.h"
#include "ssh/SSHRouteDiagnosticStepResult.h"

#include <QString>
#include <QStringList>

#include <optional>

// Reads the output of one probe (pasted by the user or captured from a run) by tables of
// lower-case fragments chosen by the probe's kind. Failure tables are searched before
// success tables; the evidence is the first output line holding a deciding fragment, in the
// output's own letter case. The tables know the texts of the Linux tools the probes run
// (getent and glibc's resolver, netcat-openbsd, OpenSSH) beside the BSD and macOS ones.
namespace SSHRouteDiagnosticStepResultInterpreter {

// Name lookup.
const QStringList &dnsFailurePatterns();
const QStringList &dnsSuccessPatterns();
// Port test.
const QStringList &tcpSuccessPatterns();
const QStringList &tcpRefusedPatterns();
const QStringList &tcpUnreachablePatterns();
const QStringList &tcpResolutionPatterns();
// Configuration check.
const QStringList &configFailurePatterns();
const QStringList &configSuccessPatterns();
// Verbose connection.
const QStringList &verboseSuccessMarkers();
const QStringList &verboseIssuePatterns(SSHConnectionIssueKind kind);
const QStringList &verboseResolutionPatterns();
const QStringList &verboseUnreachablePatterns();

// A lookup or port test run from a jump host is read from that hop's answer to ssh's request
// to open the port; when ssh did not get in to the hop, nothing was probed (unknown).
SSHRouteDiagnosticStepResult interpret(const SSHRouteDiagnosticPlanStep &step, std::optional<qint32> exitStatus,
                                       const QString &output);

// The output's lines, trimmed, empty ones left out.
QStringList lines(const QString &output);
// The first line whose lower-case form holds one of the fragments.
std::optional<QString> firstLine(const QStringList &lines, const QStringList &fragments);
std::optional<QString> firstLineContaining(const QStringList &lines, const QString &fragment);
// Without an exit status: unknown. With 0: needs attention (it ran, but said nothing that
// tells). With another status: failed with `failureKey`. The evidence is the first line.
SSHRouteDiagnosticStepResult fallbackResult(const QString &failureKey, std::optional<qint32> exitStatus,
                                            const QStringList &lines);

}  // namespace SSHRouteDiagnosticStepResultInterpreter
