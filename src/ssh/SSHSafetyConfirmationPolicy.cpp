/*
 * Maps each confirmation choice to its raw name, its translated texts and the setting that
 * results. The text keys are built from the raw name, so changing one also changes which
 * translations are looked up.
 */
#include "ssh/SSHSafetyConfirmationPolicy.h"

#include "platform/L10n.h"

QString rawValue(SSHSafetyConfirmationPolicy policy)
{
    // Without a default label, compilers that check enum switches can warn about an unhandled new
    // case.
    switch (policy) {
    case SSHSafetyConfirmationPolicy::inherit: return QStringLiteral("inherit");
    case SSHSafetyConfirmationPolicy::forceConfirm: return QStringLiteral("forceConfirm");
    case SSHSafetyConfirmationPolicy::disableConfirmations: return QStringLiteral("disableConfirmations");
    }
    return {};
}

QString localizedName(SSHSafetyConfirmationPolicy policy)
{
    // For forceConfirm the key is "ssh.safety_policy.forceConfirm.name".
    const QString key = QStringLiteral("ssh.safety_policy.") + rawValue(policy) + QStringLiteral(".name");
    return L10n::string(key);
}

QString localizedSummary(SSHSafetyConfirmationPolicy policy)
{
    const QString key = QStringLiteral("ssh.safety_policy.") + rawValue(policy) + QStringLiteral(".summary");
    return L10n::string(key);
}

bool effectiveSetting(SSHSafetyConfirmationPolicy policy, bool globalSetting)
{
    switch (policy) {
    case SSHSafetyConfirmationPolicy::inherit: return globalSetting;
    case SSHSafetyConfirmationPolicy::forceConfirm: return true;
    case SSHSafetyConfirmationPolicy::disableConfirmations: return false;
    }
    // Reached only by a value outside the three cases, which then acts like inherit.
    return globalSetting;
}

template <>
QList<SSHSafetyConfirmationPolicy> allCases<SSHSafetyConfirmationPolicy>()
{
    // Listed by hand in declaration order; a new case must be added here too.
    return {SSHSafetyConfirmationPolicy::inherit, SSHSafetyConfirmationPolicy::forceConfirm,
            SSHSafetyConfirmationPolicy::disableConfirmations};
}
