#pragma once

#include "intelligence/CommandBlockDiagnostics.h"
#include "text/RunbookMarkdownText.h"

// The failure-diagnostics part of the runbook header: the diagnosis, its repeated failure,
// the next inspection and the suggested action, as field lines. Texts are written as the
// diagnostics hold them (masked when they were built with masking).
namespace RunbookMarkdownDiagnostics {

void append(RunbookMarkdownText::Lines &lines, const CommandBlockDiagnostics &diagnostics);

}  // namespace RunbookMarkdownDiagnostics
