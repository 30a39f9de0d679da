/*
 * Converts a profile's environment and startup commands to editable text and back. On writing,
 * needsQuoting picks the values a plain line would alter and quoted turns them into JSON literals;
 * on reading, each line is trimmed, cut at its first "=" and passed through unquoted. The two
 * directions depend on each other: a change to the trimming or decoding rules needs a matching
 * change in needsQuoting.
 */
#include "preferences/ProfileText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace ProfileText {
namespace {

bool isHorizontalSpace(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

bool holdsNul(const QString &text) { return text.contains(QChar(u'\0')); }

bool needsQuoting(const QString &value)
{
    // The call to back() below needs a non-empty string, and "KEY=" already reads back as an empty
    // value.
    if (value.isEmpty())
        return false;
    // Blanks at the end would be lost when the line is trimmed; blanks at the start survive
    // because they follow the "=".
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))
           || value.startsWith(QLatin1Char('"')) || isHorizontalSpace(value.back());
}

QString quoted(const QString &value)
{
    // A one-element array is the simplest way to have Qt write exactly one string literal.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cutting the first and last byte takes the array's brackets off, so ["a"] becomes "a" with
    // its quotes.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The decoded string when the whole value is one JSON string literal.
std::optional<QString> unquoted(const QString &value)
{
    // The size check stops a lone quote from counting as both the opening and the closing one.
    if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"')))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + value.toUtf8() + QByteArray("]"), &error);
    // Text such as "a","b" begins and ends with a quote but parses as two elements, so it stays
    // plain text.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1
        || !document.array().first().isString())
        return std::nullopt;
    return document.array().first().toString();
}

}  // namespace

QString trimmedHorizontally(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QStringList splitLines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak, Qt::SkipEmptyParts);
}

QString makeEnvironmentText(const QMap<QString, QString> &environment)
{
    // QMap orders QString keys by UTF-16 code unit, which differs from code point order only
    // for characters beyond the basic plane; sort explicitly to keep the documented order.
    QStringList keys = environment.keys();
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        // U+10000 starts with the code unit D800, which sorts before U+FFFD; comparing whole code
        // points puts it after.
        const QList<uint> left = a.toUcs4();
        const QList<uint> right = b.toUcs4();
        return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
    });
    QStringList lines;
    for (const QString &key : keys) {
        const QString &value = environment[key];
        lines.append(key + QLatin1Char('=') + (needsQuoting(value) ? quoted(value) : value));
    }
    return lines.join(QLatin1Char('\n'));
}

QMap<QString, QString> parseEnvironmentText(const QString &text)
{
    QMap<QString, QString> environment;
    for (const QString &rawLine : splitLines(text)) {
        const QString line = trimmedHorizontally(rawLine);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = trimmedHorizontally(line.left(equals));
        // Only the first "=" separates, so "A=b=c" gives the key A and the value "b=c".
        QString value = line.mid(equals + 1);
        if (const std::optional<QString> decoded = unquoted(value))
            value = *decoded;
        // Checked after decoding, because an escape in a JSON literal can produce a NUL that the
        // raw line did not show.
        if (key.isEmpty() || holdsNul(key) || holdsNul(value))
            continue;
        environment.insert(key, value);
    }
    return environment;
}

QString makeStartupText(const QStringList &commands) { return commands.join(QLatin1Char('\n')); }

QStringList parseStartupText(const QString &text) { return splitLines(text); }

}  // namespace ProfileText
