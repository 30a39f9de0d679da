#pragma once

#include "intelligence/RunbookReplayVariableOverrides.h"

#include <QString>

// What the runbook sheet asks of an export: the inspector's filter (for the header), the
// user's note, masking, and whether and how to add the replay script.
struct RunbookExportOptions {
    QString query;
    bool failuresOnly = false;
    QString note;
    bool redactSensitiveData = true;
    bool includeReplayScript = false;
    bool parameterizeReplayScript = false;
    bool confirmReplaySteps = false;
    RunbookReplayVariableOverrides overrides;
};
