#pragma once

#include "intelligence/PersistentCommandStatsSnapshot.h"
#include "records/TerminalCommandBlock.h"

#include <QList>
#include <QObject>

#include <functional>

// Today's command statistics, kept across launches in "daily-command-stats.json" and
// published as `today`. A command counts once, on the day it finished. Lives on the main
// thread and writes synchronously; failures are silent.
class PersistentCommandStatsStore : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // Loads today's snapshot at once. `clock` gives the current moment (the system clock when
    // empty), so tests can cross midnight without waiting.
    explicit PersistentCommandStatsStore(Clock clock = {}, QObject *parent = nullptr);

    const PersistentCommandStatsSnapshot &today() const { return m_today; }

    // Counts the finished blocks not yet counted for the day they finished; saves when anything
    // was counted, and publishes when today's snapshot changed (a new day included).
    void record(const QList<TerminalCommandBlock> &blocks);

    // Application Support/Tidewell/Stats/daily-command-stats.json.
    static QString fileURL();

signals:
    void todayChanged();

private:
    PersistentCommandStatsSnapshot load(const QString &todayKey) const;
    void save(const PersistentCommandStatsSnapshot &snapshot) const;

    Clock m_clock;
    PersistentCommandStatsSnapshot m_today;
};
