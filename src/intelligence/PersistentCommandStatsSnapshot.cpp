/*
 * Makes, names and converts one day's command counts. dayKey gives the date text that tells one
 * day's snapshot from another's, fresh starts an empty one under it, and toJson and fromJson carry
 * it to and from the file.
 */
#include "intelligence/PersistentCommandStatsSnapshot.h"

#include "platform/JsonRecordReader.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

PersistentCommandStatsSnapshot PersistentCommandStatsSnapshot::fresh(const QString &dateKey)
{
    PersistentCommandStatsSnapshot snapshot;
    snapshot.dateKey = dateKey;
    return snapshot;
}

// The local zone decides the day: 23:30 UTC is already the next day at UTC+2.
QString PersistentCommandStatsSnapshot::dayKey(const QDateTime &time)
{
    // QDate is always Gregorian and its ISO form uses ASCII digits, independent of the locale.
    return time.toLocalTime().date().toString(Qt::ISODate);
}

QJsonObject PersistentCommandStatsSnapshot::toJson() const
{
    QStringList ids(countedCommandIDs.cbegin(), countedCommandIDs.cend());
    // A QSet has no fixed order; sorting makes equal snapshots give the same array.
    std::sort(ids.begin(), ids.end());
    QJsonObject object{{QStringLiteral("dateKey"), dateKey},
                       {QStringLiteral("commandCount"), commandCount},
                       {QStringLiteral("failureCount"), failureCount},
                       {QStringLiteral("countedCommandIDs"), QJsonArray::fromStringList(ids)}};
    if (longestDurationMilliseconds)
        object.insert(QStringLiteral("longestDurationMilliseconds"), *longestDurationMilliseconds);
    return object;
}

std::optional<PersistentCommandStatsSnapshot> PersistentCommandStatsSnapshot::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    JsonRecordReader read(object);
    PersistentCommandStatsSnapshot snapshot;
    QStringList ids;
    // One missing or mistyped required key rejects the whole snapshot, so partly read counts never
    // reach the caller.
    if (!read.text(QStringLiteral("dateKey"), snapshot.dateKey)
        || !read.integer(QStringLiteral("commandCount"), snapshot.commandCount)
        || !read.integer(QStringLiteral("failureCount"), snapshot.failureCount)
        || !read.optionalInteger(QStringLiteral("longestDurationMilliseconds"), snapshot.longestDurationMilliseconds)
        || !read.texts(QStringLiteral("countedCommandIDs"), ids))
        return std::nullopt;
    // An identifier listed twice in the file collapses to one here; `commandCount` is kept as
    // read.
    snapshot.countedCommandIDs = QSet<QString>(ids.cbegin(), ids.cend());
    return snapshot;
}
