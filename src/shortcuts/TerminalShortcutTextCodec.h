#pragma once

#include <QByteArray>
#include <QString>

// The readable single-line text form of a shortcut step's bytes: printable text stays as it
// is and control bytes become backslash escapes ("\r", "\e", "\x03"), so people can read and
// change recorded input in the JSON editor or an external editor.
//
//   encode("ls\r")   -> "ls\\r" (the four characters l, s, backslash, r)
//   decode("\\x41")  -> "A"
//
// Both directions never fail: text that is not a recognised escape is taken as text.
namespace TerminalShortcutTextCodec {

QString encode(const QByteArray &bytes);
QByteArray decode(const QString &text);

}  // namespace TerminalShortcutTextCodec
