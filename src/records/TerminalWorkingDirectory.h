#pragma once

#include <QString>

#include <optional>

// Turns a directory text a user or a shell gave into the path of an existing directory.
namespace TerminalWorkingDirectory {

// The text trimmed of white space and line breaks, a leading tilde expanded, when that names an
// existing directory (a link to one counts); nothing for no text, a blank, a missing path or a
// file. The path is neither standardised nor resolved.
std::optional<QString> existingDirectory(const std::optional<QString> &path);

// A leading "~" or "~name" (up to the first "/") replaced by that user's home folder; any other
// text, and "~name" of an unknown user, is returned unchanged.
QString expandingTilde(const QString &path);

}  // namespace TerminalWorkingDirectory
