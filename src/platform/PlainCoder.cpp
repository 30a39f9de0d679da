#include "platform/PlainCoder.h"

#include "platform/HexDigit.h"

#include <cmath>

namespace PlainCoder {
namespace {

// 2001-01-01 00:00:00 UTC, in milliseconds since 1970. Profiles are decoded on workers, so the
// coder keeps no objects of its own that the exit could destroy under them.
constexpr qint64 referenceMSecsSinceEpoch = 978307200000;

bool hasUuidShape(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t character = text.at(index).unicode();
        const bool hyphenPlace = index == 8 || index == 13 || index == 18 || index == 23;
        if (hyphenPlace ? character != u'-' : (character > 0x7f || hexDigitValue(char(character)) < 0))
            return false;
    }
    return true;
}

}  // namespace

QString uuidText(const QUuid &uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> uuidFromText(const QString &text)
{
    if (!hasUuidShape(text))
        return std::nullopt;
    return QUuid::fromString(text);
}

double referenceSeconds(const QDateTime &time)
{
    return static_cast<double>(time.toMSecsSinceEpoch() - referenceMSecsSinceEpoch) / 1000.0;
}

std::optional<QDateTime> dateFromReferenceSeconds(double seconds)
{
    // About ±290 million years in milliseconds fit a qint64; keep well inside that.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e14)
        return std::nullopt;
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(
        referenceMSecsSinceEpoch + static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

}  // namespace PlainCoder
