#pragma once

#include "platform/Log.h"
#include "platform/StoredFileContents.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class SerialQueue;

// The file side of the command-intelligence JSON stores: lists read entry by entry so that one
// bad entry does not take the others with it, pretty-printed JSON with sorted keys written
// atomically with mode 0600, and a copy kept of a file that did not read whole before anything
// replaces it.
namespace StoreFile {

// A store file larger than this is refused unread (logged as a load failure, kept aside
// before a save replaces it); what the stores write stays far below it.
inline constexpr qint64 maximumFileBytes = 16 * 1024 * 1024;

using Contents = StoredFileContents;

// The file's bytes, up to `maximumFileBytes`.
Contents read(const QString &path);
// The bytes of a store file for loading: nothing when the file is missing (silently) or cannot
// be read (logged as "<product> <subject> load failed: ...").
std::optional<QByteArray> readForLoad(const QString &path, const QString &product, const QString &subject);

// Indented JSON; object keys come out sorted.
QByteArray encode(const QJsonDocument &document);

// Creates the file's folder (and missing parents), keeps a copy of the file on disk when
// `readsWhole` says its bytes lose something on reading (and writes nothing when that copy
// fails), then replaces it atomically.
bool write(const QString &path, const QByteArray &data, const std::function<bool(const QByteArray &)> &readsWhole,
           QString *error);

// Runs `write` on `queue` and returns at once; `done` (when given) learns its outcome on the
// main thread.
void writeLater(SerialQueue &queue, std::function<bool()> write, std::function<void(bool)> done);

// Writes a set of texts as a sorted JSON array (logging "<product> <subject> save failed: ...").
bool writeTexts(const QString &path, const QSet<QString> &texts, const QString &product, const QString &subject);

template <typename T>
struct DecodedList {
    QList<T> items;
    // Empty when every entry was read; otherwise what was lost, for the log line.
    QString problem;
};

// Decodes a JSON array entry by entry with `decodeEntry`, keeping the readable entries.
template <typename T>
DecodedList<T> decodeArray(const QByteArray &bytes,
                           const std::function<std::optional<T>(const QJsonValue &, QString *)> &decodeEntry)
{
    DecodedList<T> result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.problem = parseError.errorString() + QStringLiteral(" at offset ") + QString::number(parseError.offset);
        return result;
    }
    if (!document.isArray()) {
        result.problem = QStringLiteral("the file does not hold a JSON array");
        return result;
    }
    const QJsonArray array = document.array();
    qsizetype lost = 0;
    QString firstError;
    for (const QJsonValue &value : array) {
        QString error;
        if (std::optional<T> item = decodeEntry(value, &error)) {
            result.items.append(std::move(*item));
        } else if (lost++ == 0) {
            firstError = error;
        }
    }
    if (lost > 0)
        result.problem = QStringLiteral("%1 of %2 entries could not be read (%3)").arg(lost).arg(array.size()).arg(firstError);
    return result;
}

// A JSON array of texts; any other entry is lost.
DecodedList<QString> decodeTexts(const QByteArray &bytes);

// The readable entries of a stored list: nothing for a missing file, and one log line
// ("<product> <subject> load failed: ...") when the file or some entries could not be read.
template <typename T>
QList<T> loadList(const QString &path, const QString &product, const QString &subject,
                  const std::function<std::optional<T>(const QJsonValue &, QString *)> &decodeEntry)
{
    const std::optional<QByteArray> bytes = readForLoad(path, product, subject);
    if (!bytes)
        return {};
    DecodedList<T> decoded = decodeArray<T>(*bytes, decodeEntry);
    if (!decoded.problem.isEmpty())
        Log::loadFailed(product, subject, decoded.problem);
    return std::move(decoded.items);
}

QStringList loadTexts(const QString &path, const QString &product, const QString &subject);

}  // namespace StoreFile
