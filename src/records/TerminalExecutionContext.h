#pragma once

#include "records/TerminalExecutionContextConfidence.h"
#include "records/TerminalExecutionTargetKind.h"
#include "records/TerminalLaunchConfiguration.h"
#include "records/TerminalShellReportedContext.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// Where a command runs: the target (local shell or SSH profile), directory, user, host, port
// and shell, how sure the application is of them, and when that was learnt. A plain value,
// stored inside learned commands, shortcut macros and command blocks.
struct TerminalExecutionContext {
    TerminalExecutionTargetKind targetKind = TerminalExecutionTargetKind::local;
    std::optional<QUuid> targetID;
    QString targetName;
    QString targetFingerprint;
    std::optional<QString> workingDirectory;
    std::optional<QString> user;
    std::optional<qint64> uid;
    std::optional<QString> host;
    std::optional<qint64> port;
    std::optional<QString> shell;
    TerminalExecutionContextConfidence confidence = TerminalExecutionContextConfidence::inferred;
    QDateTime capturedAt;

    static inline const QString localSystemFingerprint = QStringLiteral("local:system");

    // The fields trimmed; absent when absent or blank. The shell name is the lower-cased last
    // path component ("/usr/bin/ZSH" gives "zsh").
    std::optional<QString> normalizedWorkingDirectory() const;
    std::optional<QString> normalizedUser() const;
    std::optional<QString> normalizedShellName() const;
    // The trimmed target name, else the trimmed host, else the localized kind label.
    QString displayTargetName() const;
    // One line for the interface: kind, target, directory and user joined with " · ".
    QString summaryText() const;
    // The identity of the place, for learned commands: kind, target, directory, user and shell
    // joined with U+001F; host, port, uid, confidence and capture time never enter it.
    QString scopeKey() const;

    // The context of a tab: its launch target, the directory and shell name the tab knows,
    // and the shell's own report where it gave one (which makes the context observed).
    static TerminalExecutionContext fromLaunch(const TerminalLaunchConfiguration &launch,
                                               const std::optional<QString> &currentDirectory,
                                               const std::optional<QString> &shellName,
                                               const std::optional<TerminalShellReportedContext> &report,
                                               const QDateTime &capturedAt);
    // The identity of an SSH target that survives renaming: id, user, host and port of the
    // cleaned profile joined with "|".
    static QString sshTargetFingerprint(const SSHConnectionProfile &profile);

    // Whether this context's target is the target of a launch configuration.
    bool matchesLaunchTarget(const TerminalLaunchConfiguration &launch) const;
    // Whether a shell's report agrees with this context's user and directory.
    bool matchesReportedContext(const TerminalShellReportedContext &report) const;

    QJsonObject toJson() const;
    // Reads the JSON form; a missing required key, a value of the wrong type or an unknown raw
    // value gives nothing, and `error` says why.
    static std::optional<TerminalExecutionContext> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool operator==(const TerminalExecutionContext &other) const = default;
};

size_t qHash(const TerminalExecutionContext &context, size_t seed = 0);
