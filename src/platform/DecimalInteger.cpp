/*
 * Checks the characters itself and leaves only the range to Qt, whose own conversion would also
 * accept surrounding blanks.
 */
#include "platform/DecimalInteger.h"

namespace DecimalInteger {

std::optional<qint64> parse(QStringView text)
{
    const QStringView digits = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar character : digits) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // The sign is included, so -9223372036854775808 parses while 9223372036854775808 gives
    // nullopt.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

}  // namespace DecimalInteger
