#pragma once

#include "intelligence/RunbookExportOptions.h"
#include "intelligence/RunbookReplayVariableOverrides.h"
#include "intelligence/RunbookReplayVariables.h"
#include "records/TerminalCommandBlock.h"

#include <QDateTime>
#include <QList>
#include <QString>

class RunbookTab;

// Turns the command blocks of one tab into a Markdown runbook (header, failure diagnostics,
// note, replay script, one section per command) and into a bash replay script; secrets are
// masked when asked. Pure functions of their arguments (and the clock for time stamps); no
// state. Labels come from the string table.
namespace RunbookMarkdownExporter {

// The runbook of `blocks` (in document order); the empty text when there are none.
QString markdown(const RunbookTab &tab, const QList<TerminalCommandBlock> &blocks,
                 const RunbookExportOptions &options, const QDateTime &now = QDateTime::currentDateTimeUtc());

// "tidewell-<tab title slug>-yyyyMMdd-HHmmss.md" in local time ("tidewell-runbook-..." when the
// title gives no slug).
QString suggestedFileName(const RunbookTab &tab, const QDateTime &now = QDateTime::currentDateTime());

// The localized status of a block: running, done, ok or "exit N".
QString statusText(const TerminalCommandBlock &block);

// The home and working directory the replay script stands for: the overrides (trimmed, with a
// leading ~ or ~user expanded), else the current user's home and the first absolute directory
// the blocks ran in.
RunbookReplayVariables replayVariables(const QList<TerminalCommandBlock> &blocks,
                                       const RunbookReplayVariableOverrides &overrides);

// A bash script that runs the blocks' commands again in order, starting with
// "set -euo pipefail"; the empty text when no block has a command. Parameterised scripts set
// RUNBOOK_HOME and RUNBOOK_WORKDIR (keeping values from the environment), change into the
// working directory, and stand the variables in for those paths where they occur as whole
// path components. Confirmed scripts ask before each step. Commands that ran over SSH are
// written as comments with a note naming the host, never run here.
QString replayScript(const QList<TerminalCommandBlock> &blocks, bool redactSensitiveData, bool parameterizeReplayScript,
                     bool confirmReplaySteps, const RunbookReplayVariableOverrides &overrides);

// Writes a runbook (or script) as UTF-8, atomically, readable by the user alone (0600).
bool writeFile(const QString &path, const QString &text, QString *error = nullptr);

}  // namespace RunbookMarkdownExporter
