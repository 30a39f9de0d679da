#pragma once

#include <QString>

// Puts the command-line and MCP client (a Ruby program the application carries) where a shell
// finds it: "orvex" in ~/.local/bin. Only the user installs it (the tools settings); the
// application never installs, updates or removes it on its own, and it never touches the
// user's search path.
namespace TidewellCLIInstaller {

QString binFolderPath();
QString installPath();
// The tool folder the client works through.
QString toolsFolderPath();
// A regular file at the install path that the user may execute.
bool isInstalled();
// The client's text with this application's version in its MCP answer; built once.
const QString &scriptText();
// Creates the folder (and its parents; the umask decides its mode), writes the text over
// whatever is at the install path so a reader sees the old file or the whole new one, and
// makes it 0755. False (and why) when a step failed; the steps before it stay done.
bool install(QString *error = nullptr);

}  // namespace TidewellCLIInstaller
