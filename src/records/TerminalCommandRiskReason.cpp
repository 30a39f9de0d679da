/*
 * Gives each risk reason a fixed text and lists the reasons in declaration order.
 * TerminalCommandRiskProfile writes these texts into its JSON and rejects a text it does not know
 * when reading, so changing one makes profiles saved with the old text unreadable. A new reason
 * needs an entry in the switch and in the list.
 */
#include "records/TerminalCommandRiskReason.h"

QString rawValue(TerminalCommandRiskReason reason)
{
    using R = TerminalCommandRiskReason;
    // Leaving out a default label lets a compiler warn about a reason that has no text yet.
    switch (reason) {
    case R::readOnlyInspection: return QStringLiteral("read_only_inspection");
    case R::unknownEffects: return QStringLiteral("unknown_effects");
    case R::multiCommandSequence: return QStringLiteral("multi_command_sequence");
    case R::privilegeEscalation: return QStringLiteral("privilege_escalation");
    case R::fileMutation: return QStringLiteral("file_mutation");
    case R::fileDeletion: return QStringLiteral("file_deletion");
    case R::gitStateChange: return QStringLiteral("git_state_change");
    case R::gitDestructiveReset: return QStringLiteral("git_destructive_reset");
    case R::packageInstall: return QStringLiteral("package_install");
    case R::networkOperation: return QStringLiteral("network_operation");
    case R::pipedRemoteScript: return QStringLiteral("piped_remote_script");
    case R::serviceOrContainerChange: return QStringLiteral("service_or_container_change");
    case R::kubernetesMutation: return QStringLiteral("kubernetes_mutation");
    case R::databaseDestructiveOperation: return QStringLiteral("database_destructive_operation");
    case R::infrastructureDestructiveOperation: return QStringLiteral("infrastructure_destructive_operation");
    case R::diskDestructiveOperation: return QStringLiteral("disk_destructive_operation");
    case R::dockerDestructiveCleanup: return QStringLiteral("docker_destructive_cleanup");
    }
    // A value outside the enumerators, possible through a cast, ends here with a null string.
    return {};
}

template <>
QList<TerminalCommandRiskReason> allCases<TerminalCommandRiskReason>()
{
    using R = TerminalCommandRiskReason;
    // The compiler does not check this list against the enum, so a reason left out here goes
    // unnoticed at build time.
    return {R::readOnlyInspection,
            R::unknownEffects,
            R::multiCommandSequence,
            R::privilegeEscalation,
            R::fileMutation,
            R::fileDeletion,
            R::gitStateChange,
            R::gitDestructiveReset,
            R::packageInstall,
            R::networkOperation,
            R::pipedRemoteScript,
            R::serviceOrContainerChange,
            R::kubernetesMutation,
            R::databaseDestructiveOperation,
            R::infrastructureDestructiveOperation,
            R::diskDestructiveOperation,
            R::dockerDestructiveCleanup};
}
