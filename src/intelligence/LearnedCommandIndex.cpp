#include "intelligence/LearnedCommandIndex.h"

#include "intelligence/LearnedCommandClassifier.h"
#include "intelligence/LearnedCommandEligibility.h"
#include "intelligence/LearnedCommandStore.h"

#include <algorithm>
#include <utility>

namespace {

constexpr qint64 failureRecountMilliseconds = 60 * 1000;

}  // namespace

LearnedCommandIndex::LearnedCommandIndex(const QList<LearnedCommandRecord> &records)
{
    m_recordsByID.reserve(records.size());
    for (const LearnedCommandRecord &record : records) {
        if (!m_recordsByID.contains(record.id))
            m_recordsByID.insert(record.id, record);
    }
}

std::optional<LearnedCommandRecord> LearnedCommandIndex::observe(const TerminalCommandBlock &block,
                                                                 const TerminalExecutionContext &context,
                                                                 const QDateTime &now)
{
    if (context.confidence != TerminalExecutionContextConfidence::observed
        || !LearnedCommandEligibility::isEligible(block))
        return std::nullopt;
    const QString command = normalizedLearnedCommandText(block.command);
    const QString id = LearnedCommandRecord::makeID(command, context);
    const TerminalCommandLifecycleState state = block.lifecycleState();
    if (state != TerminalCommandLifecycleState::succeeded && state != TerminalCommandLifecycleState::failed)
        return std::nullopt;
    const bool failed = state == TerminalCommandLifecycleState::failed;

    const auto existing = m_recordsByID.constFind(id);
    // Pinned records that fill the store leave no room for a new one.
    if (existing == m_recordsByID.cend()
        && std::count_if(m_recordsByID.cbegin(), m_recordsByID.cend(), [](const LearnedCommandRecord &r) { return r.isPinned; })
               >= LearnedCommandStore::recordLimit)
        return std::nullopt;
    if (failed && existing != m_recordsByID.cend() && existing->lastFailureAt
        && existing->lastFailureAt->msecsTo(now) < failureRecountMilliseconds)
        return std::nullopt;

    LearnedCommandRecord record;
    if (existing != m_recordsByID.cend()) {
        record = *existing;
    } else {
        record.id = id;
        record.command = command;
        record.category = LearnedCommandClassifier::classify(command);
        record.firstSeenAt = now;
        record.lastSeenAt = now;
    }
    record.context = context;
    ++record.observationCount;
    if (failed) {
        ++record.failureCount;
        record.lastFailureAt = now;
    } else {
        ++record.successCount;
    }
    record.lastSeenAt = now;
    m_recordsByID.insert(id, record);
    return record;
}

QList<LearnedCommandRecord> LearnedCommandIndex::rankedRecords(const QDateTime &now) const
{
    // Each record's keys are taken once rather than in every comparison, and the identifiers
    // (unique) settle full ties, so one sort gives the order whatever the hash's order is.
    struct Keyed {
        bool pinned;
        double score;
        qint64 lastSeen;
        const LearnedCommandRecord *record;
    };
    QList<Keyed> keyed;
    keyed.reserve(m_recordsByID.size());
    for (const LearnedCommandRecord &record : m_recordsByID)
        keyed.append({record.isPinned, record.rankingScore(now), record.lastSeenAt.toMSecsSinceEpoch(), &record});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        if (a.score != b.score)
            return a.score > b.score;
        if (a.lastSeen != b.lastSeen)
            return a.lastSeen > b.lastSeen;
        return a.record->id < b.record->id;
    });
    QList<LearnedCommandRecord> ranked;
    ranked.reserve(keyed.size());
    for (const Keyed &entry : std::as_const(keyed))
        ranked.append(*entry.record);
    return ranked;
}

void LearnedCommandIndex::setPinned(const QString &id, bool pinned)
{
    const auto found = m_recordsByID.find(id);
    if (found == m_recordsByID.end())
        return;
    found->isPinned = pinned;
    found->isDismissed = false;
}

void LearnedCommandIndex::dismiss(const QString &id)
{
    const auto found = m_recordsByID.find(id);
    if (found == m_recordsByID.end())
        return;
    found->isDismissed = true;
    found->isPinned = false;
}

void LearnedCommandIndex::removeRecord(const QString &id) { m_recordsByID.remove(id); }

void LearnedCommandIndex::markExecuted(const QString &id, const QDateTime &when)
{
    const auto found = m_recordsByID.find(id);
    if (found != m_recordsByID.end())
        found->lastExecutedAt = when;
}
