// Reading lsof's field output: one field per line, a letter followed by its value.

#include "platform/HexDigit.h"
#include "platform/LineBreaks.h"
#include "sidebar/LocalServiceScanner.h"

#include <QCollator>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A decimal pid as lsof writes it: an optional sign, then digits only, in 32 bits.
std::optional<qint32> parsePid(QStringView value)
{
    QStringView digits = value;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-'))
        digits = digits.sliced(1);
    if (digits.isEmpty() || digits.size() > 10
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(number);
}

// The port at the end of a socket name ("127.0.0.1:8080", "[::1]:5173"); none for "*:*",
// a port 0 or one past 65535.
std::optional<qint64> endpointPort(const QString &name)
{
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    qsizetype end = colon + 1;
    while (end < name.size() && name.at(end).isDigit())
        ++end;
    const QStringView run = QStringView(name).sliced(colon + 1, end - colon - 1);
    if (run.isEmpty()
        || !std::all_of(run.begin(), run.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qlonglong port = run.toLongLong(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// lsof on Linux names a working directory it may not read "/proc/<pid>/cwd (readlink: …)":
// that is no directory of the process.
bool isUnreadableDirectoryName(const QString &name)
{
    static const QRegularExpression unreadable(QStringLiteral("^/proc/\\d+/cwd \\([a-z]+: .*\\)$"));
    return unreadable.match(name).hasMatch();
}

int hexDigit(QChar c) { return hexDigitValue(c.toLatin1()); }

bool isOctalDigit(QChar c) { return c >= u'0' && c <= u'7'; }

}  // namespace

QString LocalServiceScanner::unescapeField(QStringView value)
{
    QByteArray bytes;
    bytes.reserve(value.size());
    qsizetype i = 0;
    while (i < value.size()) {
        const QChar c = value.at(i);
        if (c != u'\\') {
            // A whole code point, so a surrogate pair stays one character.
            const qsizetype length = (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) ? 2 : 1;
            bytes += value.sliced(i, length).toUtf8();
            i += length;
            continue;
        }
        const QChar next = i + 1 < value.size() ? value.at(i + 1) : QChar();
        if ((next == u'x' || next == u'X') && i + 3 < value.size() && hexDigit(value.at(i + 2)) >= 0
            && hexDigit(value.at(i + 3)) >= 0) {
            bytes += char(hexDigit(value.at(i + 2)) * 16 + hexDigit(value.at(i + 3)));
            i += 4;
        } else if (isOctalDigit(next)) {
            int code = 0;
            qsizetype digits = 0;
            while (digits < 3 && i + 1 + digits < value.size() && isOctalDigit(value.at(i + 1 + digits))) {
                code = code * 8 + (value.at(i + 1 + digits).unicode() - u'0');
                ++digits;
            }
            bytes += char(code & 0xff);
            i += 1 + digits;
        } else if (next == u'\\') {
            // lsof writes a backslash of the name itself as two.
            bytes += '\\';
            i += 2;
        } else {
            bytes += '\\';
            i += 1;
        }
    }
    return QString::fromUtf8(bytes);
}

QList<LocalListeningPort> LocalServiceScanner::parseListeningPorts(const QString &output)
{
    QList<LocalListeningPort> entries;
    QSet<QString> seen;
    std::optional<qint32> pid;
    QString command;
    QString protocol = QStringLiteral("TCP");
    for (const QString &line : LineBreaks::split(output, Qt::SkipEmptyParts)) {
        const QChar letter = line.at(0);
        const QString value = line.mid(1);
        if (letter == u'p') {
            pid = parsePid(value);
            command.clear();
            protocol = QStringLiteral("TCP");
        } else if (letter == u'c') {
            command = unescapeField(value);
        } else if (letter == u'P') {
            protocol = value;
        } else if (letter == u'n' && pid) {
            const std::optional<qint64> port = endpointPort(value);
            if (!port)
                continue;
            LocalListeningPort entry;
            entry.pid = *pid;
            entry.command = command;
            entry.protocolName = protocol.isEmpty() ? QStringLiteral("TCP") : protocol;
            entry.endpoint = value;
            entry.port = *port;
            const QString key = entry.id();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            entries.append(entry);
        }
    }
    // By port; at one port by command (ignoring case, as the user's language sorts), and
    // one command's entries by pid. Entries equal under this order keep lsof's order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&collator](const LocalListeningPort &a, const LocalListeningPort &b) {
        if (a.port != b.port)
            return a.port < b.port;
        if (a.command == b.command)
            return a.pid < b.pid;
        return collator.compare(a.command, b.command) < 0;
    });
    return entries;
}

QHash<qint32, QString> LocalServiceScanner::parseWorkingDirectories(const QString &output)
{
    QHash<qint32, QString> directories;
    std::optional<qint32> pid;
    for (const QString &line : LineBreaks::split(output, Qt::SkipEmptyParts)) {
        const QChar letter = line.at(0);
        const QString value = line.mid(1);
        if (letter == u'p') {
            pid = parsePid(value);
        } else if (letter == u'n' && pid && !value.isEmpty()) {
            const QString directory = unescapeField(value);
            if (!isUnreadableDirectoryName(directory))
                directories.insert(*pid, directory);
        }
    }
    return directories;
}
