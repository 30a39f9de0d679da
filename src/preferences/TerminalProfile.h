#pragma once

#include "preferences/ProfileShellKind.h"
#include "preferences/PromptStyle.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// A local shell profile: which shell a local tab starts, its prompt preset, extra environment,
// startup commands and starting folder. A plain value; every holder keeps its own copy, and
// every user of it works on the copy that `normalized` returns.
struct TerminalProfile {
    QUuid id = QUuid::createUuid();
    QString name;
    ProfileShellKind shell = ProfileShellKind::login;
    QString customShellPath;
    PromptStyle promptStyle = PromptStyle::system;
    QString customPrompt;
    QMap<QString, QString> environment;
    QStringList startupCommands;
    QString workingDirectory;
    bool isDefault = false;
    bool isFavorite = false;
    qint64 sortIndex = 0;

    // The trimmed name, or the localized "profile.untitled" when that is empty.
    QString displayName() const;
    // The cleaned copy: texts trimmed, unusable environment entries and blank startup
    // commands dropped. Environment entries holding a NUL character are dropped too: no
    // process environment can carry them.
    TerminalProfile normalized() const;
    // Whether the cleaned profile asks for nothing beyond a plain login shell.
    bool usesDefaultLaunchSettings() const;

    // The JSON form: an object with all twelve keys, the id in upper-case text.
    QJsonObject toJson() const;
    // Reads the JSON form. Absent or null keys take their defaults and unknown keys are
    // ignored; a value of the wrong type, an id that is no UUID text or an unknown shell or
    // prompt raw value makes the record unreadable: the result is empty and `error` says why.
    static std::optional<TerminalProfile> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool operator==(const TerminalProfile &other) const = default;
};
