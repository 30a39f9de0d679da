#include "intelligence/TerminalQuickPathStore.h"

#include "intelligence/StoreFile.h"
#include "platform/AppIdentity.h"
#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"
#include "records/TerminalWorkingDirectory.h"

#include <QDir>
#include <QJsonArray>

#include <algorithm>

namespace {

using Record = TerminalQuickPathRecord;

const QString product = QString::fromLatin1(AppIdentity::productName);
const QString recordsSubject = QStringLiteral("quick path");
const QString blacklistSubject = QStringLiteral("quick path blacklist");

std::optional<QString> &overrideFolder()
{
    static std::optional<QString> folder;
    return folder;
}

// note: path-order. The file manager's order: letter case ignored, runs of digits compared by
// their value ("item9" before "item10"). Written out rather than taken from the collator, which
// ignores its numeric mode under the C locale. Texts still equal fall back to code points, so
// the order never depends on where a sort starts.
int compareDigitRuns(QStringView a, QStringView b)
{
    const auto significant = [](QStringView digits) {
        qsizetype zeros = 0;
        while (zeros + 1 < digits.size() && digits.at(zeros) == QLatin1Char('0'))
            ++zeros;
        return digits.mid(zeros);
    };
    const QStringView x = significant(a), y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

QChar folded(QChar c)
{
    // Paths are mostly ASCII; the full case folding is only needed beyond it.
    if (c.unicode() < 0x80)
        return c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + ('a' - 'A')) : c;
    return c.toCaseFolded();
}

bool pathLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            if (const int order = compareDigitRuns(QStringView(a).mid(i, endA - i), QStringView(b).mid(j, endB - j)))
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        const QChar x = folded(a.at(i)), y = folded(b.at(j));
        if (x != y)
            return x < y;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return j < b.size();
    return a < b;
}

std::optional<Record> decodeRecord(const QJsonValue &value, QString *error) { return Record::fromJson(value, error); }

bool writeRecords(const QList<Record> &records, const QString &path)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    QString error;
    const bool written = StoreFile::write(
        path, StoreFile::encode(QJsonDocument(array)),
        [](const QByteArray &bytes) { return StoreFile::decodeArray<Record>(bytes, decodeRecord).problem.isEmpty(); }, &error);
    if (!written)
        Log::saveFailed(product, recordsSubject, error);
    return written;
}

}  // namespace

