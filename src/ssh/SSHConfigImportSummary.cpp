#include "ssh/SSHConfigImportSummary.h"

#include "platform/L10n.h"

QString SSHConfigImportSummary::localizedDescription() const
{
    QStringList lines{importedCount > 0 ? L10n::format("ssh.import.success", importedCount)
                                        : L10n::string(QStringLiteral("ssh.import.none"))};
    if (!updatedProfiles.isEmpty())
        lines.append(L10n::format("ssh.import.updated_profiles", updatedProfiles.join(QStringLiteral(", "))));
    for (const AmbiguousMatch &match : ambiguousMatches)
        lines.append(L10n::format("ssh.import.ambiguous_match", match.importedName, match.matchCount));
    if (skippedMatchBlocks > 0)
        lines.append(L10n::format("ssh.import.skipped_match_blocks", skippedMatchBlocks));
    return lines.join(QLatin1Char('\n'));
}
