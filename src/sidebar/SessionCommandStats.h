#pragma once

#include "intelligence/RepeatedFailureDiagnostic.h"
#include "records/TerminalCommandBlock.h"

#include <QList>
#include <QStringList>

#include <optional>

// The task panel's summary of the commands all open tabs hold right now, with the number of
// local listening ports: counts, the longest finished run, the latest and the repeated
// failure (secrets masked), and the achievements these earn. Made afresh whenever the panel
// is drawn; never stored.
struct SessionCommandStats {
    qint64 commandCount = 0;
    qint64 failureCount = 0;
    qint64 runningCount = 0;
    qint64 portCount = 0;
    std::optional<qint64> longestDurationMilliseconds;
    std::optional<QString> recentFailureDiagnostic;
    std::optional<RepeatedFailureDiagnostic> repeatedFailureDiagnostic;

    // The blocks in the panel's order: every tab in tab order, each tab's blocks oldest first.
    static SessionCommandStats fromCommandBlocks(const QList<TerminalCommandBlock> &blocks, qint64 portCount);
    // The localized badges earned, in a fixed order: ten commands, a clean run, a service
    // online, a long runner.
    QStringList achievements() const;
};