namespace TerminalQuickPathStore {

QString directoryURL()
{
    if (const std::optional<QString> &folder = overrideFolder())
        return *folder;
    return AppPaths::applicationSupport({product, QStringLiteral("QuickPaths")});
}

QString fileURL() { return QDir(directoryURL()).filePath(QStringLiteral("local-paths.json")); }

std::optional<QString> directoryOverride() { return overrideFolder(); }

void setDirectoryOverride(const std::optional<QString> &folder) { overrideFolder() = folder; }

QList<Record> normalizedRecords(const QList<Record> &records, bool existingDirectoriesOnly)
{
    QList<Record> cleaned;
    cleaned.reserve(records.size());
    QSet<QString> seen;
    seen.reserve(records.size());
    for (const Record &record : records) {
        // A path names the same folder whether or not it exists, so the first record of a
        // path wins either way, and only the records kept need looking up on disk.
        QString path = record.path.trimmed();
        if (path.isEmpty())
            continue;
        path = TerminalWorkingDirectory::expandingTilde(path);
        const qsizetype known = seen.size();
        seen.insert(path);
        if (seen.size() == known)
            continue;  // an earlier record has this path: the first one wins
        cleaned.append({path, record.lastVisitedAt, std::max<qint64>(record.visitCount, 1)});
    }
    // Distinct paths make this a total order.
    QList<std::pair<qint64, const Record *>> keyed;
    keyed.reserve(cleaned.size());
    for (const Record &record : std::as_const(cleaned))
        keyed.append({record.lastVisitedAt.toMSecsSinceEpoch(), &record});
    const auto before = [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return pathLess(a.second->path, b.second->path);
    };
    // Folders that are gone leave their places to the records after them, which must then be
    // in order too; otherwise only the kept records need sorting.
    if (existingDirectoriesOnly)
        std::sort(keyed.begin(), keyed.end(), before);
    else
        std::partial_sort(keyed.begin(), keyed.begin() + std::min(keyed.size(), recordLimit), keyed.end(), before);
    QList<Record> sorted;
    for (const auto &[visited, record] : std::as_const(keyed)) {
        if (sorted.size() == recordLimit)
            break;
        if (!existingDirectoriesOnly || TerminalWorkingDirectory::existingDirectory(record->path))
            sorted.append(*record);
    }
    return sorted;
}

QList<Record> load() { return load(fileURL()); }

QList<Record> load(const QString &path)
{
    return normalizedRecords(StoreFile::loadList<Record>(path, product, recordsSubject, decodeRecord), true);
}

void save(const QList<Record> &records, std::function<void(bool)> done)
{
    const QList<Record> cleaned = normalizedRecords(records, false);
    const QString path = fileURL();
    StoreFile::writeLater(saveQueue(), [cleaned, path] { return writeRecords(cleaned, path); }, std::move(done));
}

bool saveSynchronously(const QList<Record> &records)
{
    const QList<Record> cleaned = normalizedRecords(records, false);
    const QString path = fileURL();
    // Written in the queue's order, so an earlier save still waiting there cannot land on top.
    bool written = false;
    saveQueue().sync([&] { written = writeRecords(cleaned, path); });
    return written;
}

QList<Record> recordVisit(const QString &path, const QList<Record> &records, const QDateTime &now)
{
    QList<Record> list = normalizedRecords(records, false);
    const std::optional<QString> directory = TerminalWorkingDirectory::existingDirectory(path);
    if (!directory)
        return list;
    const auto found = std::find_if(list.begin(), list.end(), [&](const Record &record) { return record.path == *directory; });
    if (found != list.end()) {
        found->lastVisitedAt = now;
        found->visitCount = std::max<qint64>(found->visitCount, 1) + 1;
    } else {
        list.append({*directory, now, 1});
    }
    return normalizedRecords(list, false);
}

QList<Record> ranked(const QList<Record> &records, qsizetype limit)
{
    if (limit <= 0)
        return {};
    return normalizedRecords(records, false).mid(0, limit);
}

QList<Record> rankedExcluding(const QList<Record> &records, qsizetype limit, const QSet<QString> &excluded)
{
    if (limit <= 0)
        return {};
    QList<Record> frequent;
    for (const Record &record : normalizedRecords(records, false)) {
        if (record.visitCount >= frequentVisitCount && !excluded.contains(record.path))
            frequent.append(record);
    }
    std::stable_sort(frequent.begin(), frequent.end(), [](const Record &a, const Record &b) {
        if (a.visitCount != b.visitCount)
            return a.visitCount > b.visitCount;
        if (a.lastVisitedAt != b.lastVisitedAt)
            return a.lastVisitedAt > b.lastVisitedAt;
        return pathLess(a.path, b.path);
    });
    return frequent.mid(0, limit);
}

SerialQueue &saveQueue()
{
    return *SerialQueue::named(AppIdentity::bundleIdentifierString() + QStringLiteral(".quick-paths.save"));
}

}  // namespace TerminalQuickPathStore

namespace TerminalQuickPathBlacklistStore {

QString fileURL() { return QDir(TerminalQuickPathStore::directoryURL()).filePath(QStringLiteral("blacklisted-paths.json")); }

QSet<QString> load()
{
    QSet<QString> paths;
    for (const QString &path : StoreFile::loadTexts(fileURL(), product, blacklistSubject))
        paths.insert(TerminalWorkingDirectory::expandingTilde(path));
    return paths;
}

bool save(const QSet<QString> &paths)
{
    return StoreFile::writeTexts(fileURL(), paths, product, blacklistSubject);
}

}  // namespace TerminalQuickPathBlacklistStore
