#pragma once

#include "platform/RawValue.h"

// The verdict of a failure diagnosis: how severe, what kind, how sure, and what raised its
// priority score. Outside the application each case travels as its snake-case raw text.

// How severe the diagnosis of a tab's failures is.
enum class CommandDiagnosticSeverity { none, failed, repeated, critical };
QString rawValue(CommandDiagnosticSeverity value);
template <>
QList<CommandDiagnosticSeverity> allCases<CommandDiagnosticSeverity>();

// What kind of failure the latest one is.
enum class CommandDiagnosticCategory {
    none,
    portConflict,
    permission,
    missingFile,
    missingCommand,
    git,
    repeated,
    generic,
    connection,
};
QString rawValue(CommandDiagnosticCategory value);
template <>
QList<CommandDiagnosticCategory> allCases<CommandDiagnosticCategory>();

// How sure the category is.
enum class CommandDiagnosticConfidence { none, low, medium, high };
QString rawValue(CommandDiagnosticConfidence value);
template <>
QList<CommandDiagnosticConfidence> allCases<CommandDiagnosticConfidence>();

// One term that raised a diagnosis's priority score; lists keep this order.
// The confidence factors carry "category" in their names, as their raw texts do.
enum class CommandDiagnosticPriorityFactor {
    failedCommand,
    failedSeverity,
    repeatedSeverity,
    criticalSeverity,
    portConflictCategory,
    permissionCategory,
    missingFileCategory,
    missingCommandCategory,
    gitCategory,
    repeatedCategory,
    genericCategory,
    lowConfidenceCategory,
    mediumConfidenceCategory,
    highConfidenceCategory,
    multipleFailures,
    repeatedFailureCount,
    connectionCategory,
};
QString rawValue(CommandDiagnosticPriorityFactor value);
template <>
QList<CommandDiagnosticPriorityFactor> allCases<CommandDiagnosticPriorityFactor>();
