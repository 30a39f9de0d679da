// How long one recall refresh takes: the learned commands ranked and filtered for the palette
// (240 records, the store's limit) and the sidebar's recent and frequent quick paths worked out
// from 2000 visit records. It has to stay far below a frame.

#include "intelligence/LearnedCommandIndex.h"
#include "intelligence/TerminalQuickPathStore.h"

#include <benchmark/benchmark.h>

#include <QSet>

namespace {

// A fixed instant instead of the system clock: record dates are offsets from it and it is passed
// to the ranking, so record ages are the same on each run.
const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);

// Each field follows from the loop index, so runs compare like with like. Index 41 gives "make
// target-41 --jobs 1" in project-7, last seen 41 hours before now, with 9 successes, 2 failures
// and 11 observations.
LearnedCommandIndex learnedIndex()
{
    QList<LearnedCommandRecord> records;
    for (int i = 0; i < 240; ++i) {
        LearnedCommandRecord record;
        record.command = QStringLiteral("make target-%1 --jobs %2").arg(i).arg(i % 8);
        record.context.targetName = QStringLiteral("Default");
        record.context.targetFingerprint = TerminalExecutionContext::localSystemFingerprint;
        record.context.workingDirectory = QStringLiteral("/home/ana/src/project-%1").arg(i % 17);
        record.context.confidence = TerminalExecutionContextConfidence::observed;
        record.context.capturedAt = now;
        // Computed from the command and the context, so both have to be filled in before this
        // line.
        record.id = LearnedCommandRecord::makeID(record.command, record.context);
        record.successCount = 1 + i % 11;
        record.failureCount = i % 3;
        record.observationCount = record.successCount + record.failureCount;
        // Whole hours apart, with repeats, so equal scores and equal dates both occur.
        record.lastSeenAt = now.addSecs(-3600 * (i % 97));
        record.firstSeenAt = record.lastSeenAt.addDays(-30);
        record.isPinned = i % 40 == 0;
        // Indexes 0, 29, 58 and so on up to 232 are dismissed, 9 in all; index 0 is also pinned,
        // so that combination occurs once.
        record.isDismissed = i % 29 == 0;
        records.append(record);
    }
    return LearnedCommandIndex(records);
}

// The index in the repo name keeps all 2000 paths distinct, while dates repeat every 300 records
// and visit counts cycle through 1 to 23, which produces ties.
QList<TerminalQuickPathRecord> quickPaths()
{
    QList<TerminalQuickPathRecord> records;
    for (int i = 0; i < 2000; ++i)
        records.append({QStringLiteral("/home/ana/work/client-%1/repo%2").arg(i % 50).arg(i), now.addSecs(-60 * (i % 300)),
                        1 + i % 23});
    return records;
}

void recallRefresh(benchmark::State &state)
{
    // Built before the loop so that making the records is not timed.
    const LearnedCommandIndex index = learnedIndex();
    const QList<TerminalQuickPathRecord> paths = quickPaths();
    // Has to equal a generated command exactly to filter anything: index 7 gives 7 % 8 = 7 jobs.
    const QSet<QString> blacklistedCommands{QStringLiteral("make target-7 --jobs 7")};
    const QSet<QString> blacklistedPaths{QStringLiteral("/home/ana/work/client-3/repo3")};
    for (auto _ : state) {
        QList<LearnedCommandRecord> visible;
        for (const LearnedCommandRecord &record : index.rankedRecords(now)) {
            if (record.isRecommendable() && !blacklistedCommands.contains(record.command))
                visible.append(record);
        }
        QList<TerminalQuickPathRecord> allowed;
        for (const TerminalQuickPathRecord &record : paths) {
            if (!blacklistedPaths.contains(record.path))
                allowed.append(record);
        }
        const QList<TerminalQuickPathRecord> recent = TerminalQuickPathStore::ranked(allowed, 3);
        // Starts from the blacklist because the frequent ranking below gets the unfiltered paths;
        // adding the recent ones keeps a path out of both lists. The copy leaves the blacklist
        // unchanged for the next iteration.
        QSet<QString> excluded = blacklistedPaths;
        for (const TerminalQuickPathRecord &record : recent)
            excluded.insert(record.path);
        const QList<TerminalQuickPathRecord> frequent = TerminalQuickPathStore::rankedExcluding(paths, 10, excluded);
        // Keeps the compiler from discarding work whose result is otherwise unused.
        benchmark::DoNotOptimize(visible);
        benchmark::DoNotOptimize(frequent);
    }
}
BENCHMARK(recallRefresh)->Unit(benchmark::kMicrosecond);

// Times the ranking without the filtering that recallRefresh adds.
void learnedRanking(benchmark::State &state)
{
    const LearnedCommandIndex index = learnedIndex();
    for (auto _ : state)
        benchmark::DoNotOptimize(index.rankedRecords(now));
}
BENCHMARK(learnedRanking)->Unit(benchmark::kMicrosecond);

// Each iteration runs both rankings over all the records with nothing excluded, so the reported
// time is their sum.
void quickPathRanking(benchmark::State &state)
{
    const QList<TerminalQuickPathRecord> paths = quickPaths();
    for (auto _ : state) {
        benchmark::DoNotOptimize(TerminalQuickPathStore::ranked(paths, 3));
        benchmark::DoNotOptimize(TerminalQuickPathStore::rankedExcluding(paths, 10, {}));
    }
}
BENCHMARK(quickPathRanking)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
