#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <optional>

// One calendar day's command counts: how many commands finished that day, how many failed,
// the longest run, and which blocks were counted (so none is counted twice).
struct PersistentCommandStatsSnapshot {
    QString dateKey;
    qint64 commandCount = 0;
    qint64 failureCount = 0;
    std::optional<qint64> longestDurationMilliseconds;
    // Upper-case hyphenated block identifiers.
    QSet<QString> countedCommandIDs;

    // Nothing counted yet on that day.
    static PersistentCommandStatsSnapshot fresh(const QString &dateKey);
    // "yyyy-MM-dd" of the moment in the local time zone, Gregorian with ASCII digits whatever
    // the user's calendar and language.
    static QString dayKey(const QDateTime &time);

    // The file form; the duration key is left out while absent.
    QJsonObject toJson() const;
    // "dateKey", "commandCount", "failureCount" and "countedCommandIDs" are required with
    // their types; a missing or null duration reads as absent; other keys are ignored.
    static std::optional<PersistentCommandStatsSnapshot> fromJson(const QJsonValue &json);

    bool operator==(const PersistentCommandStatsSnapshot &other) const = default;
};
