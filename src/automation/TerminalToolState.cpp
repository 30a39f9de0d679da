#include "automation/TerminalToolState.h"

#include "platform/JsonObjectWriter.h"

#include <QJsonDocument>

QJsonObject TerminalToolState::toJson() const
{
    QJsonArray tabList;
    for (const TerminalToolTabSnapshot &tab : tabs)
        tabList.append(tab.toJson());
    JsonObjectWriter json;
    json.add("schemaVersion", schemaVersion);
    json.add("app", app);
    json.add("version", version);
    json.add("snapshotSequence", snapshotSequence);
    json.add("updatedAt", updatedAt);
    json.add("selectedTabID", selectedTabID);
    // Session tunnels are not part of this build, so there are no presets to publish.
    json.add("sessionTunnelPresets", QJsonArray());
    json.add("tabs", tabList);
    return json.object;
}

QByteArray TerminalToolState::encoded() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Indented); }
