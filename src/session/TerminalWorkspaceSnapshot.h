#pragma once

#include "platform/RawValue.h"
#include "preferences/TerminalProfile.h"
#include "ssh/SSHConnectionProfile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The saved set of open tabs: what each tab runs (a local shell with its directory and
// profile, or an ssh connection with its whole profile) and which tab was selected. Output,
// history and titles are not part of it.
struct TerminalWorkspaceSnapshot {
    // One saved tab.
    struct Tab {
        enum class Kind { local, ssh };

        Kind kind = Kind::local;
        std::optional<QString> localDirectory;
        std::optional<SSHConnectionProfile> sshProfile;
        std::optional<TerminalProfile> localProfile;

        // A local tab; the profile is stored cleaned.
        static Tab local(const std::optional<QString> &directory, const std::optional<TerminalProfile> &profile);
        // An ssh tab with the cleaned profile.
        static Tab ssh(const SSHConnectionProfile &profile);

        // Absent values are left out. Dates inside the profiles are whole-second ISO-8601 text.
        QJsonObject toJson() const;
        // "kind" is required; the other keys may be missing or null.
        static std::optional<Tab> fromJson(const QJsonValue &json, QString *error = nullptr);

        bool operator==(const Tab &) const = default;
    };

    static constexpr int currentSchemaVersion = 1;

    int schemaVersion = currentSchemaVersion;
    QString appVersion;
    QDateTime savedAt;
    int selectedIndex = 0;
    QList<Tab> tabs;

    QJsonObject toJson() const;
    // All five keys are required; keys not named here are ignored.
    static std::optional<TerminalWorkspaceSnapshot> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool operator==(const TerminalWorkspaceSnapshot &) const = default;
};

QString rawValue(TerminalWorkspaceSnapshot::Tab::Kind value);
template <>
QList<TerminalWorkspaceSnapshot::Tab::Kind> allCases<TerminalWorkspaceSnapshot::Tab::Kind>();
