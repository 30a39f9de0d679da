#pragma once

#include "records/TerminalCommandRiskProfile.h"

#include <QString>

// Rates a command line by its likely effect from the text alone: fixed substring and
// first-word lists over a normal form and over its commands' words as the shell reads them; no
// file system, nothing is run.
// Safe to call from any thread.
namespace TerminalCommandRiskAnalyzer {

// Lower-cased, every run of white space one blank, trimmed: the form every rule reads.
QString normalizedCommand(const QString &command);
// The rating of a command line; total (an empty text is unknown with unknownEffects).
TerminalCommandRiskProfile analyze(const QString &command);

}  // namespace TerminalCommandRiskAnalyzer
