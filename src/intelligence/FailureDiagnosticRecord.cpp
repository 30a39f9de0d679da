#include "intelligence/FailureDiagnosticRecord.h"

#include "intelligence/CommandBlockDiagnostics.h"
#include "text/RunbookSensitiveRedactor.h"

std::optional<FailureDiagnosticRecord> FailureDiagnosticRecord::fromCommandBlock(const TerminalCommandBlock &block,
                                                                               bool redact)
{
    const std::optional<QString> line = CommandBlockDiagnostics::failureDiagnosticLine(block);
    if (!line)
        return std::nullopt;
    FailureDiagnosticRecord record;
    record.commandID = block.id;
    record.workingDirectory = CommandBlockDiagnostics::cleanedOptionalText(block.workingDirectory, redact);
    record.diagnostic = redact ? RunbookSensitiveRedactor::redact(*line) : *line;
    record.fingerprint = CommandBlockDiagnostics::failureFingerprint(record.diagnostic);
    if (const auto tailLine = CommandBlockDiagnostics::locateOutputTailLine(block.outputTail, *line, redact)) {
        record.outputTailLineNumber = tailLine->number;
        record.outputTailLineText = tailLine->text;
    }
    return record;
}
