#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One rule that makes a submitted command line ask before it runs: a built-in rule (named by
// a localization key) or one of the user's own (shown as written).
struct SafetyDangerousCommandRule {
    std::optional<QString> nameKey;
    std::optional<QString> displayName;
    // Decides on the submitted line as typed; each rule normalizes it as it needs.
    std::function<bool(const QString &)> matches;

    // The seven built-in rules, in the order they are tried.
    static const QList<SafetyDangerousCommandRule> &builtInRules();
    // The first of them that matches the line, which is read once for all seven.
    static std::optional<SafetyDangerousCommandRule> firstBuiltInMatch(const QString &line);
    // The name the confirmation shows.
    QString localizedName() const;
};
