/*
 * Turns the tool state into JSON text: each tab and tunnel preset becomes its own object in an
 * array, the fields are added through a JsonObjectWriter, and encoded() prints the finished object
 * with indentation.
 */
#include "automation/TerminalToolState.h"

#include "platform/JsonObjectWriter.h"

#include <QJsonDocument>

QJsonObject TerminalToolState::toJson() const
{
    QJsonArray tabList;
    for (const TerminalToolTabSnapshot &tab : tabs)
        tabList.append(tab.toJson());
    // QJsonObject keeps its keys sorted, so the order of these calls does not show in the text.
    JsonObjectWriter json;
    json.add("schemaVersion", schemaVersion);
    json.add("app", app);
    json.add("version", version);
    json.add("snapshotSequence", snapshotSequence);
    json.add("updatedAt", updatedAt);
    json.add("selectedTabID", selectedTabID);
    QJsonArray presets;
    for (const SessionTunnelPreset &preset : sessionTunnelPresets)
        presets.append(preset.jsonObject());
    json.add("sessionTunnelPresets", presets);
    json.add("tabs", tabList);
    return json.object;
}

QByteArray TerminalToolState::encoded() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Indented); }
