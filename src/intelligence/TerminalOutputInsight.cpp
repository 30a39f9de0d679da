/*
 * Builds an insight's identifier and converts the insight to and from JSON, where a failed read
 * yields no insight.
 */
#include "intelligence/TerminalOutputInsight.h"

#include "platform/JsonRecordReader.h"

// A value such as a URL holds colons itself, so the id can be compared but not split back into its
// parts.
QString TerminalOutputInsight::id() const
{
    return rawValue(kind) + QLatin1Char(':') + value + QLatin1Char(':') + line;
}

QJsonObject TerminalOutputInsight::toJson() const
{
    return {{QStringLiteral("kind"), rawValue(kind)}, {QStringLiteral("value"), value}, {QStringLiteral("line"), line}};
}

std::optional<TerminalOutputInsight> TerminalOutputInsight::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("an output insight is not an object");
        return std::nullopt;
    }
    JsonRecordReader read(json.toObject(), error);
    TerminalOutputInsight insight;
    // The first field that fails ends the reading.
    if (!read.choice(QStringLiteral("kind"), insight.kind) || !read.text(QStringLiteral("value"), insight.value)
        || !read.text(QStringLiteral("line"), insight.line))
        return std::nullopt;
    return insight;
}
