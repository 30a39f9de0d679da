#pragma once

#include <QString>

#include <optional>

// The general clipboard as plain text, the way the diagnostic sheets use it.
namespace PlainTextPasteboard {

// Clears the clipboard, then sets the text.
void write(const QString &text);
// The clipboard's text; nothing when it holds none.
std::optional<QString> read();

}  // namespace PlainTextPasteboard
