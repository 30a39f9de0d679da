#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What an import of the user's OpenSSH configuration did, as the sidebar reports it.
struct SSHConfigImportSummary {
    // An imported host that matched several saved profiles: only the first of them took the
    // host's settings; the others were left as they were.
    struct AmbiguousMatch {
        QString importedName;
        int matchCount = 0;

        bool operator==(const AmbiguousMatch &) const = default;
    };

    // Imported profiles with a host: those that updated a saved profile and those added.
    int importedCount = 0;
    // Match blocks of the configuration that were not imported.
    int skippedMatchBlocks = 0;
    // The display names of the saved profiles that were updated in place, in import order.
    QStringList updatedProfiles;
    QList<AmbiguousMatch> ambiguousMatches;

    // "Imported N profiles." (or that none were found), then a line naming the profiles
    // updated in place, one line per ambiguous match, and one about skipped Match blocks.
    // Beyond `namedLimit` names or ambiguous matches, the rest are counted: a status line
    // naming tens of thousands of hosts would take the window seconds to lay out.
    static constexpr qsizetype namedLimit = 10;
    QString localizedDescription() const;
};
