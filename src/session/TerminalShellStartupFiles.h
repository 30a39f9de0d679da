#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

// The user's own startup files of the shells a local tab may run (bash, zsh and fish), with
// their modification times: a shell started before one of them changed does not have the
// change (a new alias, a new PATH).
namespace TerminalShellStartupFiles {

// Path -> modification time; an invalid time for a file that does not exist.
using Snapshot = QMap<QString, QDateTime>;

// The files as they are now, found from the home folder and ZDOTDIR / XDG_CONFIG_HOME.
Snapshot snapshot();

}  // namespace TerminalShellStartupFiles
