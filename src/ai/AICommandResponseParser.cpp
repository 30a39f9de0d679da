/*
 * Reads suggestions out of a free-form reply in three steps: extractJSONObject() cuts away
 * surrounding text, decodeCandidates() checks the structure strictly, and parse() filters the
 * commands leniently. A malformed entry rejects the whole reply, while a well-formed but unusable
 * command is merely skipped. A successful result holds at least one suggestion, which callers rely
 * on.
 */
#include "ai/AICommandResponseParser.h"

#include "platform/L10n.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextBoundaryFinder>

namespace AICommandResponseParser {
namespace {

struct Candidate {
    QString command;
    std::optional<QString> explanation;
};

// The candidates of the reply; nothing when a required key is missing or has another type.
std::optional<QList<Candidate>> decodeCandidates(const QString &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue candidates = document.object().value(QStringLiteral("candidates"));
    if (!candidates.isArray())
        return std::nullopt;
    QList<Candidate> decoded;
    for (const QJsonValue &value : candidates.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue command = object.value(QStringLiteral("command"));
        const QJsonValue explanation = object.value(QStringLiteral("explanation"));
        if (!command.isString())
            return std::nullopt;
        // An explanation may be missing or null, but a number or object in its place rejects the
        // reply.
        if (!explanation.isUndefined() && !explanation.isNull() && !explanation.isString())
            return std::nullopt;
        decoded.append({command.toString(), explanation.isString() ? std::optional(explanation.toString()) : std::nullopt});
    }
    return decoded;
}

// The first `count` user-perceived characters.
QString leadingGraphemes(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype taken = 0;
    qsizetype position = 0;
    while (taken < count) {
        // The finder returns -1 once past the end. For "ab" and a count of 3 it gives 1, 2, then
        // -1, and the whole text is returned. Cutting at these boundaries never splits a surrogate
        // pair or a combined character.
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        position = next;
        ++taken;
    }
    return text.left(position);
}

}  // namespace

QString extractJSONObject(const QString &reply)
{
    const QString trimmed = reply.trimmed();
    const qsizetype open = trimmed.indexOf(QLatin1Char('{'));
    const qsizetype close = trimmed.lastIndexOf(QLatin1Char('}'));
    // For `ok {"a":1} end` the braces are at 3 and 9, so 7 characters are taken. A "}" that comes
    // before the first "{" fails the test and leaves the text whole.
    if (open >= 0 && close >= open)
        return trimmed.mid(open, close - open + 1);
    return trimmed;
}

std::optional<QList<AICommandSuggestion>> parse(const QString &reply, AICommandAssistantError *error)
{
    const auto invalid = [error] {
        if (error)
            *error = AICommandAssistantError::invalidSuggestions;
        return std::nullopt;
    };
    const std::optional<QList<Candidate>> candidates = decodeCandidates(extractJSONObject(reply));
    if (!candidates)
        return invalid();
    QList<AICommandSuggestion> suggestions;
    QSet<QString> seen;
    for (const Candidate &candidate : *candidates) {
        // Trimming comes first, so a trailing line break does not disqualify a command and copies
        // differing only in outer spaces count as repeats.
        const QString command = candidate.command.trimmed();
        if (command.isEmpty() || command.contains(QLatin1Char('\n')) || command.contains(QLatin1Char('\r')))
            continue;
        if (seen.contains(command))
            continue;
        seen.insert(command);
        const QString explanation = candidate.explanation.value_or(QString()).trimmed();
        suggestions.append(AICommandSuggestion::make(
            command, explanation.isEmpty() ? L10n::string(QStringLiteral("ai_command.explanation_fallback"))
                                           : leadingGraphemes(explanation, maximumExplanationCharacters)));
    }
    if (suggestions.isEmpty())
        return invalid();
    // The limit applies after filtering, so skipped entries do not use up a place.
    return suggestions.mid(0, maximumSuggestions);
}

}  // namespace AICommandResponseParser
