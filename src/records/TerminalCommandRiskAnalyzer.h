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
// The commands of a normalized line as the rules read them, joined by " ; ": their words as the
// shell hands them over (quotes and backslashes removed, variables read as unset, rm's options
// together: 'rm' -r -f "$DIR/" reads "rm -rf /"); wrappers in front of a command (env, nice, nohup, time, command, timeout, watch, xargs; sudo and doas keep
// their name) with their options and assignments, and the global options of git, kubectl,
// docker and terraform, are left out: "sudo -u ops git -C repo reset --hard" reads
// "sudo git reset --hard".
QString plainCommands(const QString &normalized);
// The normalized line (or its plain commands) copies with dd onto a device: /dev/null is none.
bool copiesOntoDevice(const QString &normalized);
// The rating of a command line; total (an empty text is unknown with unknownEffects).
TerminalCommandRiskProfile analyze(const QString &command);

}  // namespace TerminalCommandRiskAnalyzer
