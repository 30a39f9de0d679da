#pragma once

#include "intelligence/TerminalOutputInsight.h"
#include "records/TerminalOutputSummary.h"

#include <QList>
#include <QString>

#include <optional>

// Picks out of a command's output what someone hunting for a problem looks at first: error
// lines (an error word, or a failure phrase such as "command not found"), warning and
// stack-trace lines, URLs, file paths, commit hashes, and whether the whole output
// is one JSON document or YAML. Pure functions of the text; the compiled patterns are shared
// read-only, so every operation may run on any thread. At most three findings of each kind
// are kept, so the cost is one pass over the lines.
namespace TerminalOutputInsightAnalyzer {

// The findings in the order found (at most three of each kind).
QList<TerminalOutputInsight> insights(const QString &text);
// The kinds found and the first finding of each kind; nothing when nothing was found.
std::optional<TerminalOutputSummary> summarize(const QString &text);
// The findings as text for copies and AI prompts: the pretty JSON (when the output is one JSON
// document), then per kind a "kind:" line and one "- value" line per finding. Empty when
// nothing was found.
QString insightText(const QString &text);
// The output written again as indented JSON with sorted keys, when it is one JSON document.
std::optional<QString> formattedJSON(const QString &text);

}  // namespace TerminalOutputInsightAnalyzer
