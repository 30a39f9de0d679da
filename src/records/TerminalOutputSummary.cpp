/*
 * Turns the findings of one command's output into text for search and prompts, picks the line to
 * show first, and converts them to and from JSON. The same optional fields feed every method, but
 * the methods differ in what they count: some ask only whether a value is present, others whether
 * it has text besides white space. Kinds travel as their raw values, which fromJson turns back
 * into enumerators.
 */
#include "records/TerminalOutputSummary.h"

#include "platform/JsonRecordReader.h"

#include <QJsonArray>
#include <QStringList>

namespace {

QString kindTexts(const QList<TerminalOutputInsightKind> &kinds, const QString &separator)
{
    QStringList texts;
    for (const TerminalOutputInsightKind kind : kinds)
        texts << rawValue(kind);
    return texts.join(separator);
}

bool isBlank(const std::optional<QString> &value) { return !value || value->trimmed().isEmpty(); }

}  // namespace

bool TerminalOutputSummary::isEmpty() const
{
    // Presence decides here, not content: an errorLine of one blank makes the summary non-empty,
    // although primaryLine skips it and indicatesFailure ignores it.
    return insightKinds.isEmpty() && !errorLine && !warningLine && !url && !filePath && !commitHash && !stackTraceLine;
}

QString TerminalOutputSummary::searchableText() const
{
    // Absent values keep their slot, so a value's position tells its field: with only a URL set,
    // three line breaks stand before it and three after.
    const QStringList lines{kindTexts(insightKinds, QStringLiteral(" ")),
                            errorLine.value_or(QString()),
                            warningLine.value_or(QString()),
                            url.value_or(QString()),
                            filePath.value_or(QString()),
                            commitHash.value_or(QString()),
                            stackTraceLine.value_or(QString())};
    return lines.join(QLatin1Char('\n'));
}

QString TerminalOutputSummary::promptText() const
{
    QStringList lines;
    if (!insightKinds.isEmpty())
        lines << QStringLiteral("Output insight kinds: ") + kindTexts(insightKinds, QStringLiteral(", "));
    // A present empty value still gets its line, with the label alone.
    const auto add = [&lines](const char *label, const std::optional<QString> &value) {
        if (value)
            lines << QLatin1String(label) + *value;
    };
    add("Output error: ", errorLine);
    add("Output warning: ", warningLine);
    add("Output URL: ", url);
    add("Output path: ", filePath);
    add("Output commit: ", commitHash);
    add("Output stack: ", stackTraceLine);
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> TerminalOutputSummary::primaryLine() const
{
    // The list order is the priority, and pointers spare copying the optionals. With errorLine " "
    // and warningLine " disk low ", the result is "disk low".
    for (const std::optional<QString> *value : {&errorLine, &warningLine, &stackTraceLine, &filePath, &url, &commitHash}) {
        if (!isBlank(*value))
            return (*value)->trimmed();
    }
    return std::nullopt;
}

bool TerminalOutputSummary::indicatesFailure() const
{
    // A warning, whether as a kind or as a line, does not count as a failure.
    return insightKinds.contains(TerminalOutputInsightKind::error)
           || insightKinds.contains(TerminalOutputInsightKind::stackTrace) || !isBlank(errorLine)
           || !isBlank(stackTraceLine);
}

QJsonObject TerminalOutputSummary::toJson() const
{
    QJsonArray kinds;
    for (const TerminalOutputInsightKind kind : insightKinds)
        kinds.append(rawValue(kind));
    // The kinds go in even when the list is empty, because fromJson needs the key.
    QJsonObject object{{QStringLiteral("insightKinds"), kinds}};
    const auto add = [&object](const char *key, const std::optional<QString> &value) {
        // A present empty text is written as "", which keeps it distinct from an absent value,
        // whose key is left out.
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    add("errorLine", errorLine);
    add("warningLine", warningLine);
    add("url", url);
    add("filePath", filePath);
    add("commitHash", commitHash);
    add("stackTraceLine", stackTraceLine);
    return object;
}

std::optional<TerminalOutputSummary> TerminalOutputSummary::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("an output summary is not an object");
        return std::nullopt;
    }
    JsonRecordReader read(json.toObject(), error);
    TerminalOutputSummary summary;
    QStringList kindTexts;
    // The chain stops at the first field that fails, and the partly filled summary is then
    // dropped.
    const bool ok = read.texts(QStringLiteral("insightKinds"), kindTexts)
                    && read.optionalText(QStringLiteral("errorLine"), summary.errorLine)
                    && read.optionalText(QStringLiteral("warningLine"), summary.warningLine)
                    && read.optionalText(QStringLiteral("url"), summary.url)
                    && read.optionalText(QStringLiteral("filePath"), summary.filePath)
                    && read.optionalText(QStringLiteral("commitHash"), summary.commitHash)
                    && read.optionalText(QStringLiteral("stackTraceLine"), summary.stackTraceLine);
    if (!ok)
        return std::nullopt;
    // Kinds keep their stored order and duplicates. One unknown text rejects the whole record, not
    // just that kind.
    for (const QString &text : std::as_const(kindTexts)) {
        const std::optional<TerminalOutputInsightKind> kind = fromRawValue<TerminalOutputInsightKind>(text);
        if (!kind) {
            read.fail(QStringLiteral("insightKinds"), "a list of known insight kinds");
            return std::nullopt;
        }
        summary.insightKinds.append(*kind);
    }
    return summary;
}
