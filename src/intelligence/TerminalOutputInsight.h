#pragma once

#include "records/TerminalOutputInsightKind.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// One finding in a command's output: its kind, the finding itself (a URL, path or hash, the
// first 180 characters of an error, warning or stack-trace line, or "JSON"/"YAML") and the
// trimmed output line it came from.
struct TerminalOutputInsight {
    TerminalOutputInsightKind kind = TerminalOutputInsightKind::error;
    QString value;
    QString line;

    // "<kind raw value>:<value>:<line>".
    QString id() const;

    // {"kind", "value", "line"}; all three are required when reading.
    QJsonObject toJson() const;
    static std::optional<TerminalOutputInsight> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool operator==(const TerminalOutputInsight &other) const = default;
};
