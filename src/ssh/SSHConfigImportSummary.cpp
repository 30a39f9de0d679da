/*
 * Collects the import's results as separate lines, leaving out those with nothing to tell, and
 * joins them into one status text.
 */
#include "ssh/SSHConfigImportSummary.h"

#include "platform/L10n.h"

QString SSHConfigImportSummary::localizedDescription() const
{
    QStringList lines{importedCount > 0 ? L10n::format("ssh.import.success", importedCount)
                                        : L10n::string(QStringLiteral("ssh.import.none"))};
    const QString named = updatedProfiles.mid(0, namedLimit).join(QStringLiteral(", "));
    // With 13 updated profiles, ten are named and the remaining 3 are given as a number.
    if (updatedProfiles.size() > namedLimit)
        lines.append(L10n::format("ssh.import.updated_profiles_more", named, updatedProfiles.size() - namedLimit));
    else if (!updatedProfiles.isEmpty())
        lines.append(L10n::format("ssh.import.updated_profiles", named));
    for (const AmbiguousMatch &match : ambiguousMatches.mid(0, namedLimit))
        lines.append(L10n::format("ssh.import.ambiguous_match", match.importedName, match.matchCount));
    // Twelve ambiguous matches give ten lines of their own and one more that counts the other 2.
    if (ambiguousMatches.size() > namedLimit)
        lines.append(L10n::format("ssh.import.ambiguous_more", ambiguousMatches.size() - namedLimit));
    if (skippedMatchBlocks > 0)
        lines.append(L10n::format("ssh.import.skipped_match_blocks", skippedMatchBlocks));
    return lines.join(QLatin1Char('\n'));
}
