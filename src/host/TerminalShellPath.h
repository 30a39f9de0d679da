#pragma once

#include "preferences/ProfileShellKind.h"

#include <QString>

// Which program a local tab runs. A shell is looked up on PATH first, then in the places it
// is usually installed; when the wanted shell is nowhere, the tab runs the user's login
// shell, then /bin/bash, then /bin/sh, so a tab always gets a shell.
namespace TerminalShellPath {

// The shell of a profile's kind; `customPath` is read for the custom kind only (trimmed; a
// bare name is looked up on PATH).
QString resolve(ProfileShellKind kind, const QString &customPath = {});

// The user's login shell from the password database when it is an executable file, else
// /bin/bash, else /bin/sh.
QString loginShell();

}  // namespace TerminalShellPath
