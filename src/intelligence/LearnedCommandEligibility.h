#pragma once

#include "records/TerminalCommandBlock.h"

#include <QString>

// Whether a finished command block may be learned at all: complete, single-line, reliably
// bounded, not interactive, free of secrets, not dangerous and not a shell movement.
namespace LearnedCommandEligibility {

bool isEligible(const TerminalCommandBlock &block);
// The text assigns a value to a secret-looking name ("API_KEY=", "token =").
bool containsSecretAssignment(const QString &command);
// The text only moves the shell, opens a nested session or clears the screen.
bool isShellControlCommand(const QString &command);

}  // namespace LearnedCommandEligibility
