#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The ISO-8601 date form of the JSON stores: UTC with milliseconds ("2026-03-01T09:30:00.250Z").
// Reading accepts any ISO-8601 date-time with a zone, with or without fractions.
namespace IsoDate {

QString text(const QDateTime &time);
std::optional<QDateTime> fromText(const QString &text);

// The whole-second internet date-time some stores write ("2026-03-01T09:30:00Z"): UTC, the
// fraction dropped. Reading takes only that shape (a "Z" or a "+hh:mm" zone, no fraction).
QString secondsText(const QDateTime &time);
std::optional<QDateTime> fromSecondsText(const QString &text);

}  // namespace IsoDate
