#pragma once

#include <QString>

// The user's wishes for the replay script's variables, as typed in the runbook sheet: a home
// directory (blank: the replaying user's own home) and a working directory (blank: the
// directory the blocks ran in).
struct RunbookReplayVariableOverrides {
    QString homePath;
    QString workingDirectory;
};
