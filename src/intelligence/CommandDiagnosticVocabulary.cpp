#include "intelligence/CommandDiagnosticVocabulary.h"

QString rawValue(CommandDiagnosticSeverity value)
{
    using E = CommandDiagnosticSeverity;
    switch (value) {
    case E::none: return QStringLiteral("none");
    case E::failed: return QStringLiteral("failed");
    case E::repeated: return QStringLiteral("repeated");
    case E::critical: return QStringLiteral("critical");
    }
    return {};
}

template <>
QList<CommandDiagnosticSeverity> allCases<CommandDiagnosticSeverity>()
{
    using E = CommandDiagnosticSeverity;
    return {E::none, E::failed, E::repeated, E::critical};
}

QString rawValue(CommandDiagnosticCategory value)
{
    using E = CommandDiagnosticCategory;
    switch (value) {
    case E::none: return QStringLiteral("none");
    case E::portConflict: return QStringLiteral("port_conflict");
    case E::permission: return QStringLiteral("permission");
    case E::missingFile: return QStringLiteral("missing_file");
    case E::missingCommand: return QStringLiteral("missing_command");
    case E::git: return QStringLiteral("git");
    case E::repeated: return QStringLiteral("repeated");
    case E::generic: return QStringLiteral("generic");
    case E::connection: return QStringLiteral("connection");
    }
    return {};
}

template <>
QList<CommandDiagnosticCategory> allCases<CommandDiagnosticCategory>()
{
    using E = CommandDiagnosticCategory;
    return {E::none, E::portConflict, E::permission, E::missingFile, E::missingCommand, E::git, E::repeated,
            E::generic, E::connection};
}

QString rawValue(CommandDiagnosticConfidence value)
{
    using E = CommandDiagnosticConfidence;
    switch (value) {
    case E::none: return QStringLiteral("none");
    case E::low: return QStringLiteral("low");
    case E::medium: return QStringLiteral("medium");
    case E::high: return QStringLiteral("high");
    }
    return {};
}

template <>
QList<CommandDiagnosticConfidence> allCases<CommandDiagnosticConfidence>()
{
    using E = CommandDiagnosticConfidence;
    return {E::none, E::low, E::medium, E::high};
}

QString rawValue(CommandDiagnosticPriorityFactor value)
{
    using E = CommandDiagnosticPriorityFactor;
    switch (value) {
    case E::failedCommand: return QStringLiteral("failed_command");
    case E::failedSeverity: return QStringLiteral("failed_severity");
    case E::repeatedSeverity: return QStringLiteral("repeated_severity");
    case E::criticalSeverity: return QStringLiteral("critical_severity");
    case E::portConflictCategory: return QStringLiteral("port_conflict_category");
    case E::permissionCategory: return QStringLiteral("permission_category");
    case E::missingFileCategory: return QStringLiteral("missing_file_category");
    case E::missingCommandCategory: return QStringLiteral("missing_command_category");
    case E::gitCategory: return QStringLiteral("git_category");
    case E::repeatedCategory: return QStringLiteral("repeated_category");
    case E::genericCategory: return QStringLiteral("generic_category");
    case E::lowConfidenceCategory: return QStringLiteral("low_confidence_category");
    case E::mediumConfidenceCategory: return QStringLiteral("medium_confidence_category");
    case E::highConfidenceCategory: return QStringLiteral("high_confidence_category");
    case E::multipleFailures: return QStringLiteral("multiple_failures");
    case E::repeatedFailureCount: return QStringLiteral("repeated_failure_count");
    case E::connectionCategory: return QStringLiteral("connection_category");
    }
    return {};
}

template <>
QList<CommandDiagnosticPriorityFactor> allCases<CommandDiagnosticPriorityFactor>()
{
    using E = CommandDiagnosticPriorityFactor;
    return {E::failedCommand, E::failedSeverity, E::repeatedSeverity, E::criticalSeverity,
            E::portConflictCategory, E::permissionCategory, E::missingFileCategory,
            E::missingCommandCategory, E::gitCategory, E::repeatedCategory, E::genericCategory,
            E::lowConfidenceCategory, E::mediumConfidenceCategory, E::highConfidenceCategory,
            E::multipleFailures, E::repeatedFailureCount, E::connectionCategory};
}
