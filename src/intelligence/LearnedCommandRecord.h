#pragma once

#include "intelligence/LearnedCommandCategory.h"
#include "records/TerminalExecutionContext.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// One command the user runs again and again in one place (an execution context's scope):
// how often it ran, how often it worked, when it was seen, and the user's pin and dismissal.
struct LearnedCommandRecord {
    QString id;
    QString command;
    TerminalExecutionContext context;
    LearnedCommandCategory category = LearnedCommandCategory::custom;
    qint64 observationCount = 0;
    qint64 successCount = 0;
    qint64 failureCount = 0;
    QDateTime firstSeenAt;
    QDateTime lastSeenAt;
    std::optional<QDateTime> lastFailureAt;
    std::optional<QDateTime> lastExecutedAt;
    bool isPinned = false;
    bool isDismissed = false;

    // 64 lower-case hexadecimal digits: SHA-256 of the normalised command, U+001E and the
    // context's scope key. Stable across launches; a new place gives a new identifier.
    static QString makeID(const QString &normalizedCommand, const TerminalExecutionContext &context);

    // Offered for recall: not dismissed, seen at least 3 times with at least 2 successes.
    bool isRecommendable() const;
    double successRate() const;
    // "Learned N times · category · context summary".
    QString subtitle() const;
    // The command as lists, tips and questions show it: secrets masked, since a record learned
    // before the redactor knew its form of secret still holds one. Running it types `command`.
    QString shownCommand() const;
    // Recency, frequency, success and context terms; between 0.13 and 1.0 for observed records.
    double rankingScore(const QDateTime &now) const;

    // The file form: every key required except the two optional dates, all dates (the
    // context's too) in whole-second UTC form; an unknown category fails the record.
    QJsonObject toJson() const;
    static std::optional<LearnedCommandRecord> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool operator==(const LearnedCommandRecord &other) const = default;
};

// Command text as it is learned: CR LF made LF, white space and line breaks trimmed at both
// ends; nothing inside changes.
QString normalizedLearnedCommandText(const QString &command);
