#pragma once

#include "platform/RawValue.h"

// Why a command line got its risk level; a rating lists the reasons in the order found.
enum class TerminalCommandRiskReason {
    readOnlyInspection,
    unknownEffects,
    multiCommandSequence,
    privilegeEscalation,
    fileMutation,
    fileDeletion,
    gitStateChange,
    gitDestructiveReset,
    packageInstall,
    networkOperation,
    pipedRemoteScript,
    serviceOrContainerChange,
    kubernetesMutation,
    databaseDestructiveOperation,
    infrastructureDestructiveOperation,
    diskDestructiveOperation,
    dockerDestructiveCleanup,
};

QString rawValue(TerminalCommandRiskReason reason);

template <>
QList<TerminalCommandRiskReason> allCases<TerminalCommandRiskReason>();
