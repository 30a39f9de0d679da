// Probe output pasted by the user or printed by a run (whatever a server, a resolver or a
// shell put in it): the result interpreter, the failing-hop analysis and the Markdown report
// built from them. A step's evidence must be one trimmed line of the output, a hop's one or the
// text of one inside the frame ssh draws around its warnings, and the report's code block must
// hold the command whole, whatever backticks it contains.
// Each output is also read as that of a probe run from a jump host.
// Input: a header byte (bits 0-1: the probe kind; bit 2: an exit status is given; bits 3-7:
// its value), then the output; its first line also serves as the step's command.
#include "FuzzEnvironment.h"

#include "ssh/SSHRouteDiagnosticAnalyzer.h"
#include "ssh/SSHRouteDiagnosticReport.h"
#include "ssh/SSHRouteDiagnosticStepResultInterpreter.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace {

void checkIsOutputLine(const std::optional<QString> &evidence, const QString &output, const char *what)
{
    if (evidence && !SSHRouteDiagnosticStepResultInterpreter::lines(output).contains(*evidence))
        FuzzEnvironment::fail(what);
}

void checkIsInOutputLine(const std::optional<QString> &evidence, const QString &output, const char *what)
{
    if (!evidence)
        return;
    const QStringList lines = SSHRouteDiagnosticStepResultInterpreter::lines(output);
    if (evidence->isEmpty() || std::none_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(*evidence); }))
        FuzzEnvironment::fail(what);
}

SSHConnectionProfile profile()
{
    SSHConnectionProfile made;
    made.name = QStringLiteral("db");
    made.host = QStringLiteral("db1.example");
    made.port = 2222;
    SSHJumpHost hop;
    hop.name = QStringLiteral("edge");
    hop.host = QStringLiteral("gw.example");
    hop.port = 22;
    made.jumpHosts = {hop};
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t header = data[0];
    const QString output = QString::fromUtf8(FuzzEnvironment::bytes(data + 1, size - 1));
    SSHRouteDiagnosticPlanStep step;
    step.kind = allCases<SSHRouteDiagnosticProbeKind>().at(header & 3);
    step.title = QStringLiteral("probe");
    step.command = SSHRouteDiagnosticAnalyzer::splitLines(output).first();
    step.host = QStringLiteral("db1.example");
    step.port = 2222;
    const std::optional<qint32> exitStatus = (header & 4) ? std::optional<qint32>(header >> 3) : std::nullopt;

    const SSHRouteDiagnosticStepResult result = SSHRouteDiagnosticStepResultInterpreter::interpret(step, exitStatus, output);
    if (result.summary.isEmpty())
        FuzzEnvironment::fail("every result has a summary");
    checkIsOutputLine(result.evidence, output, "the evidence is a line of the output");
    // The same output as a probe run from a jump host.
    SSHRouteDiagnosticPlanStep fromHop = step;
    fromHop.probedFrom = SSHRouteDiagnosticStepKind::jump(1);
    const SSHRouteDiagnosticStepResult relayed = SSHRouteDiagnosticStepResultInterpreter::interpret(fromHop, exitStatus, output);
    if (relayed.summary.isEmpty())
        FuzzEnvironment::fail("every result of a probe run from a hop has a summary");
    checkIsOutputLine(relayed.evidence, output, "the evidence of a probe run from a hop is a line of the output");

    if (const std::optional<SSHRouteDiagnosticContext> context = SSHRouteDiagnosticAnalyzer::analyze(profile(), output)) {
        checkIsInOutputLine(context->evidence, output, "the hop's evidence is the text of a line of the output");
        (void)context->message();
    } else {
        FuzzEnvironment::fail("a profile with a host always gets a context");
    }

    const SSHRouteDiagnosticReport report(QStringLiteral("db"), QStringLiteral("route"), {step}, {{0, result}},
                                          QStringLiteral("2026-01-01T00:00:00.000Z"), true);
    const QString markdown = report.markdown();
    // The report ends with the step's code block: its fence, the masked command, the fence.
    const QString command = RunbookSensitiveRedactor::redact(step.command);
    const qsizetype close = markdown.lastIndexOf(QLatin1Char('\n'));
    const QString fence = markdown.mid(close + 1);
    const QString opening = QLatin1Char('\n') + fence + QStringLiteral("shell\n");
    if (fence.size() < 3 || fence.count(QLatin1Char('`')) != fence.size())
        FuzzEnvironment::fail("the report ends with a fence");
    if (!markdown.endsWith(opening + command + QLatin1Char('\n') + fence))
        FuzzEnvironment::fail("the code block holds the masked command whole");
    if (command.contains(fence))
        FuzzEnvironment::fail("no run of backticks in the command is as long as the fence");
    return 0;
}
