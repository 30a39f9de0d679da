#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The editable text forms of a profile's environment and startup commands, as the profile
// editor shows them, and the trimming rules the profile's cleaning shares with them.
//
// Line breaks: CR, LF and CR LF all end a line, so text pasted from any system reads line by
// line. Environment values that a plain KEY=VALUE line cannot carry (a line break, blanks at
// the end, a leading double quote) are written as a JSON string literal, KEY="a\nb", and read
// back from that form, so opening and saving a profile never changes its environment. A NUL
// character can reach no process environment: lines holding one are dropped.
namespace ProfileText {

// Removes spaces, tabs and the other Unicode space separators from both ends; line breaks stay.
QString trimmedHorizontally(const QString &text);

// Splits at CR, LF and CR LF, dropping empty pieces.
QStringList splitLines(const QString &text);

// One KEY=VALUE line per entry, sorted by key (code point order), joined by line feeds.
QString makeEnvironmentText(const QMap<QString, QString> &environment);
// Reads KEY=VALUE lines: blank lines, lines without "=" and lines with an empty key are
// dropped; a later line replaces an earlier one of the same key. The value is everything after
// the first "=", unchanged, unless it is a whole JSON string literal, which is decoded.
QMap<QString, QString> parseEnvironmentText(const QString &text);

// The commands joined by line feeds.
QString makeStartupText(const QStringList &commands);
// The non-empty lines of the text, unchanged.
QStringList parseStartupText(const QString &text);

}  // namespace ProfileText
