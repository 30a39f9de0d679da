#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The ISO-8601 date form of the JSON stores: UTC with milliseconds ("2026-03-01T09:30:00.250Z").
// Reading accepts any ISO-8601 date-time with a zone, with or without fractions.
namespace IsoDate {

QString text(const QDateTime &time);
std::optional<QDateTime> fromText(const QString &text);

}  // namespace IsoDate
