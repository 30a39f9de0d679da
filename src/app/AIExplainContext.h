#pragma once

#include "platform/RawValue.h"
#include "records/TerminalCommandBlock.h"

#include <QList>
#include <QString>

// How much surrounds a command block in the text that describes it to an AI provider: the
// block's report alone, with its output tail, or with the blocks of the inspector's filter.
enum class AIExplainContextScope { commandOnly, currentBlock, currentFilter };

QString rawValue(AIExplainContextScope scope);

template <>
QList<AIExplainContextScope> allCases<AIExplainContextScope>();

// The plain text that describes a command block to an AI provider, built anew for every
// explain request or copy. It always leaves the application masked by the sensitive-text
// redactor, whatever the inspector's own redaction switch says for output copies.
namespace AIExplainContext {

constexpr qsizetype maximumRelatedBlocks = 6;

// `filteredBlocks` are the inspector's filtered blocks of the selected tab, newest first.
QString text(const TerminalCommandBlock &block, AIExplainContextScope scope,
             const QList<TerminalCommandBlock> &filteredBlocks);
// The unmasked text of the currentFilter scope: the focused block in full, the diagnostics of
// the filtered blocks, then the last six other filtered blocks, oldest first, in short.
QString filteredText(const TerminalCommandBlock &focused, const QList<TerminalCommandBlock> &filteredBlocks);

}  // namespace AIExplainContext
