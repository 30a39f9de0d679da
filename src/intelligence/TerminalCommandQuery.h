#pragma once

#include "records/TerminalCommandBlock.h"
#include "records/TerminalCommandBoundaryConfidence.h"
#include "records/TerminalCommandLifecycleState.h"
#include "records/TerminalCommandRiskLevel.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A parsed command search: free words plus filters on a block's risk level, lifecycle state
// and boundary confidence ("risk:dangerous state:failed npm"). Several values of one filter
// are alternatives; the filters and every word must all hold.
struct TerminalCommandQuery {
    QStringList textTerms;  // as typed, in order, repeats kept
    QSet<TerminalCommandRiskLevel> riskLevels;
    QSet<TerminalCommandLifecycleState> lifecycleStates;
    QSet<TerminalCommandBoundaryConfidence> boundaryConfidences;

    // Words split at white space; "key:value" words with a known key and value become filters,
    // every other word (also a filter word with an unknown value) a text term. Never fails.
    static TerminalCommandQuery parse(const QString &text);

    bool isEmpty() const;
    // The text terms joined by one blank; nothing without terms.
    std::optional<QString> joinedTextTerms() const;
    // Whether the block passes every filter and holds every text term somewhere in its
    // searchable fields, ignoring letter case and diacritics.
    bool matches(const TerminalCommandBlock &block) const;

    // How often `phrase` occurs in `text` under the same comparison (for the output search).
    static qsizetype occurrenceCount(const QString &text, const QString &phrase);

    bool operator==(const TerminalCommandQuery &other) const = default;
};
