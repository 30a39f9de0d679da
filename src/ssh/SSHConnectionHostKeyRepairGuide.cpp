/*
 * Renders the guide as translated text, with one wording when ssh named a location and another
 * when it did not.
 */
#include "ssh/SSHConnectionHostKeyRepairGuide.h"

#include "platform/L10n.h"

QString SSHConnectionHostKeyRepairGuide::localizedMessage() const
{
    // An empty location counts as none.
    if (offendingLocation && !offendingLocation->isEmpty())
        return L10n::format("ssh.diagnostic.hostKeyVerificationFailed.repair_known_location", knownHostsTarget,
                            *offendingLocation, removalCommand);
    return L10n::format("ssh.diagnostic.hostKeyVerificationFailed.repair_unknown_location", knownHostsTarget,
                        removalCommand);
}
