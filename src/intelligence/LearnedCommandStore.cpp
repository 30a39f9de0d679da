/*
 * Loads, trims and writes the learned command list, and keeps the blacklist in the same folder.
 * Both loading and saving pass through newestRecords, so order and limit hold whichever way a list
 * travels. save fixes the folder on the calling thread and leaves trimming and writing to the save
 * queue, whereas the blacklist is written directly. The folder override is shared by every path
 * here, so it has to be set before the load or save it is meant for.
 */
#include "intelligence/LearnedCommandStore.h"

#include "intelligence/StoreFile.h"
#include "platform/AppIdentity.h"
#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace {

const QString product = QString::fromLatin1(AppIdentity::toolProductWord);
const QString recordsSubject = QStringLiteral("learned command");
const QString blacklistSubject = QStringLiteral("learned command blacklist");
const QString recordsFileName = QStringLiteral("learned-commands.json");

// A static inside the function is created on first use, so it does not depend on the order in
// which file-level objects are initialised. The reference lets the setter and the getters share
// one value.
std::optional<QString> &overrideFolder()
{
    static std::optional<QString> folder;
    return folder;
}

std::optional<LearnedCommandRecord> decodeRecord(const QJsonValue &value, QString *error)
{
    return LearnedCommandRecord::fromJson(value, error);
}

}  // namespace

namespace LearnedCommandStore {

QString folderURL()
{
    // The override is used as it is, with no product or "LearnedCommands" folder added below it.
    if (const std::optional<QString> &folder = overrideFolder())
        return *folder;
    return AppPaths::applicationSupport({product, QStringLiteral("LearnedCommands")});
}

QString fileURL() { return QDir(folderURL()).filePath(recordsFileName); }

std::optional<QString> folderURLOverride() { return overrideFolder(); }

void setFolderURLOverride(const std::optional<QString> &folder) { overrideFolder() = folder; }

QList<LearnedCommandRecord> load() { return load(fileURL()); }

QList<LearnedCommandRecord> load(const QString &path)
{
    // Sorting here gives LearnedCommandIndex the order its duplicate rule needs: of two records
    // with one identifier, the more recently seen comes first.
    return newestRecords(StoreFile::loadList<LearnedCommandRecord>(path, product, recordsSubject, decodeRecord));
}

QList<LearnedCommandRecord> newestRecords(QList<LearnedCommandRecord> records)
{
    // Runs before the size check, so a short list comes back sorted too. Records with equal times
    // keep their order in the list.
    std::stable_sort(records.begin(), records.end(),
                     [](const LearnedCommandRecord &a, const LearnedCommandRecord &b) { return a.lastSeenAt > b.lastSeenAt; });
    if (records.size() <= recordLimit)
        return records;
    // note: pinned-trim. The user pinned these to keep them; the limit takes unpinned ones only.
    // A store that its pinned records fill learns nothing new (LearnedCommandIndex::observe), so
    // the unpinned ones it holds are the ones the user unpinned there: they stay.
    const qsizetype pinned = std::count_if(records.cbegin(), records.cend(), [](const auto &r) { return r.isPinned; });
    // With 300 records, 100 of them pinned, 140 unpinned ones stay. With 260 records, 250 of them
    // pinned, the room is 10, which is all the unpinned ones, so the result holds 260.
    qsizetype unpinnedRoom = pinned >= recordLimit ? records.size() - pinned : recordLimit - pinned;
    QList<LearnedCommandRecord> kept;
    kept.reserve(std::max(recordLimit, pinned));
    // One pass in sorted order: the room goes to the most recently seen unpinned records, and
    // pinned ones stay in their place by date instead of moving to the front.
    for (LearnedCommandRecord &record : records) {
        if (record.isPinned) {
            kept.append(std::move(record));
        } else if (unpinnedRoom > 0) {
            kept.append(std::move(record));
            --unpinnedRoom;
        }
    }
    return kept;
}

bool write(const QList<LearnedCommandRecord> &records, const QString &folder)
{
    QJsonArray array;
    // Writes the list as given; sorting and trimming are left to the caller, as save does.
    for (const LearnedCommandRecord &record : records)
        array.append(record.toJson());
    QString error;
    // The check decodes the encoded bytes with the same decodeRecord that loading uses, and
    // accepts them only if no record has a problem.
    const bool written = StoreFile::write(
        QDir(folder).filePath(recordsFileName), StoreFile::encode(QJsonDocument(array)),
        [](const QByteArray &bytes) { return StoreFile::decodeArray<LearnedCommandRecord>(bytes, decodeRecord).problem.isEmpty(); }, &error);
    if (!written)
        Log::saveFailed(product, recordsSubject, error);
    return written;
}

void save(const QList<LearnedCommandRecord> &records, std::function<void(bool)> done)
{
    // Taken before the work is queued, because the override belongs to the main thread; a later
    // change of folder does not redirect this save. The records are captured by value, so the
    // caller may change its list at once.
    const QString folder = folderURL();
    StoreFile::writeLater(saveQueue(), [records, folder] { return write(newestRecords(records), folder); }, std::move(done));
}

SerialQueue &saveQueue()
{
    return *SerialQueue::named(AppIdentity::bundleIdentifierString() + QStringLiteral(".learned-commands.save"));
}

}  // namespace LearnedCommandStore

namespace LearnedCommandBlacklistStore {

// Built from the records' folder, so an override moves both files together.
QString fileURL() { return QDir(LearnedCommandStore::folderURL()).filePath(QStringLiteral("blacklisted-commands.json")); }

QSet<QString> load()
{
    const QStringList commands = StoreFile::loadTexts(fileURL(), product, blacklistSubject);
    return QSet<QString>(commands.cbegin(), commands.cend());
}

bool save(const QSet<QString> &commands)
{
    return StoreFile::writeTexts(fileURL(), commands, product, blacklistSubject);
}

}  // namespace LearnedCommandBlacklistStore
