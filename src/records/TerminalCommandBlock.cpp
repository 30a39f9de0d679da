/*
 * Derives a command block's state, confidence, texts and JSON from its stored fields. Nothing
 * derived is cached or written to JSON, so a changed field shows at once in the next call. The
 * search text and the report both build on the same small derivations and differ in how they treat
 * absent values. Reading JSON fills a local block field by field and hands it out only when the
 * required parts were readable.
 */
#include "records/TerminalCommandBlock.h"

#include "platform/IsoDate.h"
#include "platform/JsonRecordReader.h"
#include "platform/PlainCoder.h"
#include "records/TerminalCommandRiskAnalyzer.h"

#include <limits>

std::optional<qint64> TerminalCommandBlock::durationMilliseconds() const
{
    if (!endedAt)
        return std::nullopt;
    // Whole milliseconds, truncated toward zero; a negative difference counts as none.
    const qint64 elapsed = startedAt.msecsTo(*endedAt);
    return elapsed < 1 ? 0 : elapsed;
}

TerminalCommandLifecycleState TerminalCommandBlock::lifecycleState() const
{
    // The order of these checks decides the state. The end time comes first, so a block without
    // one is running even if it has an exit code or a completion source.
    if (!endedAt)
        return TerminalCommandLifecycleState::running;
    // How the command ended outranks its exit code: an interrupted command with exit code 130 is
    // interrupted, not failed.
    if (completionSource == TerminalCommandCompletionSource::userInterrupt)
        return TerminalCommandLifecycleState::interrupted;
    if (completionSource == TerminalCommandCompletionSource::superseded)
        return TerminalCommandLifecycleState::superseded;
    if (!exitCode)
        return TerminalCommandLifecycleState::completedUnknownStatus;
    return *exitCode == 0 ? TerminalCommandLifecycleState::succeeded : TerminalCommandLifecycleState::failed;
}

TerminalCommandBoundaryConfidence TerminalCommandBlock::boundaryConfidence() const
{
    using Completion = TerminalCommandCompletionSource;
    // High needs shell integration at both ends. With a start from the shell, a process exit or an
    // interrupt still gives medium, while a superseded, unknown or absent end gives low, so a
    // command still running without a completion source rates low.
    if (commandStartSource == TerminalCommandStartSource::shellIntegration) {
        if (completionSource == Completion::shellIntegration)
            return TerminalCommandBoundaryConfidence::high;
        if (completionSource == Completion::processExit || completionSource == Completion::userInterrupt)
            return TerminalCommandBoundaryConfidence::medium;
        return TerminalCommandBoundaryConfidence::low;
    }
    // An empty optional compares unequal to any value, so a block with either source absent falls
    // through to low without a separate check.
    if (commandStartSource == TerminalCommandStartSource::userInput && completionSource == Completion::shellIntegration)
        return TerminalCommandBoundaryConfidence::medium;
    return TerminalCommandBoundaryConfidence::low;
}

QList<TerminalCommandBoundaryReason> TerminalCommandBlock::boundaryReasons() const
{
    using Reason = TerminalCommandBoundaryReason;
    // Starts as missing, which is kept only when no source was recorded; a source recorded as
    // unknown gets a reason of its own.
    Reason start = Reason::missingStartSource;
    if (commandStartSource) {
        switch (*commandStartSource) {
        case TerminalCommandStartSource::userInput: start = Reason::userInputStart; break;
        case TerminalCommandStartSource::shellIntegration: start = Reason::shellIntegrationStart; break;
        case TerminalCommandStartSource::unknown: start = Reason::unknownStartSource; break;
        }
    }
    Reason end = Reason::missingCompletionSource;
    // Still running needs both the end time and the source to be absent. A block that has ended
    // without a source keeps the missing reason, and a recorded source gives its own reason even
    // without an end time.
    if (!endedAt && !completionSource) {
        end = Reason::commandStillRunning;
    } else if (completionSource) {
        switch (*completionSource) {
        case TerminalCommandCompletionSource::shellIntegration: end = Reason::shellIntegrationCompletion; break;
        case TerminalCommandCompletionSource::processExit: end = Reason::processExitCompletion; break;
        case TerminalCommandCompletionSource::userInterrupt: end = Reason::userInterruptCompletion; break;
        case TerminalCommandCompletionSource::superseded: end = Reason::supersededCompletion; break;
        case TerminalCommandCompletionSource::unknown: end = Reason::unknownCompletionSource; break;
        }
    }
    return {start, end};
}

