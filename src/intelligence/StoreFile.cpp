/*
 * Reads and writes small JSON store files, with string lists as the ready-made case. A load treats
 * a missing file as normal and logs one that cannot be read. A write first checks what is already
 * at the path and keeps a copy of content it cannot decode before replacing it. Both directions
 * use decodeText(), so what counts as a valid string entry is the same for loading and for that
 * check.
 */
#include "intelligence/StoreFile.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace StoreFile {

Contents read(const QString &path) { return StoredFileContents::read(path, maximumFileBytes); }

std::optional<QByteArray> readForLoad(const QString &path, const QString &product, const QString &subject)
{
    // Both failures give nullopt, but only a file that exists and cannot be read is logged; a
    // missing one is the ordinary first start.
    Contents contents = read(path);
    if (!contents.exists)
        return std::nullopt;
    if (!contents.error.isEmpty()) {
        Log::loadFailed(product, subject, contents.error);
        return std::nullopt;
    }
    return std::move(contents.bytes);
}

QByteArray encode(const QJsonDocument &document) { return document.toJson(QJsonDocument::Indented); }

bool write(const QString &path, const QByteArray &data, const std::function<bool(const QByteArray &)> &readsWhole,
           QString *error)
{
    if (!AtomicFile::ensureFolder(QFileInfo(path).absolutePath(), AtomicFile::ordinaryFolderMode, error))
        return false;
    // The order of the tests matters: readsWhole sees the old bytes only if reading them
    // succeeded, and a copy is made only if the old file exists and is unreadable. An empty result
    // means no copy was made.
    const Contents old = read(path);
    // Without its copy an unreadable file is not replaced: the entries it may hold would be lost.
    if (old.exists && (!old.error.isEmpty() || !readsWhole(old.bytes)) && AtomicFile::keepUnreadableCopy(path).isEmpty()) {
        if (error)
            *error = QStringLiteral("no copy could be kept of the unreadable file %1").arg(path);
        return false;
    }
    return AtomicFile::write(path, data, AtomicFile::privateFileMode, error);
}

void writeLater(SerialQueue &queue, std::function<bool()> write, std::function<void(bool)> done)
{
    if (!done) {
        queue.async([write = std::move(write)] { write(); });
        return;
    }
    // The two closures are separate objects, so the result travels through shared memory: the
    // first stores it, the second hands it to done.
    auto outcome = std::make_shared<bool>(false);
    queue.async([write = std::move(write), outcome] { *outcome = write(); }, QCoreApplication::instance(),
                [outcome, done = std::move(done)] { done(*outcome); });
}

bool writeTexts(const QString &path, const QSet<QString> &texts, const QString &product, const QString &subject)
{
    // A set has no fixed order; sorting makes equal sets give equal files, so {"b", "a"} is
    // written as "a", "b".
    QStringList sorted(texts.cbegin(), texts.cend());
    std::sort(sorted.begin(), sorted.end());
    QString error;
    const bool written = write(
        path, encode(QJsonDocument(QJsonArray::fromStringList(sorted))),
        [](const QByteArray &bytes) { return decodeTexts(bytes).problem.isEmpty(); }, &error);
    if (!written)
        Log::saveFailed(product, subject, error);
    return written;
}

namespace {

std::optional<QString> decodeText(const QJsonValue &value, QString *error)
{
    // Checked before converting, because toString() would turn a number or null into an empty
    // string and hide the bad entry. The error pointer must not be null.
    if (value.isString())
        return value.toString();
    *error = QStringLiteral("an entry is not a string");
    return std::nullopt;
}

}  // namespace

DecodedList<QString> decodeTexts(const QByteArray &bytes) { return decodeArray<QString>(bytes, decodeText); }

QStringList loadTexts(const QString &path, const QString &product, const QString &subject)
{
    return loadList<QString>(path, product, subject, decodeText);
}

}  // namespace StoreFile
