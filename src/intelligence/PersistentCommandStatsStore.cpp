#include "intelligence/PersistentCommandStatsStore.h"

#include "intelligence/StoreFile.h"
#include "platform/AppIdentity.h"
#include "platform/AppPaths.h"
#include "platform/PlainCoder.h"

#include <QDir>

namespace {

using Snapshot = PersistentCommandStatsSnapshot;

// Adds a finished block to the snapshot of its day; false when it was counted before.
bool count(Snapshot &snapshot, const TerminalCommandBlock &block)
{
    const QString id = PlainCoder::uuidText(block.id);
    if (snapshot.countedCommandIDs.contains(id))
        return false;
    snapshot.countedCommandIDs.insert(id);
    ++snapshot.commandCount;
    if (block.exitCode && *block.exitCode != 0)
        ++snapshot.failureCount;
    const qint64 duration = block.durationMilliseconds().value_or(0);
    snapshot.longestDurationMilliseconds = std::max(duration, snapshot.longestDurationMilliseconds.value_or(0));
    return true;
}

}  // namespace

PersistentCommandStatsStore::PersistentCommandStatsStore(Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , m_today(load(Snapshot::dayKey(m_clock())))
{
}

QString PersistentCommandStatsStore::fileURL()
{
    return AppPaths::applicationSupport({QString::fromLatin1(AppIdentity::productName), QStringLiteral("Stats")})
           + QStringLiteral("/daily-command-stats.json");
}

void PersistentCommandStatsStore::record(const QList<TerminalCommandBlock> &blocks)
{
    const QString todayKey = Snapshot::dayKey(m_clock());
    Snapshot working = m_today.dateKey == todayKey ? m_today : load(todayKey);
    // note: day-of-finish. A block counts on the day it finished, never again on a later day
    // because its tab still holds it; just after midnight the day that ended can still take
    // its own late blocks.
    std::optional<Snapshot> endedDay;
    if (m_today.dateKey != todayKey)
        endedDay = m_today;

    bool countedToday = false;
    bool countedEndedDay = false;
    for (const TerminalCommandBlock &block : blocks) {
        if (!block.endedAt)
            continue;
        const QString blockDay = Snapshot::dayKey(*block.endedAt);
        if (blockDay == todayKey)
            countedToday |= count(working, block);
        else if (endedDay && blockDay == endedDay->dateKey)
            countedEndedDay |= count(*endedDay, block);
    }

    // The file holds the last day on which something was counted.
    if (countedToday)
        save(working);
    else if (countedEndedDay && working.commandCount == 0)
        save(*endedDay);

    if (working != m_today) {
        m_today = std::move(working);
        emit todayChanged();
    }
}

PersistentCommandStatsSnapshot PersistentCommandStatsStore::load(const QString &todayKey) const
{
    const StoreFile::Contents contents = StoreFile::read(fileURL());
    const std::optional<Snapshot> stored =
        contents.exists && contents.error.isEmpty() ? Snapshot::fromJson(QJsonDocument::fromJson(contents.bytes).object())
                                                    : std::nullopt;
    if (stored && stored->dateKey == todayKey)
        return *stored;
    return Snapshot::fresh(todayKey);
}

void PersistentCommandStatsStore::save(const PersistentCommandStatsSnapshot &snapshot) const
{
    // Failures stay silent: the counts live on in memory and the next save tries again.
    StoreFile::write(
        fileURL(), StoreFile::encode(QJsonDocument(snapshot.toJson())),
        [](const QByteArray &bytes) {
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            return document.isObject() && Snapshot::fromJson(document.object()).has_value();
        },
        nullptr);
}
