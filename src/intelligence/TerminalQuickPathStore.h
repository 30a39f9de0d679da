#pragma once

#include "intelligence/TerminalQuickPathRecord.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class SerialQueue;

// Keeps the directories the user has worked in ("local-paths.json": at most 80, most recent
// first) and ranks them for the sidebar. Every list it returns or writes is cleaned first.
namespace TerminalQuickPathStore {

inline constexpr qsizetype recordLimit = 80;
// How long the workspace waits after the last visit before it saves.
inline constexpr std::chrono::milliseconds saveDelay{750};
// Frequent paths are those visited at least this often.
inline constexpr qint64 frequentVisitCount = 5;

// Application Support/Tidewell/QuickPaths, or the override itself when one is set.
QString directoryURL();
QString fileURL();
// A process-wide folder used instead of the standard one (main thread only).
std::optional<QString> directoryOverride();
void setDirectoryOverride(const std::optional<QString> &folder);

// The stored records of directories that still exist; readable records of a damaged file are
// kept and the loss is logged.
QList<TerminalQuickPathRecord> load();
// The same from the file at `path`; any thread.
QList<TerminalQuickPathRecord> load(const QString &path);
// Cleans the list here and writes it on the save queue; returns at once. `done` (when given)
// learns the outcome on the main thread.
void save(const QList<TerminalQuickPathRecord> &records, std::function<void(bool)> done = {});
// Cleans and writes the list before returning, after any save still queued, so the file ends
// up holding this list.
bool saveSynchronously(const QList<TerminalQuickPathRecord> &records);

// The cleaned list with a visit to `path` at `now` (moved to the front, count raised); the
// cleaned list unchanged when `path` names no existing directory.
QList<TerminalQuickPathRecord> recordVisit(const QString &path, const QList<TerminalQuickPathRecord> &records,
                                           const QDateTime &now);
// The most recently visited records, at most `limit`.
QList<TerminalQuickPathRecord> ranked(const QList<TerminalQuickPathRecord> &records, qsizetype limit);
// The most visited records (at least 5 visits) whose paths are not in `excluded`, at most `limit`.
QList<TerminalQuickPathRecord> rankedExcluding(const QList<TerminalQuickPathRecord> &records, qsizetype limit,
                                               const QSet<QString> &excluded);
// Paths trimmed and tilde-expanded (or, with `existingDirectoriesOnly`, existing directories
// only), the first record of a path wins, counts at least 1, most recent first, at most 80.
QList<TerminalQuickPathRecord> normalizedRecords(const QList<TerminalQuickPathRecord> &records,
                                                 bool existingDirectoriesOnly);

// The queue record saves run on ("<bundle identifier>.quick-paths.save").
SerialQueue &saveQueue();

}  // namespace TerminalQuickPathStore

// Keeps the hidden directories in "blacklisted-paths.json" beside the records, written on the
// calling thread.
namespace TerminalQuickPathBlacklistStore {

QString fileURL();
QSet<QString> load();
bool save(const QSet<QString> &paths);

}  // namespace TerminalQuickPathBlacklistStore
