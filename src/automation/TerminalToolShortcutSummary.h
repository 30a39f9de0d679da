#pragma once

#include "shortcuts/TerminalShortcut.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One recorded shortcut as a shortcut listing shows it to a tool, with whether the asking
// client could play it now.
struct TerminalToolShortcutSummary {
    QString id;
    QString title;
    qint64 eventCount = 0;
    qint64 durationMilliseconds = 0;
    bool hasProtectedInput = false;
    bool canPlay = false;
    QDateTime createdAt;
    QDateTime updatedAt;

    static TerminalToolShortcutSummary from(const TerminalShortcut &shortcut, bool canPlay);
    QJsonObject toJson() const;

    bool operator==(const TerminalToolShortcutSummary &) const = default;
};
