#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// The plain coder form of the JSON values kept in the user defaults ("terminal.localProfiles.v1",
// "ssh.connectionProfiles.v1"): identifiers as upper-case UUID text, points in time as a number of
// seconds since 2001-01-01 00:00:00 UTC, compact output.
namespace PlainCoder {

// The 36-character hyphenated text of a UUID with upper-case letters.
QString uuidText(const QUuid &uuid);
// Reads 36-character hyphenated UUID text in either letter case; braces or any other shape
// give nothing.
std::optional<QUuid> uuidFromText(const QString &text);

// Seconds since 2001-01-01 00:00:00 UTC, with fractions.
double referenceSeconds(const QDateTime &time);
// The point in time of a count of seconds since 2001-01-01 00:00:00 UTC; nothing for a
// number that is not finite or lies outside the years QDateTime can hold.
std::optional<QDateTime> dateFromReferenceSeconds(double seconds);

}  // namespace PlainCoder
