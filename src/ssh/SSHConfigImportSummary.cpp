#include "ssh/SSHConfigImportSummary.h"

#include "preferences/L10n.h"

QString SSHConfigImportSummary::localizedDescription() const
{
    QString text = L10n::format("ssh.import.summary", importedCount);
    if (skippedMatchBlocks > 0)
        text += QLatin1Char('\n') + L10n::format("ssh.import.skipped_match_blocks", skippedMatchBlocks);
    return text;
}
