/*
 * Gives a quick path its short title and carries it to and from JSON. Reading is all or nothing: a
 * value that is not an object, or a field that cannot be read, yields no record at all.
 */
#include "intelligence/TerminalQuickPathRecord.h"

#include "platform/IsoDate.h"
#include "platform/JsonRecordReader.h"
#include "records/TerminalWorkingDirectory.h"

#include <QDir>
#include <QStringList>

QString TerminalQuickPathRecord::displayName() const
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return path;
    // The tilde is expanded before splitting, so "~" is titled with the home folder's own name.
    // "/home/ana/Downloads/" splits into home, ana and Downloads, giving "ana / Downloads".
    const QStringList components =
        QDir::cleanPath(TerminalWorkingDirectory::expandingTilde(trimmed)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The root "/" has no components, so the path itself serves as the title.
    if (components.isEmpty())
        return path;
    const QString &name = components.last();
    static const QStringList withParent{QStringLiteral("desktop"), QStringLiteral("documents"),
                                        QStringLiteral("downloads"), QStringLiteral("library")};
    // The size check guards the parent lookup: "/Downloads" has no parent and stays "Downloads".
    if (components.size() > 1 && withParent.contains(name.toLower()))
        return components.at(components.size() - 2) + QStringLiteral(" / ") + name;
    return name;
}

QJsonObject TerminalQuickPathRecord::toJson() const
{
    return {{QStringLiteral("path"), path},
            {QStringLiteral("lastVisitedAt"), IsoDate::secondsText(lastVisitedAt)},
            {QStringLiteral("visitCount"), visitCount}};
}

std::optional<TerminalQuickPathRecord> TerminalQuickPathRecord::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("a quick path is not an object");
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    JsonRecordReader read(object, error);
    TerminalQuickPathRecord record;
    constexpr auto wholeSeconds = JsonRecordReader::DateForm::wholeSecondIsoText;
    // Reading stops at the first field that fails, and the partly filled record is dropped.
    if (!read.text(QStringLiteral("path"), record.path)
        || !read.date(QStringLiteral("lastVisitedAt"), record.lastVisitedAt, wholeSeconds)
        || !read.integer(QStringLiteral("visitCount"), record.visitCount))
        return std::nullopt;
    return record;
}
