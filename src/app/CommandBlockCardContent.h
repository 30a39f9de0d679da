#pragma once

#include "records/TerminalCommandBlock.h"
#include "records/TerminalOutputInsightKind.h"

#include <QList>

#include <QString>

#include <optional>

// What the inspector's card of one command block shows: the block and the texts the
// inspector derived from it (its command, folder, output and summary, masked when the
// redaction switch is on, the one-line diagnosis, whether the output holds secrets, the kinds of findings shown
// as chips).
struct CommandBlockCardContent {
    TerminalCommandBlock block;
    QString displayCommand;
    // The folder the command ran in; empty when none is known.
    QString displayDirectory;
    QString displayOutput;
    // What the card's output area shows: the shown output, or for a block that kept only the
    // end of its output, that end from its first whole line under a line saying what is missing.
    QString outputPreview;
    QString displaySummary;
    std::optional<QString> diagnosticLine;
    bool hasSensitiveOutput = false;
    // At most five: the stored summary's kinds, else those found in the shown output.
    QList<TerminalOutputInsightKind> insightKinds;
    // An AI explanation of this block is under way.
    bool isExplaining = false;

    bool operator==(const CommandBlockCardContent &) const = default;
};
