#pragma once

#include "session/TerminalToolTabSnapshot.h"
#include "tunnel/SessionTunnelPreset.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The published picture of the workspace, "state.json": the application, the number of this
// picture, the selected tab and every tab (see TerminalToolTabSnapshot). Building it is cheap
// (main thread); encoding it does the masking and the diagnosis and may run on any thread.
struct TerminalToolState {
    qint64 schemaVersion = 1;
    QString app = QStringLiteral("Orvex");
    QString version;
    qint64 snapshotSequence = 0;
    QDateTime updatedAt;
    std::optional<QUuid> selectedTabID;
    QList<TerminalToolTabSnapshot> tabs;
    // The remembered tunnel configurations, in the workspace's order.
    QList<SessionTunnelPreset> sessionTunnelPresets;

    QJsonObject toJson() const;
    // Pretty-printed, keys sorted.
    QByteArray encoded() const;
};
