#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The key names outside tools may send ("enter", "ctrl-c", "up", ...) and the bytes each one
// types into a terminal. Names are trimmed, lower-cased and "_" read as "-", so "Ctrl_C" and
// " CTRL-C " are "ctrl-c".
namespace TerminalToolInput {

// The key's bytes; nothing for a name the table does not know.
std::optional<QByteArray> bytes(const QString &keyName);

// What an input request types, first that applies: the raw bytes when not empty; else the
// key's bytes when a key is named (nothing for an unknown key); else the text's UTF-8 bytes
// (an empty text gives zero bytes); else nothing.
std::optional<QByteArray> payload(const std::optional<QString> &text, const std::optional<QString> &key,
                                  const std::optional<QByteArray> &rawBytes);

}  // namespace TerminalToolInput
