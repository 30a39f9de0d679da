#pragma once

#include "intelligence/LearnedCommandRecord.h"
#include "records/TerminalCommandBlock.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Every learned command of the user in memory, keyed by record identifier: learns from
// finished blocks, ranks for recall and applies pin, dismiss, remove and run marks. A plain
// value (the workspace builds it on a worker and then keeps it on the main thread); reads and
// writes no files.
class LearnedCommandIndex
{
public:
    // When the list holds one identifier twice, the first record (the most recently seen,
    // in the store's order) is kept.
    explicit LearnedCommandIndex(const QList<LearnedCommandRecord> &records = {});

    // Learns a finished block run in `context`: returns the new or updated record, or nothing
    // when the block is not learned (inferred context, not eligible, not a plain success or
    // failure, or a failure within 60 s of the last counted one).
    std::optional<LearnedCommandRecord> observe(const TerminalCommandBlock &block, const TerminalExecutionContext &context,
                                                const QDateTime &now);
    // All records, dismissed ones included: pinned first, then by score at `now`, then by
    // the later `lastSeenAt`.
    QList<LearnedCommandRecord> rankedRecords(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    // Each does nothing for an identifier the index does not hold.
    void setPinned(const QString &id, bool pinned);
    void dismiss(const QString &id);
    void removeRecord(const QString &id);
    void markExecuted(const QString &id, const QDateTime &when);

    qsizetype size() const { return m_recordsByID.size(); }

private:
    QHash<QString, LearnedCommandRecord> m_recordsByID;
};
