#pragma once

#include <QString>

// Path texts as the session reads them.
namespace TerminalPathText {

// The last component of a path ("/bin/zsh/" gives "zsh"; "/" stays "/").
QString lastPathComponent(QString path);

// The form two directories are compared in: a leading "~" expanded, "." and repeated
// slashes removed, ".." resolved where possible, no trailing slash.
QString standardizedPath(const QString &path);

}  // namespace TerminalPathText
