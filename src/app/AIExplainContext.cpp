/*
 * Turns a command block into plain text at one of three scopes: the command alone, the block with
 * its output flag set, or the block together with the other filtered ones. text() picks the form,
 * and every form passes through the redactor as its last step. filteredText() returns its text
 * before that step.
 */
#include "app/AIExplainContext.h"

#include "intelligence/CommandBlockDiagnostics.h"
#include "text/RunbookSensitiveRedactor.h"

#include <algorithm>

QString rawValue(AIExplainContextScope scope)
{
    switch (scope) {
    case AIExplainContextScope::commandOnly: return QStringLiteral("commandOnly");
    case AIExplainContextScope::currentBlock: return QStringLiteral("currentBlock");
    case AIExplainContextScope::currentFilter: return QStringLiteral("currentFilter");
    }
    return {};
}

template <>
QList<AIExplainContextScope> allCases<AIExplainContextScope>()
{
    return {AIExplainContextScope::commandOnly, AIExplainContextScope::currentBlock,
            AIExplainContextScope::currentFilter};
}

namespace AIExplainContext {

QString text(const TerminalCommandBlock &block, AIExplainContextScope scope,
             const QList<TerminalCommandBlock> &filteredBlocks)
{
    QString built;
    switch (scope) {
    case AIExplainContextScope::commandOnly: built = block.reportText(false); break;
    case AIExplainContextScope::currentBlock: built = block.reportText(true); break;
    case AIExplainContextScope::currentFilter: built = filteredText(block, filteredBlocks); break;
    }
    return RunbookSensitiveRedactor::redact(built);
}

// Joins the focused block, a diagnostics report if there is one, and the latest related blocks.
QString filteredText(const TerminalCommandBlock &focused, const QList<TerminalCommandBlock> &filteredBlocks)
{
    QStringList lines{QStringLiteral("Focused command block:"), focused.reportText(true)};
    // Reversing the list puts the newest block last, which the cut below relies on.
    const QList<TerminalCommandBlock> oldestFirst(filteredBlocks.crbegin(), filteredBlocks.crend());
    // Masking happens once, on the finished text.
    if (const std::optional<QString> report = CommandBlockDiagnostics::fromCommandBlocks(oldestFirst, false).reportText())
        lines << QString() << *report;
    QList<TerminalCommandBlock> related;
    for (const TerminalCommandBlock &block : oldestFirst) {
        // The focused block is already given in full at the top, so it is left out here, though
        // the report still covers it.
        if (block.id != focused.id)
            related.append(block);
    }
    if (!related.isEmpty()) {
        lines << QString() << QStringLiteral("Related filtered command blocks:");
        // Keeps the end of the list, the newest blocks. With 5 related blocks and a maximum of 3,
        // mid(2) gives the last three. With fewer than the maximum the difference is negative, and
        // max() raises it to 0.
        for (const TerminalCommandBlock &block : related.mid(std::max<qsizetype>(0, related.size() - maximumRelatedBlocks))) {
            lines << QString() << QStringLiteral("- Command: ") + block.command;
            if (block.workingDirectory)
                lines << QStringLiteral("  Directory: ") + *block.workingDirectory;
            lines << QStringLiteral("  Status: ") + block.statusText();
            lines << QStringLiteral("  Lifecycle state: ") + rawValue(block.lifecycleState());
            lines << QStringLiteral("  Risk level: ") + rawValue(block.riskAssessment().level);
            if (const std::optional<qint64> duration = block.durationMilliseconds())
                lines << QStringLiteral("  Duration: %1 ms").arg(*duration);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace AIExplainContext