QString TerminalCommandBlock::statusText() const
{
    // Looks at the exit code before the end time and ignores the completion source, so the text
    // can differ from lifecycleState(): an interrupted command with code 130 reads "exit(130)"
    // here.
    if (!exitCode)
        return endedAt ? QStringLiteral("done") : QStringLiteral("running");
    if (*exitCode == 0)
        return QStringLiteral("ok");
    return QStringLiteral("exit(%1)").arg(*exitCode);
}

TerminalCommandRiskProfile TerminalCommandBlock::riskAssessment() const
{
    return TerminalCommandRiskAnalyzer::analyze(command);
}

namespace {

QStringList reasonTexts(const QList<TerminalCommandRiskReason> &reasons)
{
    QStringList texts;
    for (const TerminalCommandRiskReason reason : reasons)
        texts << rawValue(reason);
    return texts;
}

QStringList reasonTexts(const QList<TerminalCommandBoundaryReason> &reasons)
{
    QStringList texts;
    for (const TerminalCommandBoundaryReason reason : reasons)
        texts << rawValue(reason);
    return texts;
}

}  // namespace

// Absent values become empty strings rather than being skipped, so each field keeps its place in
// the list. A command or output tail with line breaks of its own still adds lines to the joined
// text, so a line's number does not tell its field.
QString TerminalCommandBlock::searchableFields() const
{
    // Analysed once and kept, since both the level and the reasons are needed and each call goes
    // through the command text again.
    const TerminalCommandRiskProfile risk = riskAssessment();
    const QStringList lines{
        command,
        workingDirectory.value_or(QString()),
        outputTail,
        outputSummary ? outputSummary->searchableText() : QString(),
        statusText(),
        rawValue(lifecycleState()),
        rawValue(risk.level),
        reasonTexts(risk.reasons).join(QLatin1Char(' ')),
        commandStartSource ? rawValue(*commandStartSource) : QString(),
        completionSource ? rawValue(*completionSource) : QString(),
        rawValue(boundaryConfidence()),
        reasonTexts(boundaryReasons()).join(QLatin1Char(' ')),
    };
    return lines.join(QLatin1Char('\n'));
}

// Unlike the search text, this leaves out the line of an absent value. Status, lifecycle state,
// risk and boundary lines are always there.
QString TerminalCommandBlock::reportText(bool includeOutputTail) const
{
    const TerminalCommandRiskProfile risk = riskAssessment();
    QStringList lines{QStringLiteral("Command: ") + command};
    if (workingDirectory)
        lines << QStringLiteral("Directory: ") + *workingDirectory;
    lines << QStringLiteral("Started: ") + IsoDate::text(startedAt);
    if (commandStartSource)
        lines << QStringLiteral("Command source: ") + rawValue(*commandStartSource);
    if (endedAt)
        lines << QStringLiteral("Ended: ") + IsoDate::text(*endedAt);
    // Tests whether a duration exists, not whether it is above zero, so a command that ended
    // within the same millisecond still reports "Duration: 0 ms".
    if (const std::optional<qint64> duration = durationMilliseconds())
        lines << QStringLiteral("Duration: %1 ms").arg(*duration);
    lines << QStringLiteral("Status: ") + statusText();
    lines << QStringLiteral("Lifecycle state: ") + rawValue(lifecycleState());
    lines << QStringLiteral("Risk level: ") + rawValue(risk.level);
    lines << QStringLiteral("Risk reasons: ") + reasonTexts(risk.reasons).join(QStringLiteral(", "));
    if (completionSource)
        lines << QStringLiteral("Completion source: ") + rawValue(*completionSource);
    lines << QStringLiteral("Command boundary confidence: ") + rawValue(boundaryConfidence());
    lines << QStringLiteral("Command boundary reasons: ") + reasonTexts(boundaryReasons()).join(QStringLiteral(", "));
    // The empty string in front puts a blank line between the fields and this section; the output
    // tail below does the same.
    if (outputSummary && !outputSummary->isEmpty())
        lines << QString() << QStringLiteral("Output summary:") << outputSummary->promptText();
    if (includeOutputTail && !outputTail.isEmpty())
        lines << QString() << QStringLiteral("Output tail:") << outputTail;
    return lines.join(QLatin1Char('\n'));
}

