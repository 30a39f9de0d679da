/*
 * Turns a preset into its stored JSON object and back. Both directions must agree on keys and
 * value forms, because reading requires every field that writing produces.
 */
#include "tunnel/SessionTunnelPreset.h"

#include "platform/IsoDate.h"
#include "platform/JsonRecordReader.h"
#include "platform/PlainCoder.h"

QJsonObject SessionTunnelPreset::jsonObject() const
{
    // Renaming a key here and in fromJson makes presets stored under the old name unreadable.
    return {
        {QStringLiteral("id"), PlainCoder::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("targetHost"), targetHost},
        {QStringLiteral("targetPort"), targetPort},
        {QStringLiteral("localPort"), localPort},
        {QStringLiteral("lastUsedAt"), IsoDate::secondsText(lastUsedAt)},
        {QStringLiteral("useCount"), useCount},
    };
}

std::optional<SessionTunnelPreset> SessionTunnelPreset::fromJson(const QJsonObject &object)
{
    SessionTunnelPreset preset;
    JsonRecordReader reader(object);
    // Reading stops at the first field that fails and leaves the later ones at their defaults, so
    // the preset is handed out only when the whole chain succeeded.
    const bool read = reader.uuid(QStringLiteral("id"), preset.id) && reader.text(QStringLiteral("name"), preset.name)
        && reader.text(QStringLiteral("targetHost"), preset.targetHost)
        && reader.integer(QStringLiteral("targetPort"), preset.targetPort)
        && reader.integer(QStringLiteral("localPort"), preset.localPort)
        && reader.date(QStringLiteral("lastUsedAt"), preset.lastUsedAt, JsonRecordReader::DateForm::wholeSecondIsoText)
        && reader.integer(QStringLiteral("useCount"), preset.useCount);
    if (!read)
        return std::nullopt;
    return preset;
}
