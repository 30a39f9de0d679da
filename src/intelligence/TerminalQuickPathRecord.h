#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// One directory the user has worked in: its path (the record's identity), when it was last
// visited and how often.
struct TerminalQuickPathRecord {
    QString path;
    QDateTime lastVisitedAt;
    qint64 visitCount = 1;

    // The short title: the last path component, with its parent for the Desktop, Documents,
    // Downloads and Library folders ("ana / Downloads").
    QString displayName() const;

    // {"lastVisitedAt": whole-second date, "path", "visitCount"}; all three required.
    QJsonObject toJson() const;
    static std::optional<TerminalQuickPathRecord> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool operator==(const TerminalQuickPathRecord &other) const = default;
};
