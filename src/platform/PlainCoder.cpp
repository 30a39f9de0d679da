#include "platform/PlainCoder.h"

#include <QRegularExpression>

#include <cmath>

namespace PlainCoder {
namespace {

const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

}  // namespace

QString uuidText(const QUuid &uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> uuidFromText(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

double referenceSeconds(const QDateTime &time)
{
    return static_cast<double>(referenceDate().msecsTo(time)) / 1000.0;
}

std::optional<QDateTime> dateFromReferenceSeconds(double seconds)
{
    // About ±290 million years in milliseconds fit a qint64; keep well inside that.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e14)
        return std::nullopt;
    const QDateTime time = referenceDate().addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

}  // namespace PlainCoder
