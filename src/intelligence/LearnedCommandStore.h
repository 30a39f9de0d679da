#pragma once

#include "intelligence/LearnedCommandRecord.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class SerialQueue;

// Keeps the learned command records across launches in "learned-commands.json": at most 240,
// the most recently seen first (pinned records are always kept), written on a serial save queue
// off the main thread.
namespace LearnedCommandStore {

inline constexpr qsizetype recordLimit = 240;
// How long the workspace waits after the last change before it saves.
inline constexpr std::chrono::milliseconds saveDelay{700};

// Application Support/Orvex/LearnedCommands, or the override itself when one is set.
QString folderURL();
QString fileURL();
// A process-wide folder used instead of the standard one (main thread only).
std::optional<QString> folderURLOverride();
void setFolderURLOverride(const std::optional<QString> &folder);

// The stored records, newest first; readable records of a damaged file are kept and the loss
// is logged. A missing file gives an empty list.
QList<LearnedCommandRecord> load();
// The same from the file at `path`; any thread.
QList<LearnedCommandRecord> load(const QString &path);
// Takes the folder on the calling thread, trims the list and writes it on the save queue (the
// trim sorts thousands of pinned records) and returns at once; `done` (when given) learns the
// outcome on the main thread.
void save(const QList<LearnedCommandRecord> &records, std::function<void(bool)> done = {});
// Sorted by lastSeenAt, most recent first (stable); beyond 240 the least recently seen
// unpinned records are dropped, never a pinned one.
QList<LearnedCommandRecord> newestRecords(QList<LearnedCommandRecord> records);
// Writes "learned-commands.json" in `folder` on the calling thread; logs and returns false on
// failure, leaving the old file as it was.
bool write(const QList<LearnedCommandRecord> &records, const QString &folder);
// The queue every record save runs on ("<bundle identifier>.learned-commands.save").
SerialQueue &saveQueue();

}  // namespace LearnedCommandStore

// Keeps the command blacklist (normalised command texts that are never learned or offered) in
// "blacklisted-commands.json" beside the records, written on the calling thread.
namespace LearnedCommandBlacklistStore {

QString fileURL();
QSet<QString> load();
bool save(const QSet<QString> &commands);

}  // namespace LearnedCommandBlacklistStore
