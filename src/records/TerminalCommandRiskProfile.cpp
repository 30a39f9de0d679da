/*
 * Converts a risk profile to a JSON object and back, using the raw texts of level and reasons, and
 * keeping the order of the reasons.
 */
#include "records/TerminalCommandRiskProfile.h"

#include "platform/JsonRecordReader.h"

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
    // A value that is no object becomes an empty one here, so it fails below for its missing keys.
    JsonRecordReader read(json.toObject(), error);
    TerminalCommandRiskProfile profile;
    QStringList reasonTexts;
    if (!read.choice(QStringLiteral("level"), profile.level) || !read.texts(QStringLiteral("reasons"), reasonTexts))
        return std::nullopt;
    for (const QString &text : std::as_const(reasonTexts)) {
        const std::optional<TerminalCommandRiskReason> reason = fromRawValue<TerminalCommandRiskReason>(text);
        if (!reason) {
            // One unknown reason rejects the profile, so a rating is not read back with part of
            // its grounds gone.
            read.fail(QStringLiteral("reasons"), "a list of known risk reasons");
            return std::nullopt;
        }
        profile.reasons.append(*reason);
    }
    return profile;
}
