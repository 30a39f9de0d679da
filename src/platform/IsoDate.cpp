/*
 * Converts between QDateTime and two ISO-8601 text forms, with milliseconds and with whole
 * seconds. Both directions normalise to UTC, and text that cannot be read gives nothing.
 */
#include "platform/IsoDate.h"

#include <QRegularExpression>

namespace IsoDate {

QString text(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

std::optional<QDateTime> fromText(const QString &text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A text without a zone would be read as local time: not a stored form.
    if (!time.isValid() || time.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return time.toUTC();
}

QString secondsText(const QDateTime &time) { return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")); }

std::optional<QDateTime> fromSecondsText(const QString &text)
{
    // Checks the layout alone: "2026-02-30T10:00:00Z" passes here and is refused by `isValid`
    // below.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2})$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    // "2026-03-01T11:30:00+02:00" comes back as 09:30 UTC.
    return time.toUTC();
}

}  // namespace IsoDate
