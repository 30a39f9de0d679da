/*
 * Makes a publishable copy of a command block, masks it and writes it as JSON. from() works out
 * the derived values once, so the snapshot does not follow later changes to the block. toJson()
 * writes the fields as they are, so masked() has to be called first, and its result used, where
 * masked output is wanted.
 */
#include "session/TerminalToolCommandBlockSnapshot.h"

#include "platform/JsonObjectWriter.h"
#include "text/RunbookSensitiveRedactor.h"

TerminalToolCommandBlockSnapshot TerminalToolCommandBlockSnapshot::from(const TerminalCommandBlock &block)
{
    const TerminalCommandRiskProfile risk = block.riskAssessment();
    // The values are matched to the struct's members by position, so a member added or moved there
    // must be added or moved here too.
    return {block.id,
            block.command,
            block.workingDirectory,
            block.startedAt,
            block.endedAt,
            block.exitCode,
            block.lifecycleState(),
            risk.level,
            risk.reasons,
            block.commandStartSource,
            block.completionSource,
            block.boundaryConfidence(),
            block.boundaryReasons(),
            block.durationMilliseconds(),
            block.outputTail,
            block.outputCharacterCount,
            block.outputSummary,
            block.isInteractive};
}

TerminalToolCommandBlockSnapshot TerminalToolCommandBlockSnapshot::masked() const
{
    TerminalToolCommandBlockSnapshot copy = *this;
    // Only texts are replaced. outputCharacterCount keeps the block's figure, even if masking
    // changes the length of the tail.
    copy.command = RunbookSensitiveRedactor::redact(command);
    copy.workingDirectory = RunbookSensitiveRedactor::redact(workingDirectory);
    copy.outputTail = RunbookSensitiveRedactor::redact(outputTail);
    if (copy.outputSummary) {
        TerminalOutputSummary &summary = *copy.outputSummary;
        // Pointers into the copy's summary let the loop rewrite the fields in place; a new text
        // field in the summary has to be listed here to be masked.
        for (std::optional<QString> *line : {&summary.errorLine, &summary.warningLine, &summary.url, &summary.filePath,
                                             &summary.commitHash, &summary.stackTraceLine})
            *line = RunbookSensitiveRedactor::redact(*line);
    }
    return copy;
}

QJsonObject TerminalToolCommandBlockSnapshot::toJson() const
{
    JsonObjectWriter json;
    json.add("id", id);
    json.add("command", command);
    json.add("workingDirectory", workingDirectory);
    json.add("startedAt", startedAt);
    json.add("endedAt", endedAt);
    json.add("exitCode", exitCode);
    json.add("commandLifecycleState", commandLifecycleState);
    json.add("commandRiskLevel", commandRiskLevel);
    json.add("commandRiskReasons", commandRiskReasons);
    json.add("commandStartSource", commandStartSource);
    json.add("completionSource", completionSource);
    json.add("commandBoundaryConfidence", commandBoundaryConfidence);
    json.add("commandBoundaryReasons", commandBoundaryReasons);
    json.add("durationMilliseconds", durationMilliseconds);
    json.add("outputTail", outputTail);
    json.add("outputCharacterCount", outputCharacterCount);
    // Without a summary the key is left out altogether.
    if (outputSummary)
        json.add("outputSummary", outputSummary->toJson());
    json.add("isInteractive", isInteractive);
    return json.object;
}
