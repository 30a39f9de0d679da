/*
 * Builds a recommendation's texts from its kind, whose raw value forms the key prefix, and puts
 * the step's title into the summary.
 */
#include "ssh/SSHRouteDiagnosticRecommendation.h"

#include "platform/L10n.h"

SSHRouteDiagnosticRecommendation::SSHRouteDiagnosticRecommendation(SSHRouteDiagnosticRecommendationKind kind,
                                                                   SSHRouteDiagnosticResultStatus status,
                                                                   const std::optional<QString> &stepTitle,
                                                                   std::optional<int> zeroBasedStepIndex)
    : kind(kind)
    , status(status)
{
    // The plan position becomes a number for people: 0 is stored as 1, and an absent position
    // stays absent.
    if (zeroBasedStepIndex)
        relatedStepIndex = *zeroBasedStepIndex + 1;
    // A raw value changed without its translations breaks these lookups.
    const QString prefix = QStringLiteral("ssh.diagnostic_recommendation.") + rawValue(kind);
    title = L10n::string(prefix + QStringLiteral(".title"));
    summary = L10n::format(prefix + QStringLiteral(".summary"),
                           stepTitle.value_or(L10n::string(QStringLiteral("ssh.diagnostic_recommendation.step.none"))));
    action = L10n::string(prefix + QStringLiteral(".action"));
}
