#pragma once

#include "records/TerminalOutputInsightKind.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The compact findings of one command's output that a command block keeps: the kinds found
// and the first error, warning and stack-trace lines, URL, file path and commit hash.
struct TerminalOutputSummary {
    QList<TerminalOutputInsightKind> insightKinds;
    std::optional<QString> errorLine;
    std::optional<QString> warningLine;
    std::optional<QString> url;
    std::optional<QString> filePath;
    std::optional<QString> commitHash;
    std::optional<QString> stackTraceLine;

    // No kinds and none of the six values (a present empty text counts as present).
    bool isEmpty() const;
    // Seven lines for the command search: the kinds' raw values joined by blanks, then the six
    // values, each absent one an empty line.
    QString searchableText() const;
    // One labelled line per present value ("Output error: ..."), for prompts, copies and the
    // block report; empty when nothing is present.
    QString promptText() const;
    // The line that best names the problem: the first of the error, warning and stack-trace
    // lines, path, URL and hash that is not blank, trimmed.
    std::optional<QString> primaryLine() const;
    // Whether the output shows an error: an error or stack-trace kind, or a non-blank error or
    // stack-trace line.
    bool indicatesFailure() const;

    // The field names as keys; absent values are left out; "insightKinds" is required.
    QJsonObject toJson() const;
    static std::optional<TerminalOutputSummary> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool operator==(const TerminalOutputSummary &other) const = default;
};
