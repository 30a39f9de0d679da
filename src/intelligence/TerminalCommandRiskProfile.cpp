/*
 * Converts a risk profile to JSON and back, with the level and each reason stored as raw values.
 * Reading is all or nothing: a wrong type or an unknown value in either field rejects the whole
 * profile, so no reason is dropped silently.
 */
#include "intelligence/TerminalCommandRiskProfile.h"

#include <QJsonArray>

QJsonObject TerminalCommandRiskProfile::toJson() const
{
    QJsonArray reasonTexts;
    for (const TerminalCommandRiskReason reason : reasons)
        reasonTexts.append(rawValue(reason));
    return {{QStringLiteral("level"), rawValue(level)}, {QStringLiteral("reasons"), reasonTexts}};
}

std::optional<TerminalCommandRiskProfile> TerminalCommandRiskProfile::fromJson(const QJsonValue &json, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<TerminalCommandRiskProfile> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QJsonObject object = json.toObject();
    // Qt's toObject() and toString() give empty results for other types, so these conversions may
    // run before the isObject() test.
    const std::optional<TerminalCommandRiskLevel> level =
        fromRawValue<TerminalCommandRiskLevel>(object.value(QStringLiteral("level")).toString());
    if (!json.isObject() || !level)
        return fail(QStringLiteral("\"level\" is not a known risk level"));
    const QJsonValue reasonValues = object.value(QStringLiteral("reasons"));
    // A missing key fails here as well, while an empty array is accepted.
    if (!reasonValues.isArray())
        return fail(QStringLiteral("\"reasons\" is not an array"));
    TerminalCommandRiskProfile profile{*level, {}};
    for (const QJsonValue &value : reasonValues.toArray()) {
        const std::optional<TerminalCommandRiskReason> reason = fromRawValue<TerminalCommandRiskReason>(value.toString());
        if (!value.isString() || !reason)
            return fail(QStringLiteral("\"reasons\" holds an unknown risk reason"));
        profile.reasons.append(*reason);
    }
    return profile;
}
