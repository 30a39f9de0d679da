#pragma once

#include "records/TerminalCommandRiskLevel.h"
#include "records/TerminalCommandRiskReason.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

// The risk rating of one command line: its level and the reasons behind it, in the order
// the rules found them.
struct TerminalCommandRiskProfile {
    TerminalCommandRiskLevel level = TerminalCommandRiskLevel::unknown;
    QList<TerminalCommandRiskReason> reasons;

    // {"level": raw value, "reasons": [raw values]}.
    QJsonObject toJson() const;
    // Both keys are required; an unknown raw value fails the whole profile.
    static std::optional<TerminalCommandRiskProfile> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool operator==(const TerminalCommandRiskProfile &other) const = default;
};
