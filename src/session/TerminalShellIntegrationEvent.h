#pragma once

#include "records/TerminalShellReportedContext.h"

#include <QString>

// One shell-integration report found in a tab's output.
struct TerminalShellIntegrationEvent {
    enum class Kind { commandStarted, commandFinished, shellDetected, executionContext };

    Kind kind = Kind::commandStarted;
    // The command text of `commandStarted`, or the shell name of `shellDetected`.
    QString text;
    // The exit status of `commandFinished`.
    qint32 exitStatus = 0;
    // The report of `executionContext`.
    TerminalShellReportedContext context;

    static TerminalShellIntegrationEvent commandStarted(const QString &command)
    {
        return {Kind::commandStarted, command, 0, {}};
    }
    static TerminalShellIntegrationEvent commandFinished(qint32 status) { return {Kind::commandFinished, {}, status, {}}; }
    static TerminalShellIntegrationEvent shellDetected(const QString &shell)
    {
        return {Kind::shellDetected, shell, 0, {}};
    }
    static TerminalShellIntegrationEvent executionContext(const TerminalShellReportedContext &context)
    {
        return {Kind::executionContext, {}, 0, context};
    }

    // Same case and equal value; fields the case does not use play no part.
    bool operator==(const TerminalShellIntegrationEvent &other) const;
};
