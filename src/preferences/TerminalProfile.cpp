/*
 * Cleans a shell profile and converts it to and from JSON. The cleaning in normalized() is the
 * base for judging whether a profile needs special launch settings, but the JSON functions carry
 * the fields as they stand. A caller that wants clean data therefore normalizes before writing and
 * after reading, as the profile store does. Reading is all or nothing: one bad field rejects the
 * whole record.
 */
#include "preferences/TerminalProfile.h"

#include "platform/JsonRecordReader.h"
#include "platform/L10n.h"
#include "platform/PlainCoder.h"
#include "preferences/ProfileText.h"

#include <QJsonArray>

namespace {

bool holdsNul(const QString &text) { return text.contains(QChar(u'\0')); }

}  // namespace

QString TerminalProfile::displayName() const
{
    // The fallback label is worked out on each call and never stored, so an unnamed profile keeps
    // its empty name.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? L10n::string(QStringLiteral("profile.untitled")) : trimmed;
}

TerminalProfile TerminalProfile::normalized() const
{
    // Starting from a full copy carries the id, shell, prompt style, flags and sort index over
    // unchanged; only the texts and the two collections are redone.
    TerminalProfile clean = *this;
    clean.name = name.trimmed();
    clean.customShellPath = customShellPath.trimmed();
    clean.customPrompt = customPrompt.trimmed();
    clean.workingDirectory = workingDirectory.trimmed();

    clean.environment.clear();
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        // An '=' in a key would end the variable's name too early in the environment's NAME=value
        // form. Values are kept untrimmed, since blanks in them can matter. If trimming makes two
        // keys equal, the one later in the map's order wins, because insert replaces the earlier
        // value.
        const QString key = ProfileText::trimmedHorizontally(it.key());
        if (key.isEmpty() || key.contains(QLatin1Char('=')) || holdsNul(key) || holdsNul(it.value()))
            continue;
        clean.environment.insert(key, it.value());
    }

    clean.startupCommands.clear();
    // Order and repeats are kept; only blank commands go.
    for (const QString &command : startupCommands) {
        const QString trimmed = ProfileText::trimmedHorizontally(command);
        if (!trimmed.isEmpty())
            clean.startupCommands.append(trimmed);
    }
    return clean;
}

bool TerminalProfile::usesDefaultLaunchSettings() const
{
    // Judging the cleaned copy means that an environment of unusable entries alone, or a folder of
    // blanks, still counts as default. The custom shell path and custom prompt are not looked at:
    // the shell and prompt style decide.
    const TerminalProfile clean = normalized();
    return clean.shell == ProfileShellKind::login && clean.promptStyle == PromptStyle::system
           && clean.environment.isEmpty() && clean.startupCommands.isEmpty() && clean.workingDirectory.isEmpty();
}

QJsonObject TerminalProfile::toJson() const
{
    QJsonObject environmentObject;
    for (auto it = environment.begin(); it != environment.end(); ++it)
        environmentObject.insert(it.key(), it.value());
    return QJsonObject{
        {QStringLiteral("id"), PlainCoder::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("shell"), rawValue(shell)},
        {QStringLiteral("customShellPath"), customShellPath},
        {QStringLiteral("promptStyle"), rawValue(promptStyle)},
        {QStringLiteral("customPrompt"), customPrompt},
        {QStringLiteral("environment"), environmentObject},
        {QStringLiteral("startupCommands"), QJsonArray::fromStringList(startupCommands)},
        {QStringLiteral("workingDirectory"), workingDirectory},
        {QStringLiteral("isDefault"), isDefault},
        {QStringLiteral("isFavorite"), isFavorite},
        {QStringLiteral("sortIndex"), sortIndex},
    };
}

std::optional<TerminalProfile> TerminalProfile::fromJson(const QJsonValue &json, QString *error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("a profile is not a JSON object");
        return std::nullopt;
    }
    // Absent and null both mean "use the default".
    JsonRecordReader read(json.toObject(), error);
    // The fields start at their member defaults, and the id at a new random one, so a record
    // without an id gets a different id each time it is read.
    TerminalProfile profile;
    // The chain stops at the first field that fails, and the half-filled profile is then dropped.
    const bool ok = read.optionalUuid(QStringLiteral("id"), profile.id)
                    && read.optionalText(QStringLiteral("name"), profile.name)
                    && read.optionalChoice(QStringLiteral("shell"), profile.shell)
                    && read.optionalText(QStringLiteral("customShellPath"), profile.customShellPath)
                    && read.optionalChoice(QStringLiteral("promptStyle"), profile.promptStyle)
                    && read.optionalText(QStringLiteral("customPrompt"), profile.customPrompt)
                    && read.optionalTextMap(QStringLiteral("environment"), profile.environment)
                    && read.optionalTexts(QStringLiteral("startupCommands"), profile.startupCommands)
                    && read.optionalText(QStringLiteral("workingDirectory"), profile.workingDirectory)
                    && read.optionalBoolean(QStringLiteral("isDefault"), profile.isDefault)
                    && read.optionalBoolean(QStringLiteral("isFavorite"), profile.isFavorite)
                    && read.optionalInteger(QStringLiteral("sortIndex"), profile.sortIndex);
    if (!ok)
        return std::nullopt;
    return profile;
}
