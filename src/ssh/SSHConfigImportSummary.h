#pragma once

#include <QString>

// What an import of the user's OpenSSH configuration did, as the sidebar reports it.
struct SSHConfigImportSummary {
    int importedCount = 0;
    // Match blocks of the configuration that were not imported.
    int skippedMatchBlocks = 0;

    // "Imported N profiles.", followed by a line about skipped Match blocks when there were any.
    QString localizedDescription() const;
};
