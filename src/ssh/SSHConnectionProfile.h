#pragma once

#include "ssh/SSHJumpHost.h"
#include "ssh/SSHPortForward.h"
#include "ssh/SSHProfileHealthSummary.h"
#include "ssh/SSHSafetyConfirmationPolicy.h"
#include "ssh/TerminalEnvironmentKind.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One saved SSH connection: the target, the jump hosts on the way, port forwards, the
// user's own OpenSSH option lines, commands typed after login, keep-alive, reuse and
// reconnect settings, bookkeeping, environment label and safety policy. A plain value: code
// that turns it into a connection, a text or a decision works on `normalized()`.
struct SSHConnectionProfile {
    QUuid id = QUuid::createUuid();
    QString name;
    QString host;
    QString user;  // empty: none
    qint64 port = 22;
    QStringList identityFiles;
    QList<SSHJumpHost> jumpHosts;
    QList<SSHPortForward> portForwards;
    QStringList extraOptions;  // OpenSSH option lines for the target
    QStringList startupCommands;
    bool keepAliveEnabled = true;
    qint64 keepAliveIntervalSeconds = 30;
    qint64 keepAliveCountMax = 6;
    bool connectionReuseEnabled = true;
    qint64 connectionReusePersistMinutes = 10;
    bool automaticReconnectEnabled = true;
    qint64 automaticReconnectAttempts = 3;
    qint64 automaticReconnectDelaySeconds = 3;
    bool remoteShellIntegrationEnabled = true;
    bool isFavorite = false;
    std::optional<QDateTime> lastConnectedAt;
    qint64 connectionOpenCount = 0;
    TerminalEnvironmentKind environment = TerminalEnvironmentKind::development;
    // A profile made for production should follow defaultSafetyPolicy(production).
    SSHSafetyConfirmationPolicy safetyPolicy = SSHSafetyConfirmationPolicy::inherit;
    QString groupName;
    QStringList tags;

    bool operator==(const SSHConnectionProfile &) const = default;

    // The values each number may take; the cleaned copy holds it to them.
    struct NumberRange {
        qint64 minimum;
        qint64 maximum;
        constexpr bool contains(qint64 value) const { return value >= minimum && value <= maximum; }
    };
    static constexpr NumberRange portRange{1, 65535};
    static constexpr NumberRange keepAliveIntervalRange{5, 3600};
    static constexpr NumberRange keepAliveCountRange{1, 20};
    static constexpr NumberRange connectionReusePersistRange{1, 1440};
    static constexpr NumberRange automaticReconnectAttemptsRange{0, 20};
    static constexpr NumberRange automaticReconnectDelayRange{1, 120};

    // The policy a profile gets when none is given: production asks, the others inherit.
    static SSHSafetyConfirmationPolicy defaultSafetyPolicy(TerminalEnvironmentKind environment);

    // The cleaned copy: texts trimmed, numbers clamped, unusable entries dropped.
    SSHConnectionProfile normalized() const;
    // Entries trimmed, empty ones dropped, order kept.
    static QStringList normalizedEntries(const QStringList &entries);
    // normalizedEntries, later duplicates dropped, in the order given: ssh offers the keys in
    // this order, and a server that allows few attempts refuses the login after the first ones
    // (a leading tilde stays).
    static QStringList normalizedIdentityFiles(const QStringList &files);
    // Trimmed, "#" removed at both ends, empty and case-insensitive duplicates dropped,
    // sorted case-insensitively for the user's locale.
    static QStringList normalizedTags(const QStringList &tags);

    // Every key is written except lastConnectedAt while there is none.
    QJsonObject toJson() const;
    // Every key is optional (absent or null takes its default); a value of the wrong type,
    // a malformed UUID or an unknown raw value gives nothing and names the key in `failedKey`.
    static std::optional<SSHConnectionProfile> fromJson(const QJsonValue &value, QString *failedKey = nullptr);

    // Texts shown for the profile.
    QString destination() const;
    QString displayName() const;
    QString groupDisplayName() const;
    // "This computer -> " the jump hosts " -> " user@host, each with its port unless that is 22.
    QString routeSummary() const;
    std::optional<QString> recentSummary() const;
    // Where the profile's generated OpenSSH configuration lives ("<ID>.conf").
    QString configFilePath() const;
    QStringList capabilityLines() const;
    QString capabilitySummary() const;

    // Search: every word of the search text, ignoring case, is part of one of the searchable
    // texts, and the profile carries the selected tag.
    QStringList searchableTexts() const;
    bool matches(const QString &searchText, const std::optional<QString> &selectedTag = std::nullopt) const;
    // The same in two steps, for lists that search the same profiles again and again: the
    // searchable texts in lower case, one a line (made once per profile), and the check of
    // the words of a search text against them.
    QString searchHaystack() const;
    static QStringList searchWords(const QString &searchText);
    static bool containsWords(const QString &haystack, const QStringList &words);
    // Whether one of the tags, cleaned, is `tag` ignoring case.
    bool carriesTag(const QString &tag) const;

    // Forwards of the cleaned profile and what the sidebar shows and copies of them.
    QList<SSHPortForward> normalizedPortForwards() const;
    QString portForwardSummary() const;
    QList<SSHPortForwardAccessEntry> portForwardAccessEntries() const;
    QString portForwardCopyText() const;

    // Health, for the sidebar's badges: the security warnings of the cleaned extra options,
    // and the preflight issues of the profile as stored (these look at the file system).
    QList<SSHProfileSecurityWarningKind> securityWarnings() const;
    QList<SSHProfilePreflightIssue> preflightIssues() const;
    SSHProfileHealthSummary healthSummary() const;
};
