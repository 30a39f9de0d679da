/*
 * Works out the display texts of a tunnel from plain values: the session line, transferred bytes
 * and uptime. The functions keep no state between calls and take the current time as an argument,
 * so the caller decides when a text is renewed. Numbers of bytes follow the system locale, while
 * the uptime has a fixed form.
 */
#include "tunnel/SessionTunnelTexts.h"

#include "platform/L10n.h"
#include "records/TerminalExecutionContext.h"

#include <QLocale>

#include <cmath>

namespace SessionTunnelTexts {

QString sessionDescription(const QString &tabTitle, const TerminalExecutionContext &context)
{
    const QString user = context.normalizedUser().value_or(L10n::string(QStringLiteral("session_tunnel.unknown_user")));
    // A host of blanks only counts as missing, as an absent one does.
    const QString trimmedHost = context.host.value_or(QString()).trimmed();
    const QString host = trimmedHost.isEmpty() ? context.displayTargetName() : trimmedHost;
    return tabTitle + QStringLiteral(" \u00B7 ") + user + u'@' + host;
}

QString byteCount(qint64 bytes)
{
    // Adaptive precision: no fraction in KB, one in MB, two in GB, as far as it shows.
    static const char *const units[] = {"KB", "MB", "GB"};
    double value = std::max<double>(0, double(bytes)) / 1024.0;
    int unit = 0;
    while (unit < 2 && value >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    // The unit's index doubles as its number of decimals: 1572864 bytes are 1536 KB, then 1.5 MB
    // at index 1.
    const int decimals = unit;
    if (unit == 0 && bytes > 0 && value < 1.0)
        value = 1.0;  // a few bytes still read as 1 KB, never 0
    QString number = QLocale::system().toString(value, 'f', decimals);
    // Only fractions are trimmed ("2.0" becomes "2"); without this check "10" KB would lose its
    // zero.
    if (decimals > 0) {
        const QString point = QLocale::system().decimalPoint();
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(point.size());
    }
    return number + u' ' + QLatin1String(units[unit]);
}

QString uptime(const std::optional<QDateTime> &startedAt, const QDateTime &now)
{
    if (!startedAt)
        return QStringLiteral("\u2014");
    // A clock set back after the start would give negative seconds.
    const qint64 seconds = std::max<qint64>(0, startedAt->secsTo(now));
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return two(hours) + u':' + two(minutes) + u':' + two(rest);
    return two(minutes) + u':' + two(rest);
}

}  // namespace SessionTunnelTexts