// Absent optionals leave their key out instead of writing null. The keys must match those in
// fromJson(), or a saved block does not read back.
QJsonObject TerminalCommandBlock::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), PlainCoder::uuidText(id));
    object.insert(QStringLiteral("command"), command);
    if (workingDirectory)
        object.insert(QStringLiteral("workingDirectory"), *workingDirectory);
    object.insert(QStringLiteral("startedAt"), IsoDate::text(startedAt));
    if (endedAt)
        object.insert(QStringLiteral("endedAt"), IsoDate::text(*endedAt));
    if (exitCode)
        object.insert(QStringLiteral("exitCode"), *exitCode);
    object.insert(QStringLiteral("outputTail"), outputTail);
    object.insert(QStringLiteral("outputCharacterCount"), outputCharacterCount);
    object.insert(QStringLiteral("isInteractive"), isInteractive);
    if (outputSummary)
        object.insert(QStringLiteral("outputSummary"), outputSummary->toJson());
    if (commandStartSource)
        object.insert(QStringLiteral("commandStartSource"), rawValue(*commandStartSource));
    if (completionSource)
        object.insert(QStringLiteral("completionSource"), rawValue(*completionSource));
    if (executionContext)
        object.insert(QStringLiteral("executionContext"), executionContext->toJson());
    return object;
}

std::optional<TerminalCommandBlock> TerminalCommandBlock::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("a command block is not an object");
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    JsonRecordReader read(object, error);
    TerminalCommandBlock block;
    std::optional<qint64> exitCode;
    // The chain stops at the first read that fails, so later reads cannot replace the error it
    // reported. The exit code goes into a 64-bit local with the limits of qint32, so that the
    // narrowing below keeps its value.
    const bool ok = read.uuid(QStringLiteral("id"), block.id) && read.text(QStringLiteral("command"), block.command)
                    && read.optionalText(QStringLiteral("workingDirectory"), block.workingDirectory)
                    && read.date(QStringLiteral("startedAt"), block.startedAt)
                    && read.optionalDate(QStringLiteral("endedAt"), block.endedAt)
                    && read.optionalInteger(QStringLiteral("exitCode"), exitCode, std::numeric_limits<qint32>::min(),
                                            std::numeric_limits<qint32>::max())
                    && read.text(QStringLiteral("outputTail"), block.outputTail)
                    && read.integer(QStringLiteral("outputCharacterCount"), block.outputCharacterCount)
                    && read.boolean(QStringLiteral("isInteractive"), block.isInteractive)
                    && read.optionalChoice(QStringLiteral("commandStartSource"), block.commandStartSource)
                    && read.optionalChoice(QStringLiteral("completionSource"), block.completionSource);
    if (!ok)
        return std::nullopt;
    if (exitCode)
        block.exitCode = qint32(*exitCode);
    // note: summary-is-derived. The summary only restates the output; one that cannot be
    // read is dropped rather than costing the user the whole block.
    const QJsonValue summary = object.value(QStringLiteral("outputSummary"));
    // A missing key and an explicit null both mean no summary. The error pointer is not passed on,
    // so a dropped summary leaves no message behind while the block is still returned.
    if (!summary.isUndefined() && !summary.isNull())
        block.outputSummary = TerminalOutputSummary::fromJson(summary);
    const QJsonValue context = object.value(QStringLiteral("executionContext"));
    if (!context.isUndefined() && !context.isNull()) {
        // Here the error is passed on, because a context that is present but unreadable rejects
        // the whole block, unlike the summary above.
        block.executionContext = TerminalExecutionContext::fromJson(context, error);
        if (!block.executionContext)
            return std::nullopt;
    }
    return block;
}
